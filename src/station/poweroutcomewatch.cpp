/*
 * Decides, from status writes to a device row that come after a command, whether an outlet reached
 * the commanded state. watch() records the row's current revision, and check() re-reads only rows
 * whose revision has moved since. A single-shot timer aimed at the nearest pending deadline runs
 * expire(). expire() marks watches overdue and reports them unconfirmed, but keeps them so a late
 * report can still give caughtUp. Each path that changes the list calls armTimer afterwards, so
 * the timer follows the earliest deadline that is not overdue.
 */
#include "station/poweroutcomewatch.h"

#include "data/devicetables.h"
#include "data/texthelpers.h"

#include <algorithm>
#include <limits>
#include <utility>

std::optional<bool> reportedOutletPower(const DeviceTables &tables, int row, int outlet) {
    const QString word =
        wordListEntry(tables.StringGrid1.cell(DeviceTables::StatusBase + RecordField::OutletPower, row), outlet);
    if (word.isEmpty())
        return std::nullopt;
    // The outlet's word is read as hex. Anything but 0 or 1, like an empty word, is unknown, so it
    // neither confirms a command nor marks a REBOOT's OFF half.
    switch (HexToInt(word)) {
    case 0:
        return false;
    case 1:
        return true;
    default:
        return std::nullopt;
    }
}

PowerOutcomeWatch::PowerOutcomeWatch(const DeviceTables &tables, QObject *parent) : QObject(parent), m_tables(tables) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PowerOutcomeWatch::expire);
}

void PowerOutcomeWatch::watch(quint64 id, int row, int outlet, PowerAction action) {
    QList<quint64> overdue;
    // Any earlier watch of the same outlet is replaced. The overdue ones are reported as
    // superseded only after the new watch is in and the timer is rearmed, and the others end
    // silently.
    m_watches.removeIf([&](const Watch &w) {
        const bool same = w.row == row && w.outlet == outlet;
        if (same && w.overdue)
            overdue.append(w.id);
        return same;
    });
    // Only a status written after the command counts: what the row holds now may be older.
    m_watches.append(Watch{id, row, outlet, action, m_tables.StringGrid1.rowRevision(row), false,
                           QDeadlineTimer(m_verifyMs), false});
    armTimer();
    for (const quint64 old : overdue)
        emit superseded(old);
}

bool PowerOutcomeWatch::reached(Watch &watch) const {
    const std::optional<bool> power = reportedOutletPower(m_tables, watch.row, watch.outlet);
    if (!power)
        return false;
    switch (watch.action) {
    case PowerAction::On:
        return *power;
    case PowerAction::Off:
        return !*power;
    case PowerAction::Reboot:
        break;
    }
    // offSeen stays set across checks, so an OFF in one report and an ON in a later one confirm a
    // REBOOT. An ON with no OFF seen before does not.
    if (!*power)
        watch.offSeen = true;
    return *power && watch.offSeen;
}

void PowerOutcomeWatch::check() {
    QList<std::pair<quint64, bool>> reachedNow; // id, overdue
    for (Watch &watch : m_watches) {
        const quint64 revision = m_tables.StringGrid1.rowRevision(watch.row);
        // A row whose revision has not moved is skipped, so the same status is never judged twice
        // for a watch.
        if (revision == watch.seenRevision)
            continue;
        watch.seenRevision = revision;
        if (reached(watch))
            reachedNow.append({watch.id, watch.overdue});
    }
    if (reachedNow.isEmpty())
        return;
    // Reached watches are removed, and the timer rearmed, before any signal goes out. A handler
    // that calls watch() then sees a list without them.
    m_watches.removeIf([&](const Watch &w) {
        return std::any_of(reachedNow.cbegin(), reachedNow.cend(), [&](const auto &r) { return r.first == w.id; });
    });
    armTimer();
    for (const auto &[id, overdue] : reachedNow) {
        if (overdue)
            emit caughtUp(id);
        else
            emit outcome(id, true);
    }
}

void PowerOutcomeWatch::expire() {
    // The last reports count before the time is up: a datagram handled just now may confirm.
    check();
    QList<quint64> expired;
    for (Watch &watch : m_watches) {
        // Only watches not yet overdue are checked, so each watch is reported unconfirmed at most
        // once.
        if (!watch.overdue && watch.deadline.hasExpired()) {
            watch.overdue = true;
            expired.append(watch.id);
        }
    }
    armTimer();
    for (const quint64 id : expired)
        emit outcome(id, false);
}

void PowerOutcomeWatch::armTimer() {
    qint64 nearest = -1;
    for (const Watch &watch : m_watches) {
        if (!watch.overdue)
            nearest = nearest < 0 ? watch.deadline.remainingTime() : std::min(nearest, watch.deadline.remainingTime());
    }
    if (nearest < 0) {
        m_timer.stop();
        return;
    }
    // A deadline already passed gives 0 and fires at once; the upper clamp keeps a long
    // verification time within QTimer's int range.
    m_timer.start(int(std::clamp<qint64>(nearest, 0, std::numeric_limits<int>::max())));
}
