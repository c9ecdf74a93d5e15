/*
 * Keeps the maintenance windows, each a one-off range or a weekly time range on chosen days,
 * covering one outlet, one device or one group. save and remove edit m_windows and then call
 * update. update works out which windows are open now, drops one-off windows that have ended and
 * recomputes the set of covered outlet keys; it also logs and signals starts and ends. sweep runs
 * the same update against the clock. fileLines and readLine write and read the MNT lines of the
 * acknowledgement file, and readFileLines replaces the whole list from them.
 */
#include "station/maintenanceschedule.h"

#include "data/devicetables.h"
#include "data/texthelpers.h"
#include "evaluation/systemlog.h"
#include "platform/clock.h"
#include "station/acknowledgements.h"
#include "station/entryids.h"
#include "station/zonedtime.h"

#include <algorithm>

const QString MaintenanceSchedule::LineTag = QStringLiteral("MNT");

using namespace zonedtime;

namespace {

// Given when nextEntryId finds no id above those in use that still fits an int.
const QString IdsExhausted =
    QStringLiteral("メンテナンス予定の番号が上限に達したため追加できません。ファイルの番号を確認してください。");

// Tag, id, scope, row, outlet, group, timing, start, end, days, from, to and user come first;
// everything after them is the comment.
constexpr int FieldsBeforeComment = 13;

} // namespace

MaintenanceSchedule::MaintenanceSchedule(const Clock &clock, SystemLog &systemLog,
                                         std::function<QString(int row)> groupOfRow, QTimeZone zone, QObject *parent)
    : QObject(parent), m_clock(clock), m_systemLog(systemLog), m_groupOfRow(std::move(groupOfRow)),
      m_zone(std::move(zone)) {}

// The letter written to the file's scope field, which readLine maps back through scopeOfLetter; a
// value outside the switch writes D.
QChar MaintenanceSchedule::scopeLetter(MaintenanceScope scope) {
    switch (scope) {
    case MaintenanceScope::Outlet:
        return QLatin1Char('O');
    case MaintenanceScope::Device:
        return QLatin1Char('D');
    case MaintenanceScope::Group:
        return QLatin1Char('G');
    }
    return QLatin1Char('D');
}

std::optional<MaintenanceScope> MaintenanceSchedule::scopeOfLetter(const QString &letter) {
    if (letter == QLatin1String("O"))
        return MaintenanceScope::Outlet;
    if (letter == QLatin1String("D"))
        return MaintenanceScope::Device;
    if (letter == QLatin1String("G"))
        return MaintenanceScope::Group;
    return std::nullopt;
}

QString MaintenanceSchedule::scopeProblem(MaintenanceScope scope, int row, int outlet, const QString &group) {
    switch (scope) {
    case MaintenanceScope::Outlet:
        // An outlet scope checks its outlet and then, by falling through, its device id as well.
        if (outlet < 1 || outlet > Acknowledgements::MaxOutlet)
            return QStringLiteral("出力は 1 から %1 で指定してください。").arg(Acknowledgements::MaxOutlet);
        [[fallthrough]];
    case MaintenanceScope::Device:
        if (row < 1 || row > DeviceTables::MaxDevices)
            return QStringLiteral("機器 ID は 1 から %1 で指定してください。").arg(DeviceTables::MaxDevices);
        break;
    case MaintenanceScope::Group:
        if (group.trimmed().isEmpty())
            return QStringLiteral("グループを選んでください。");
        // The group is a field of the comma-joined file line, so a comma or a control character
        // would shift the fields on the next read.
        for (const QChar c : group) {
            if (c == QLatin1Char(',') || c.category() == QChar::Other_Control)
                return QStringLiteral("グループ名に「,」や制御文字は使えません。");
        }
        break;
    }
    return {};
}

