/*
 * Turns the power schedule into table rows sorted by next run, builds editor forms from defaults
 * or from a held entry, and hands saves and deletions to the schedule under the login name. Rows
 * are rebuilt on every call from the schedule, the device directory and the group tree. The
 * schedule's changed signal is forwarded as rowsChanged so the table knows to ask again. formFor
 * starts from newForm, so any field the entry's scope or timing leaves unused keeps its default.
 */
#include "presenters/powerschedulepresenter.h"

#include "models/grouptreemodel.h"
#include "platform/clock.h"
#include "presenters/scopechoices.h"
#include "station/acknowledgements.h"
#include "station/devicedirectory.h"
#include "station/powercommandaudit.h"

#include <algorithm>

namespace {

const QString DateTimeFormat = QStringLiteral("yyyy/MM/dd hh:mm");

} // namespace

PowerSchedulePresenter::PowerSchedulePresenter(PowerSchedule &schedule, const DeviceDirectory &directory,
                                               const GroupTreeModel &tree, const Clock &clock, QObject *parent)
    : QObject(parent), m_schedule(schedule), m_directory(directory), m_tree(tree), m_clock(clock) {
    connect(&m_schedule, &PowerSchedule::changed, this, &PowerSchedulePresenter::rowsChanged);
}

QStringList PowerSchedulePresenter::headers() {
    return {QStringLiteral("次回"), QStringLiteral("操作"),     QStringLiteral("対象"),
            QStringLiteral("時刻"), QStringLiteral("コメント"), QStringLiteral("メンテナンス")};
}

QList<PowerScheduleTableRow> PowerSchedulePresenter::rows() const {
    const PowerSchedule &schedule = m_schedule;
    // The row holds only formatted text, and "済" cannot be ordered against dates, so the real next
    // run is kept beside it for sorting.
    struct Sorted {
        PowerScheduleTableRow row;
        QDateTime next; // invalid: done
    };
    QList<Sorted> sorted;
    for (const PowerScheduleEntry &entry : schedule.all()) {
        Sorted line;
        // When nextRun gives nothing, line.next stays invalid, and that is what marks the entry as
        // done.
        if (const std::optional<QDateTime> next = schedule.nextRun(entry))
            line.next = *next;
        line.row.id = entry.id;
        line.row.next = line.next.isValid() ? line.next.toString(DateTimeFormat) : QStringLiteral("済");
        line.row.action = PowerCommandAudit::actionText(entry.action);
        line.row.scope =
            scopechoices::caption(m_directory, m_tree.groups(), entry.scope, entry.row, entry.outlet, entry.group);
        line.row.timing = schedule.timingText(entry);
        line.row.comment = entry.comment;
        line.row.maintenance = entry.maintenanceMinutes > 0 ? QStringLiteral("%1 分").arg(entry.maintenanceMinutes)
                                                            : QStringLiteral("なし");
        sorted << line;
    }
    // Entries with a valid time come first, in ascending order, and done entries come last. Being
    // stable, the sort keeps the schedule's own order for equal times and among done entries. For
    // example, next runs of 03:00, done and 01:00 come out as 01:00, 03:00, done.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Sorted &a, const Sorted &b) {
        if (a.next.isValid() != b.next.isValid())
            return a.next.isValid();
        return a.next < b.next;
    });
    QList<PowerScheduleTableRow> rows;
    for (const Sorted &line : sorted)
        rows << line.row;
    return rows;
}

PowerScheduleForm PowerSchedulePresenter::newForm() const {
    PowerScheduleForm form;
    const QList<std::pair<int, QString>> known = devices();
    if (!known.isEmpty())
        form.row = known.first().first;
    const QList<std::pair<QString, QString>> knownGroups = groups();
    if (!knownGroups.isEmpty())
        form.group = knownGroups.first().first;
    const QDateTime now = m_clock.now();
    // This cuts the time down to the whole hour and then adds an hour. At 14:25 it gives 15:00. At
    // 23:40 it gives 00:00 of the next day, because addSecs crosses midnight.
    form.at = QDateTime(now.date(), QTime(now.time().hour(), 0), now.timeZone()).addSecs(3600);
    form.time = QTime(3, 0);
    return form;
}

std::optional<PowerScheduleForm> PowerSchedulePresenter::formFor(int id) const {
    const std::optional<PowerScheduleEntry> entry = m_schedule.find(id);
    if (!entry)
        return std::nullopt;
    // Starting from newForm means a group entry still carries a default device row and a device
    // entry a default group, so switching scope in the editor offers a real choice.
    PowerScheduleForm form = newForm();
    form.id = entry->id;
    form.scope = entry->scope;
    if (entry->scope != MaintenanceScope::Group)
        form.row = entry->row;
    if (entry->scope == MaintenanceScope::Outlet)
        form.outlet = entry->outlet;
    if (entry->scope == MaintenanceScope::Group)
        form.group = entry->group;
    form.action = entry->action;
    form.timing = entry->timing;
    // A one-off entry keeps newForm's weekly defaults (no days, 03:00), and a weekly entry keeps
    // the next-hour date for its one-off time.
    if (entry->timing == PowerTiming::OneOff) {
        form.at = entry->at;
    } else {
        form.days = entry->days;
        form.time = entry->time;
    }
    form.comment = entry->comment;
    form.maintenanceMinutes = entry->maintenanceMinutes;
    return form;
}

QString PowerSchedulePresenter::submit(const PowerScheduleForm &form) {
    // A form without an action is refused here, so the schedule never receives an entry without
    // one.
    if (!form.action)
        return QStringLiteral("操作を選んでください。");
    // Every field is copied whatever the scope or timing is; which of them count is left to the
    // schedule's save.
    PowerScheduleEntry entry;
    entry.id = form.id;
    entry.scope = form.scope;
    entry.row = form.row;
    entry.outlet = form.outlet;
    entry.group = form.group;
    entry.action = *form.action;
    entry.timing = form.timing;
    entry.at = form.at;
    entry.days = form.days;
    entry.time = form.time;
    entry.comment = form.comment;
    entry.maintenanceMinutes = form.maintenanceMinutes;
    QString problem;
    // problem stays empty unless save fills it, and the caller reads an empty result as accepted.
    m_schedule.save(entry, Acknowledgements::loginName(), &problem);
    return problem;
}

bool PowerSchedulePresenter::remove(int id) {
    return m_schedule.remove(id, Acknowledgements::loginName());
}

QList<std::pair<int, QString>> PowerSchedulePresenter::devices() const {
    return scopechoices::devices(m_directory);
}

QList<std::pair<QString, QString>> PowerSchedulePresenter::groups() const {
    return scopechoices::groups(m_tree.groups());
}
