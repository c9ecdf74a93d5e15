/*
 * Turns the maintenance schedule into table rows and editor forms, and forms back into windows.
 * rows reads every window, labels it and sorts it by activity and next start. newForm,
 * newGroupForm and formFor build forms whose unused fields keep newForm's defaults. submit
 * converts a form into a window and hands it to the schedule under the login name. The schedule's
 * changed signal is relayed as rowsChanged, so the table refreshes after any save or removal.
 */
#include "presenters/maintenancepresenter.h"

#include "models/grouptreemodel.h"
#include "platform/clock.h"
#include "presenters/scopechoices.h"
#include "station/acknowledgements.h"
#include "station/devicedirectory.h"

#include <algorithm>

namespace {

// Length in hours of a new window; newForm uses it both for the hours field and for the dated end.
constexpr int DefaultHours = 2;

} // namespace

MaintenancePresenter::MaintenancePresenter(MaintenanceSchedule &schedule, const DeviceDirectory &directory,
                                           const GroupTreeModel &tree, const Clock &clock, QObject *parent)
    : QObject(parent), m_schedule(schedule), m_directory(directory), m_tree(tree), m_clock(clock) {
    connect(&m_schedule, &MaintenanceSchedule::changed, this, &MaintenancePresenter::rowsChanged);
}

QStringList MaintenancePresenter::headers() {
    return {QStringLiteral("状態"), QStringLiteral("対象"), QStringLiteral("期間"), QStringLiteral("コメント"),
            QStringLiteral("登録者")};
}

QList<MaintenanceTableRow> MaintenancePresenter::rows() const {
    const MaintenanceSchedule &schedule = m_schedule;
    const QDateTime now = m_clock.now();
    struct Sorted {
        MaintenanceTableRow row;
        QDateTime nextStart; // invalid: will not open again
    };
    QList<Sorted> sorted;
    for (const MaintenanceWindow &window : schedule.all()) {
        Sorted entry;
        entry.row.id = window.id;
        entry.row.active = schedule.isActive(window.id);
        entry.row.state = entry.row.active ? QStringLiteral("実施中") : QStringLiteral("予定");
        entry.row.scope =
            scopechoices::caption(m_directory, m_tree.groups(), window.scope, window.row, window.outlet, window.group);
        entry.row.period = schedule.timingText(window);
        entry.row.comment = window.comment;
        entry.row.user = window.user;
        // nextPeriod gives an optional start/end pair and only its start is kept; a window with
        // none leaves nextStart invalid, so it sorts after those that will open.
        if (const auto period = schedule.nextPeriod(window, now))
            entry.nextStart = period->first;
        sorted << entry;
    }
    // Active windows come first, then windows with a next start, earliest first, then those
    // without one. The same start order also applies among active windows. For example, active A,
    // B at 10:00, C at 09:00 and D never give A, C, B, D. Stable sorting keeps schedule order for
    // ties, such as two windows with no next start.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Sorted &a, const Sorted &b) {
        if (a.row.active != b.row.active)
            return a.row.active;
        if (a.nextStart.isValid() != b.nextStart.isValid())
            return a.nextStart.isValid();
        return a.nextStart < b.nextStart;
    });
    QList<MaintenanceTableRow> rows;
    for (const Sorted &entry : sorted)
        rows << entry.row;
    return rows;
}

MaintenanceForm MaintenancePresenter::newForm(int row, int outlet) const {
    MaintenanceForm form;
    // Outlet 0 or below means a device-wide window, yet the outlet field still defaults to 1 so
    // the editor holds a valid choice if the scope is switched.
    form.scope = outlet > 0 ? MaintenanceScope::Outlet : MaintenanceScope::Device;
    form.row = row;
    form.outlet = outlet > 0 ? outlet : 1;
    const QDateTime now = m_clock.now();
    // Seconds are dropped and the zone of now is kept: at 14:37:52, start is 14:37:00 and end
    // 16:37:00.
    const QDateTime minute(now.date(), QTime(now.time().hour(), now.time().minute()), now.timeZone());
    form.hours = DefaultHours;
    form.start = minute;
    form.end = minute.addSecs(qint64(DefaultHours) * 3600);
    // The weekly default runs from 22:00 across midnight to 02:00.
    form.from = QTime(22, 0);
    form.to = QTime(2, 0);
    const QList<std::pair<QString, QString>> known = groups();
    // The group is preset to the first listed code only when a group exists; otherwise it stays
    // empty.
    if (!known.isEmpty())
        form.group = known.first().first;
    return form;
}