QString MaintenanceSchedule::windowProblem(const MaintenanceWindow &window) {
    const QString commentProblem = Acknowledgements::commentProblem(window.comment);
    if (!commentProblem.isEmpty())
        return commentProblem;
    if (const QString scope = scopeProblem(window.scope, window.row, window.outlet, window.group); !scope.isEmpty())
        return scope;
    switch (window.timing) {
    case MaintenanceTiming::OneOff:
        if (!window.start.isValid() || !window.end.isValid())
            return QStringLiteral("開始と終了の日時を指定してください。");
        if (window.end <= window.start)
            return QStringLiteral("終了は開始より後の日時にしてください。");
        break;
    case MaintenanceTiming::Weekly:
        // A weekly window whose from equals its to would never get a period from nextPeriod, so it
        // is refused here.
        if ((window.days & AllDays) == 0)
            return QStringLiteral("曜日を一つ以上選んでください。");
        if (!window.from.isValid() || !window.to.isValid())
            return QStringLiteral("開始と終了の時刻を指定してください。");
        if (toMinute(window.from) == toMinute(window.to))
            return QStringLiteral("開始と終了に同じ時刻は指定できません。");
        break;
    }
    return {};
}

// On refusal it sets *problem and returns false. Otherwise it stores the window (a new one when id
// is 0), logs it, sets *id and runs update so the open set and covered keys follow the edit.
// Either pointer may be null.
bool MaintenanceSchedule::save(MaintenanceWindow window, const QString &user, QString *problem, int *id) {
    QString refusal = windowProblem(window);
    // An edit of a window that is already gone, such as a one-off removed by update after it
    // ended, is refused rather than added back under its old id.
    if (refusal.isEmpty() && window.id != 0 && !m_windows.contains(window.id))
        refusal = QStringLiteral("このメンテナンス予定は既に削除されています。");
    if (!refusal.isEmpty()) {
        if (problem)
            *problem = refusal;
        return false;
    }
    // Only what the scope and timing use is kept, so an edit leaves nothing stale behind.
    if (window.scope != MaintenanceScope::Group)
        window.group.clear();
    else
        window.row = 0;
    if (window.scope != MaintenanceScope::Outlet)
        window.outlet = 0;
    window.group = window.group.trimmed();
    if (window.timing == MaintenanceTiming::OneOff) {
        window.days = 0;
        window.from = window.to = QTime();
        const QDateTime start = window.start.toTimeZone(m_zone);
        const QDateTime end = window.end.toTimeZone(m_zone);
        // Both ends are converted to the schedule's zone before the seconds are dropped; for
        // example, 10:00:20 and 10:00:50 both become 10:00.
        window.start = inZone(start.date(), toMinute(start.time()), m_zone);
        window.end = inZone(end.date(), toMinute(end.time()), m_zone);
        // Cut to the minute, a range under a minute may have closed up.
        if (const QString shortened = windowProblem(window); !shortened.isEmpty()) {
            if (problem)
                *problem = shortened;
            return false;
        }
    } else {
        window.start = window.end = QDateTime();
        // Day bits outside AllDays are dropped, and both times are cut to whole minutes.
        window.days &= AllDays;
        window.from = toMinute(window.from);
        window.to = toMinute(window.to);
    }
    const bool added = window.id == 0;
    if (added) {
        // The new id lies above both m_lastId and the highest held id, so an id freed by remove or
        // by an ended window is not handed out again in this run.
        const std::optional<int> next = nextEntryId(m_lastId, m_windows);
        if (!next) {
            if (problem)
                *problem = IdsExhausted;
            return false;
        }
        window.id = m_lastId = *next;
    }
    window.comment = window.comment.trimmed();
    window.user = Acknowledgements::userField(user);
    // For an edit, this replaces the stored window that has the same id.
    m_windows.insert(window.id, window);
    m_systemLog.SysLoging(EditedCode, QStringLiteral("メンテナンス予定 ") +
                                          (added ? QStringLiteral("追加 ") : QStringLiteral("変更 ")) + describe(window));
    if (id)
        *id = window.id;
    update(true);
    return true;
}

// Returns false, and logs nothing, when no window has that id.
bool MaintenanceSchedule::remove(int id, const QString &user) {
    const auto it = m_windows.constFind(id);
    if (it == m_windows.cend())
        return false;
    const MaintenanceWindow gone = *it;
    m_windows.erase(it);
    m_systemLog.SysLoging(EditedCode, QStringLiteral("メンテナンス予定 削除 (") + Acknowledgements::userField(user) +
                                          QStringLiteral(") ") + describe(gone));
    update(true);
    return true;
}

