/*
 * Filters each announced change through the hold time, the maintenance windows and a per-outlet
 * trouble record, and later publishes into the announcement chain what it let wait: held changes,
 * troubles left at a window's end, and reminders. `decide` runs at the chain's gate stage, `tick`
 * on the clock timer, and `maintenanceEnded` when a window closes. Troubles are keyed by row and
 * outlet, and `m_held` holds only keys that also have a trouble. Hold and reminder times are
 * seconds since boot. `m_revision` moves with every change of what `troubles()` lists.
 */
#include "station/notificationgate.h"

#include "data/devicetables.h"
#include "data/settings.h"
#include "data/texthelpers.h"
#include "evaluation/notificationmail.h"
#include "evaluation/notifyflags.h"
#include "evaluation/systemlog.h"
#include "platform/clock.h"
#include "station/acknowledgements.h"
#include "station/maintenanceschedule.h"

#include <algorithm>

namespace {

// The start time of the trouble, as written in a reminder line.
const QString TimeFormat = QStringLiteral("yyyy/MM/dd hh:mm:ss");

// Alarm (2, 5) and time-out (8) pictures: the trouble reminders repeat. Caution is not repeated.
bool calledForReminders(int picture) { return picture == 2 || picture == 5 || picture == 8; }

} // namespace

NotificationGate::NotificationGate(const Clock &clock, const Settings &settings, const DeviceTables &tables,
                                   AnnouncementPoint &chain, const Acknowledgements &acknowledgements,
                                   const MaintenanceSchedule &maintenance, NotificationMail &mail, SystemLog &systemLog,
                                   QObject *parent)
    : QObject(parent), m_clock(clock), m_settings(settings), m_tables(tables), m_chain(chain),
      m_acknowledgements(acknowledgements), m_maintenance(maintenance), m_mail(mail), m_systemLog(systemLog) {
    // Only Change passages are narrowed here; passages the gate publishes itself (Released,
    // Reminder) carry their own channels and pass through untouched.
    m_subscription = m_chain.subscribe(AnnouncementStage::Gate, [this](AnnouncementPassage &passage) {
        if (passage.occasion == AnnouncementOccasion::Change)
            passage.channels = decide(passage.announcement);
    });
}

NotificationGate::~NotificationGate() {
    // The chain must stop calling the lambda, which holds `this`, before the gate is gone.
    m_chain.unsubscribe(m_subscription);
}

bool NotificationGate::inMaintenance(const Announcement &announcement) const {
    return m_maintenance.isInMaintenance(announcement.row, announcement.outlet);
}

NotificationChannels NotificationGate::decide(const Announcement &announcement) {
    const quint32 key = keyOf(announcement.row, announcement.outlet);
    const qint64 now = m_clock.secondsSinceBoot();
    // A change out of trouble ends a tracked trouble. With nothing tracked there is nothing to
    // end, so inside a window it is silenced and outside it goes through unnarrowed.
    if (!Acknowledgements::isAbnormal(announcement.next)) {
        const auto it = m_troubles.find(key);
        if (it == m_troubles.end())
            return inMaintenance(announcement) ? NotificationChannels::none() : NotificationChannels{};
        // Copied before `erase`, because the iterator's value is gone afterwards.
        const Trouble trouble = *it;
        m_troubles.erase(it);
        ++m_revision;
        // A key still in `m_held` means the trouble ended within its hold time, a blip. Only the
        // log hears of it, and since it was never announced the return below is `none()`.
        if (m_held.remove(key)) {
            m_systemLog.SysLoging(BlipCode, Acknowledgements::outletText(announcement.row, announcement.outlet) +
                                                QStringLiteral(" 保留時間内に ") + announcement.nextText +
                                                QStringLiteral(" (") + trouble.latest.nextText +
                                                QStringLiteral(" は通知せず)"));
        }
        // The end of trouble that nobody was told of is not told either.
        if (!trouble.announced)
            return NotificationChannels::none();
        // Trouble told before the work began gets its end, by mail; the window keeps the sound quiet.
        return inMaintenance(announcement) ? NotificationChannels{false, true} : NotificationChannels{};
    }

    // Creates the record on the first change into trouble, or replaces `latest` when the trouble
    // changes (caution to alarm, for example). With a hold time each such change waits again: hold
    // 30 s and a change at second 100 gives `heldUntil` 130.
    Trouble &trouble = m_troubles[key];
    trouble.latest = announcement;
    ++m_revision;
    if (m_settings.holdSeconds > 0) {
        trouble.heldUntil = now + m_settings.holdSeconds;
        m_held.insert(key);
        return NotificationChannels::none();
    }
    // Stays tracked but unannounced, so `maintenanceEnded` can announce it if it lasts past the
    // window.
    if (inMaintenance(announcement))
        return NotificationChannels::none();
    markAnnounced(trouble, now);
    return {};
}