MaintenanceForm MaintenancePresenter::newGroupForm(const QString &group) const {
    MaintenanceForm form = newForm();
    form.scope = MaintenanceScope::Group;
    form.group = group;
    return form;
}

std::optional<MaintenanceForm> MaintenancePresenter::formFor(int id) const {
    const std::optional<MaintenanceWindow> window = m_schedule.find(id);
    if (!window)
        return std::nullopt;
    // The form starts from newForm's defaults, so fields the window's scope or timing does not use
    // still hold editor values; a weekly window keeps a start of now and an end two hours later.
    MaintenanceForm form = newForm();
    form.id = window->id;
    form.scope = window->scope;
    // The row is copied unless the scope is a group, the outlet only for an outlet scope, and the
    // group only for a group scope; the rest keep the defaults.
    if (window->scope != MaintenanceScope::Group)
        form.row = window->row;
    if (window->scope == MaintenanceScope::Outlet)
        form.outlet = window->outlet;
    if (window->scope == MaintenanceScope::Group)
        form.group = window->group;
    form.comment = window->comment;
    // A one-off window always reopens as Dated, even when it was submitted as ForHours, because
    // submit turned the hours into a start and an end.
    if (window->timing == MaintenanceTiming::OneOff) {
        form.timing = MaintenanceForm::Timing::Dated;
        form.start = window->start;
        form.end = window->end;
    } else {
        form.timing = MaintenanceForm::Timing::Weekly;
        form.days = window->days;
        form.from = window->from;
        form.to = window->to;
    }
    return form;
}

QString MaintenancePresenter::submit(const MaintenanceForm &form) {
    MaintenanceWindow window;
    window.id = form.id;
    window.scope = form.scope;
    window.row = form.row;
    window.outlet = form.outlet;
    window.group = form.group;
    window.comment = form.comment;
    // Only ForHours is checked here; dated and weekly values go to the schedule as entered, and
    // only the problem text save reports is returned.
    switch (form.timing) {
    case MaintenanceForm::Timing::ForHours: {
        // Hours outside 1..72, such as 0 or 73, return the message before the schedule is touched.
        if (form.hours < 1 || form.hours > MaxHours)
            return QStringLiteral("時間は 1 から %1 で指定してください。").arg(MaxHours);
        window.timing = MaintenanceTiming::OneOff;
        window.start = m_clock.now();
        // ForHours starts at submit time rather than at the form's start; 3 hours gives now plus
        // 10800 seconds.
        window.end = window.start.addSecs(qint64(form.hours) * 3600);
        break;
    }
    case MaintenanceForm::Timing::Dated:
        window.timing = MaintenanceTiming::OneOff;
        window.start = form.start;
        window.end = form.end;
        break;
    case MaintenanceForm::Timing::Weekly:
        window.timing = MaintenanceTiming::Weekly;
        window.days = form.days;
        window.from = form.from;
        window.to = form.to;
        break;
    }
    QString problem;
    // The problem text stays empty when save takes the window, which is what the caller reads as
    // success.
    m_schedule.save(window, Acknowledgements::loginName(), &problem);
    return problem;
}

bool MaintenancePresenter::remove(int id) {
    return m_schedule.remove(id, Acknowledgements::loginName());
}

QList<std::pair<int, QString>> MaintenancePresenter::devices() const {
    return scopechoices::devices(m_directory);
}

QList<std::pair<QString, QString>> MaintenancePresenter::groups() const {
    return scopechoices::groups(m_tree.groups());
}