QList<MaintenanceWindow> MaintenanceSchedule::all() const { return m_windows.values(); }

std::optional<MaintenanceWindow> MaintenanceSchedule::find(int id) const {
    const auto it = m_windows.constFind(id);
    if (it == m_windows.cend())
        return std::nullopt;
    return *it;
}

// A window is open when its next period that has not yet ended has already started.
bool MaintenanceSchedule::isOpen(const MaintenanceWindow &window, const QDateTime &at) const {
    const auto period = nextPeriod(window, at);
    return period && period->first <= at;
}

// Returns the first period (start to end) that ends after at; that period may still lie in the
// future.
std::optional<std::pair<QDateTime, QDateTime>> MaintenanceSchedule::nextPeriod(const MaintenanceWindow &window,
                                                                                const QDateTime &at) const {
    if (window.timing == MaintenanceTiming::OneOff) {
        if (!window.start.isValid() || !window.end.isValid() || window.end <= at)
            return std::nullopt;
        return std::pair{window.start, window.end};
    }
    if ((window.days & AllDays) == 0 || !window.from.isValid() || !window.to.isValid() || window.from == window.to)
        return std::nullopt;
    // A range past midnight belongs to the day it starts on, so yesterday's may still be running.
    const QDate today = at.toTimeZone(m_zone).date();
    const bool pastMidnight = window.to <= window.from;
    // The scan runs from yesterday through DaysInWeek days ahead. For example, take Mondays 22:00
    // to 02:00, asked on Tuesday at 01:00: yesterday's period ends Tuesday 02:00, which is after
    // at, so it is returned and isOpen sees that it has started.
    for (QDate day = today.addDays(-1); day <= today.addDays(DaysInWeek); day = day.addDays(1)) {
        if (!hasDay(window.days, day))
            continue;
        const QDateTime start = inZone(day, window.from, m_zone);
        const QDateTime end = inZone(pastMidnight ? day.addDays(1) : day, window.to, m_zone);
        // A daylight-saving change can fold a short range onto nothing; such a day has no window.
        if (end > at && end > start)
            return std::pair{start, end};
    }
    return std::nullopt;
}

// A group window needs a non-empty group, which is compared with the row's group from the
// groupOfRow callback.
bool MaintenanceSchedule::covers(const MaintenanceWindow &window, int row, int outlet) const {
    switch (window.scope) {
    case MaintenanceScope::Outlet:
        return row == window.row && outlet == window.outlet;
    case MaintenanceScope::Device:
        return row == window.row;
    case MaintenanceScope::Group:
        return !window.group.isEmpty() && m_groupOfRow(row) == window.group;
    }
    return false;
}

QSet<quint32> MaintenanceSchedule::coveredKeys() const {
    QSet<quint32> keys;
    QSet<QString> groups;
    const auto coverDevice = [&keys](int row) {
        for (int outlet = 1; outlet <= Acknowledgements::MaxOutlet; ++outlet)
            keys.insert(keyOf(row, outlet));
    };
    for (const MaintenanceWindow &window : m_open) {
        switch (window.scope) {
        case MaintenanceScope::Outlet:
            keys.insert(keyOf(window.row, window.outlet));
            break;
        case MaintenanceScope::Device:
            coverDevice(window.row);
            break;
        case MaintenanceScope::Group:
            groups.insert(window.group);
            break;
        }
    }
    if (!groups.isEmpty()) {
        for (int row = 1; row <= DeviceTables::MaxDevices; ++row) {
            if (groups.contains(m_groupOfRow(row)))
                coverDevice(row);
        }
    }
    return keys;
}

void MaintenanceSchedule::sweep() { update(false); }