void NotificationGate::tick() {
    const qint64 now = m_clock.secondsSinceBoot();
    // Held troubles are released first; `markAnnounced` then sets `soundedAt` to now, so a trouble
    // released on this tick gets no reminder on the same tick.
    if (!m_held.isEmpty())
        releaseHeld(now);
    if (m_troubles.isEmpty())
        return;
    remindBySound(now);
    remindByMail(now);
}

void NotificationGate::releaseHeld(qint64 now) {
    QList<quint32> due;
    for (const quint32 key : std::as_const(m_held)) {
        if (m_troubles.value(key).heldUntil <= now)
            due.append(key);
    }
    if (due.isEmpty())
        return;
    // `m_held` iterates in no set order; sorting makes the released changes go out in row and
    // outlet order.
    std::sort(due.begin(), due.end());
    ++m_revision;
    for (const quint32 key : due) {
        m_held.remove(key);
        Trouble &trouble = m_troubles[key];
        // Cleared even when skipped for maintenance, so the trouble counts as no longer held and
        // `maintenanceEnded` may announce it.
        trouble.heldUntil = 0;
        // Held into a window: told at the window's end if it lasts.
        if (inMaintenance(trouble.latest))
            continue;
        markAnnounced(trouble, now);
        m_chain.publishFromNotifier(trouble.latest, {}, AnnouncementOccasion::Released);
    }
    m_chain.endPass();
}

void NotificationGate::maintenanceEnded(const MaintenanceWindow &window) {
    const qint64 now = m_clock.secondsSinceBoot();
    QSet<AnnouncementKind> sounded;
    bool any = false;
    // Skips held troubles (their release handles them), outlets outside the closing window, and
    // outlets another open window still covers; a trouble that was announced before the window is
    // announced again here.
    for (const quint32 key : orderedKeys()) {
        Trouble &trouble = m_troubles[key];
        const Announcement &latest = trouble.latest;
        if (trouble.heldUntil > 0 || !m_maintenance.covers(window, latest.row, latest.outlet) ||
            m_maintenance.isInMaintenance(latest.row, latest.outlet))
            continue;
        m_systemLog.SysLoging(MaintenanceEndAnnouncedCode, Acknowledgements::outletText(latest.row, latest.outlet) +
                                                               QStringLiteral(" メンテナンス終了時に継続中 ") +
                                                               latest.nextText);
        markAnnounced(trouble, now);
        ++m_revision;
        // One sound of each kind, however many outlets are still in that trouble.
        const bool sound = !sounded.contains(latest.kind);
        sounded.insert(latest.kind);
        m_chain.publishFromNotifier(latest, {sound, true}, AnnouncementOccasion::Released);
        any = true;
    }
    if (any)
        m_chain.endPass();
}

void NotificationGate::markAnnounced(Trouble &trouble, qint64 now) {
    trouble.announced = true;
    trouble.announcedAt = now;
    trouble.soundedAt = now;
}

// A trouble is reminded only when it was announced, is not waiting, is in alarm or time-out, is
// not acknowledged and is not inside a window.
bool NotificationGate::remindable(const Trouble &trouble) const {
    const Announcement &latest = trouble.latest;
    return trouble.announced && trouble.heldUntil == 0 && calledForReminders(latest.next) &&
           !m_acknowledgements.isAcknowledged(latest.row, latest.outlet) && !inMaintenance(latest);
}

void NotificationGate::remindBySound(qint64 now) {
    // Minutes to seconds; 0 turns the sound reminder off. With 5 minutes (300 s), a trouble last
    // sounded at second 1000 is due from second 1300.
    const qint64 interval = qint64(m_settings.reminderSoundMinutes) * 60;
    if (interval == 0)
        return;
    const Trouble *loudest = nullptr;
    QList<Trouble *> due;
    for (Trouble &trouble : m_troubles) {
        if (!remindable(trouble) || now - trouble.soundedAt < interval)
            continue;
        due.append(&trouble);
        // Starts with the first due trouble in hash order and switches to the first alarm if the
        // first was not one, so an alarm among the due troubles sets the sound.
        if (!loudest || (loudest->latest.kind != AnnouncementKind::Alarm && trouble.latest.kind == AnnouncementKind::Alarm))
            loudest = &trouble;
    }
    if (!loudest)
        return;
    // One sound for all that are due together: the alarm's when one of them is in alarm.
    const Announcement loudestLatest = loudest->latest;
    // Every due trouble counts as sounded, so together they wait one full interval again.
    for (Trouble *trouble : due)
        trouble->soundedAt = now;
    m_chain.publishFromNotifier(loudestLatest, {true, false}, AnnouncementOccasion::Reminder);
}