// listEdited forces the revision bump and the changed signal even when the open set and the
// covered keys come out the same.
void MaintenanceSchedule::update(bool listEdited) {
    const QDateTime now = m_clock.now();
    QMap<int, MaintenanceWindow> open;
    QList<int> over;
    // One-off windows that have ended are collected here and removed from m_windows below.
    for (const MaintenanceWindow &window : std::as_const(m_windows)) {
        if (isOpen(window, now))
            open.insert(window.id, window);
        else if (window.timing == MaintenanceTiming::OneOff && window.end <= now)
            over.append(window.id);
    }
    QList<MaintenanceWindow> ended;
    QList<MaintenanceWindow> started;
    for (const MaintenanceWindow &window : std::as_const(m_open)) {
        if (!open.contains(window.id))
            ended.append(window);
    }
    for (const MaintenanceWindow &window : std::as_const(open)) {
        if (!m_open.contains(window.id))
            started.append(window);
    }
    // m_open != open also catches an open window whose content was edited, not only windows that
    // opened or closed.
    const bool listChanged = listEdited || !over.isEmpty() || m_open != open;
    // m_open must be replaced before coveredKeys is called, because coveredKeys reads it.
    m_open = open;
    for (int id : over)
        m_windows.remove(id);
    QSet<quint32> covered = coveredKeys();
    if (!listChanged && covered == m_covered)
        return;
    m_covered = std::move(covered);
    ++m_revision;
    // All log lines go out before any signal, and ended windows before started ones, so when one
    // window closes as another opens they are logged in that order.
    for (const MaintenanceWindow &window : ended)
        m_systemLog.SysLoging(EndedCode, QStringLiteral("メンテナンス終了 ") + describe(window));
    for (const MaintenanceWindow &window : started)
        m_systemLog.SysLoging(StartedCode, QStringLiteral("メンテナンス開始 ") + describe(window));
    for (const MaintenanceWindow &window : ended)
        emit windowEnded(window);
    for (const MaintenanceWindow &window : started)
        emit windowStarted(window);
    emit changed();
}

bool MaintenanceSchedule::isInMaintenance(int row, int outlet) const {
    return !m_covered.isEmpty() && m_covered.contains(keyOf(row, outlet));
}

QList<std::pair<int, int>> MaintenanceSchedule::outletsInMaintenance() const {
    QList<quint32> keys(m_covered.cbegin(), m_covered.cend());
    std::sort(keys.begin(), keys.end());
    QList<std::pair<int, int>> outlets;
    outlets.reserve(keys.size());
    // Each key is split into the row (the bits above the low eight) and the outlet (the low eight
    // bits); sorting the keys first orders the pairs by row, then by outlet.
    for (quint32 key : keys)
        outlets.append({int(key >> 8), int(key & 0xFF)});
    return outlets;
}

QString MaintenanceSchedule::scopeText(const MaintenanceWindow &window) {
    return scopeText(window.scope, window.row, window.outlet, window.group);
}

QString MaintenanceSchedule::scopeText(MaintenanceScope scope, int row, int outlet, const QString &group) {
    switch (scope) {
    case MaintenanceScope::Outlet:
        return Acknowledgements::outletText(row, outlet);
    case MaintenanceScope::Device:
        return QStringLiteral("ID") + ZeroPad(row, 3);
    case MaintenanceScope::Group:
        return QStringLiteral("グループ ") + group;
    }
    return {};
}

// One-off ranges are shown in the schedule's zone; weekly ones as "毎週" followed by the day letters
// and the from and to times.
QString MaintenanceSchedule::timingText(const MaintenanceWindow &window) const {
    if (window.timing == MaintenanceTiming::OneOff)
        return window.start.toTimeZone(m_zone).toString(DateTimeFormat) + QStringLiteral(" - ") +
               window.end.toTimeZone(m_zone).toString(DateTimeFormat);
    return QStringLiteral("毎週 ") + dayLetters(window.days) + QLatin1Char(' ') + window.from.toString(TimeFormat) + QStringLiteral(" - ") +
           window.to.toString(TimeFormat);
}

QString MaintenanceSchedule::describe(const MaintenanceWindow &window) const {
    return scopeText(window) + QLatin1Char(' ') + timingText(window) + QStringLiteral(" [") + window.user +
           QStringLiteral("] ") + window.comment;
}

// Writes one line per window in ascending id order, with fourteen fields in the order readLine
// expects. The fields of the other timing are left empty, and the comment comes last so its commas
// survive.
QStringList MaintenanceSchedule::fileLines() const {
    QStringList lines;
    for (const MaintenanceWindow &w : m_windows) {
        const bool oneOff = w.timing == MaintenanceTiming::OneOff;
        lines << QStringList{LineTag,
                             QString::number(w.id),
                             QString(scopeLetter(w.scope)),
                             QString::number(w.row),
                             QString::number(w.outlet),
                             w.group,
                             oneOff ? QStringLiteral("1") : QStringLiteral("W"),
                             oneOff ? w.start.toTimeZone(m_zone).toString(DateTimeFormat) : QString(),
                             oneOff ? w.end.toTimeZone(m_zone).toString(DateTimeFormat) : QString(),
                             daysField(w.days),
                             oneOff ? QString() : w.from.toString(TimeFormat),
                             oneOff ? QString() : w.to.toString(TimeFormat),
                             w.user,
                             w.comment}
                     .join(QLatin1Char(','));
    }
    return lines;
}

std::optional<MaintenanceWindow> MaintenanceSchedule::readLine(const QString &line) const {
    const QStringList fields = line.split(QLatin1Char(','));
    // At least fourteen fields are needed, and any beyond those are joined back into the comment,
    // so a comment "a,b" reads back whole.
    if (fields.size() <= FieldsBeforeComment || fields[0] != LineTag)
        return std::nullopt;
    MaintenanceWindow w;
    bool idOk = false;
    bool rowOk = false;
    bool outletOk = false;
    w.id = fields[1].toInt(&idOk);
    const std::optional<MaintenanceScope> scope = scopeOfLetter(fields[2]);
    w.row = fields[3].toInt(&rowOk);
    w.outlet = fields[4].toInt(&outletOk);
    w.group = fields[5];
    const std::optional<quint8> days = daysOfField(fields[9]);
    w.user = fields[12];
    w.comment = fields.mid(FieldsBeforeComment).join(QLatin1Char(','));
    // The id must be a number of at least 1, the scope letter O, D or G, the row and outlet
    // numbers, the days field readable and the user non-empty.
    if (!idOk || w.id < 1 || !scope || !rowOk || !outletOk || !days || w.user.isEmpty())
        return std::nullopt;
    w.scope = *scope;
    w.days = *days;
    // Each timing requires the other timing's fields to be empty.
    if (fields[6] == QLatin1String("1")) {
        w.timing = MaintenanceTiming::OneOff;
        w.start = readMinute(fields[7], m_zone);
        w.end = readMinute(fields[8], m_zone);
        if (!fields[10].isEmpty() || !fields[11].isEmpty())
            return std::nullopt;
    } else if (fields[6] == QLatin1String("W")) {
        w.timing = MaintenanceTiming::Weekly;
        w.from = QTime::fromString(fields[10], TimeFormat);
        w.to = QTime::fromString(fields[11], TimeFormat);
        if (!fields[7].isEmpty() || !fields[8].isEmpty())
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Applies the same checks that save makes, so a line the dialog could not have stored is
    // refused.
    if (!windowProblem(w).isEmpty())
        return std::nullopt;
    return w;
}

// Replaces the whole list. A line that cannot be read, or that repeats an id already read, is
// returned to the caller.
QStringList MaintenanceSchedule::readFileLines(const QStringList &lines) {
    m_windows.clear();
    QStringList unreadable;
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const std::optional<MaintenanceWindow> window = readLine(line);
        if (window && !m_windows.contains(window->id))
            m_windows.insert(window->id, *window);
        else
            unreadable << line;
    }
    // m_lastId only rises, so ids given earlier in this run are not reused after a reload; m_open
    // and m_covered are left for the next update.
    if (!m_windows.isEmpty())
        m_lastId = std::max<qint64>(m_lastId, m_windows.lastKey());
    ++m_revision;
    emit changed();
    return unreadable;
}