void NotificationGate::remindByMail(qint64 now) {
    const qint64 interval = qint64(m_settings.reminderMailMinutes) * 60;
    QStringList lines;
    QStringList outlets;
    qint64 earliest = now;
    // An interval of 0 leaves `lines` empty, which also resets the mail clock below.
    if (interval > 0) {
        for (const quint32 key : orderedKeys()) {
            const Trouble &trouble = m_troubles[key];
            if (remindable(trouble) && mailsKind(m_tables, trouble.latest.row, trouble.latest.kind)) {
                lines << reminderLine(trouble);
                outlets << Acknowledgements::outletText(trouble.latest.row, trouble.latest.outlet);
                earliest = std::min(earliest, trouble.announcedAt);
            }
        }
    }
    if (lines.isEmpty()) {
        m_reminderMailFrom = 0;
        return;
    }
    // The first mail waits a full interval from the earliest announcement in the list. With an
    // interval of 600, a list first filled at second 5000 whose earliest `announcedAt` is 4700
    // mails at second 5300, then every 600 s while the list stays non-empty.
    if (m_reminderMailFrom == 0)
        m_reminderMailFrom = earliest;
    if (now - m_reminderMailFrom < interval)
        return;
    m_reminderMailFrom = now;
    m_systemLog.SysLoging(ReminderMailCode,
                          QStringLiteral("リマインダーメール %1 件: ").arg(lines.size()) + outlets.join(QStringLiteral(", ")));
    m_mail.sendReminder(lines);
}

QString NotificationGate::reminderLine(const Trouble &trouble) const {
    // As a change line of the notification mail names an outlet: "2: PING 異常 Outlet2".
    const Announcement &latest = trouble.latest;
    // Names and group are read from the device table when the mail is built, so they show the
    // row's current text.
    const CellTable &devices = m_tables.StringGrid1;
    return QStringLiteral("ID") + ZeroPad(latest.row, 3) + QLatin1Char(' ') +
           devices.cell(DeviceColumn::DeviceName, latest.row) + QStringLiteral(" (") +
           devices.cell(DeviceColumn::GroupText, latest.row) + QStringLiteral(") ") + QString::number(latest.outlet) +
           QStringLiteral(": ") + latest.nextText + QLatin1Char(' ') +
           CsvField(devices.cell(DeviceColumn::OutletNames, latest.row), latest.outlet) + QStringLiteral(" (") +
           latest.when.toString(TimeFormat) + QStringLiteral(" から)");
}

QList<quint32> NotificationGate::orderedKeys() const {
    QList<quint32> keys = m_troubles.keys();
    // `QHash` keys come in no order. Because the key is `row << 8 | outlet`, sorting by key orders
    // by row and then by outlet.
    std::sort(keys.begin(), keys.end());
    return keys;
}

QList<OutletTrouble> NotificationGate::troubles() const {
    QList<OutletTrouble> listed;
    for (const quint32 key : orderedKeys()) {
        const Trouble &trouble = m_troubles[key];
        listed.append({trouble.latest, trouble.announced, trouble.heldUntil > 0});
    }
    return listed;
}

void NotificationGate::forgetAll() {
    ++m_revision;
    m_troubles.clear();
    m_held.clear();
    // Resetting this as well means a new list of troubles starts its own reminder-mail interval.
    m_reminderMailFrom = 0;
    emit troublesDropped();
}

void NotificationGate::forgetRowsOutOfUse(const std::function<bool(int row)> &inUse) {
    ++m_revision;
    for (auto it = m_troubles.begin(); it != m_troubles.end();) {
        if (inUse(it->latest.row)) {
            ++it;
        } else {
            // The held key goes with its trouble; otherwise `releaseHeld` would find it and
            // `m_troubles[key]` would insert an empty record.
            m_held.remove(it.key());
            it = m_troubles.erase(it);
        }
    }
    emit troublesDropped();
}
