/*
 * Keeps power schedule entries by id, checks and saves them, turns them into file lines and back,
 * and decides when each is due. An entry's handled time marks how far it has been accounted for.
 * sweep() looks at every occurrence between handled and now, logs the older ones as missed, and
 * emits due for the latest when it lies within GraceSeconds. It then moves handled forward. Before
 * a run, arm() saves a one-off maintenance window through MaintenanceSchedule and marks the entry
 * armed for that run, so the window is made once per run.
 */
#include "station/powerschedule.h"

#include "evaluation/systemlog.h"
#include "platform/clock.h"
#include "station/acknowledgements.h"
#include "station/entryids.h"
#include "station/powercommandaudit.h"
#include "station/zonedtime.h"

#include <algorithm>

const QString PowerSchedule::LineTag = QStringLiteral("PWS");

using namespace zonedtime;

namespace {

const QString IdsExhausted =
    QStringLiteral("電源スケジュールの番号が上限に達したため追加できません。ファイルの番号を確認してください。");

// Fields 0 to 14 are fixed. The comment is everything from field 15 on, joined again with commas,
// so a comment may itself hold commas.
constexpr int FieldsBeforeComment = 15;
// How far back a sweep looks for missed occurrences: a station off for longer logs the last
// year's only.
constexpr int LookBackDays = 366;
const QString MaintenanceCommentPrefix = QStringLiteral("電源スケジュール: ");

// This is the reverse of actionText; a text that matches no action makes the file line unreadable.
std::optional<PowerAction> actionOfText(const QString &text) {
    for (PowerAction action : {PowerAction::On, PowerAction::Off, PowerAction::Reboot}) {
        if (text == PowerCommandAudit::actionText(action))
            return action;
    }
    return std::nullopt;
}

// The moment with its offset, so a time in the hour a daylight-saving change repeats reads back
// as the same moment.
QString momentField(const QDateTime &moment, const QTimeZone &zone) {
    // An invalid moment is written as an empty field, and readMoment reads an empty field back as
    // invalid.
    if (!moment.isValid())
        return {};
    const QDateTime local = moment.toTimeZone(zone);
    // Fixing the offset makes the ISO text carry it, so the two passes through a repeated hour
    // read back as different moments.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

QDateTime readMoment(const QString &text) {
    return text.isEmpty() ? QDateTime() : QDateTime::fromString(text, Qt::ISODate);
}

} // namespace

// Schedule runs are audited and their maintenance windows are saved under this name, the fixed
// prefix followed by the comment.
QString PowerScheduleEntry::actorName() const {
    return QStringLiteral("スケジュール:") + comment;
}

PowerSchedule::PowerSchedule(const Clock &clock, SystemLog &systemLog, MaintenanceSchedule &maintenance, QTimeZone zone,
                             QObject *parent)
    : QObject(parent), m_clock(clock), m_systemLog(systemLog), m_maintenance(maintenance), m_zone(std::move(zone)) {}

// The checks run in order: comment, scope, timing, then minutes. The first problem found is
// returned, and an empty text means the entry is acceptable; readLine uses the same rules.
QString PowerSchedule::entryProblem(const PowerScheduleEntry &entry) {
    const QString commentProblem = Acknowledgements::commentProblem(entry.comment);
    if (!commentProblem.isEmpty())
        return commentProblem;
    const QString scopeProblem = MaintenanceSchedule::scopeProblem(entry.scope, entry.row, entry.outlet, entry.group);
    if (!scopeProblem.isEmpty())
        return scopeProblem;
    switch (entry.timing) {
    case PowerTiming::OneOff:
        if (!entry.at.isValid())
            return QStringLiteral("実行する日時を指定してください。");
        break;
    case PowerTiming::Weekly:
        if ((entry.days & AllDays) == 0)
            return QStringLiteral("曜日を一つ以上選んでください。");
        if (!entry.time.isValid())
            return QStringLiteral("実行する時刻を指定してください。");
        break;
    }
    // 0 is allowed and means no maintenance window: arm() does nothing when the minutes are 0 or
    // fewer.
    if (entry.maintenanceMinutes < 0 || entry.maintenanceMinutes > MaxMaintenanceMinutes)
        return QStringLiteral("メンテナンスの時間は 0 から %1 分で指定してください。").arg(MaxMaintenanceMinutes);
    return {};
}

bool PowerSchedule::save(PowerScheduleEntry entry, const QString &user, QString *problem, int *id) {
    const QDateTime now = m_clock.now();
    QString refusal = entryProblem(entry);
    // Normalising goes on after a refusal, and the refusal is reported only after it. An edit of
    // an id that is no longer held is refused.
    if (refusal.isEmpty() && entry.id != 0 && !m_entries.contains(entry.id))
        refusal = QStringLiteral("この電源スケジュールは既に削除されています。");
    // Only what the scope and timing use is kept, so an edit leaves nothing stale behind.
    if (entry.scope != MaintenanceScope::Group)
        entry.group.clear();
    else
        entry.row = 0;
    if (entry.scope != MaintenanceScope::Outlet)
        entry.outlet = 0;
    entry.group = entry.group.trimmed();
    // A one-off keeps only its date and minute in the schedule's zone, and it is refused unless
    // that rounded time is after now.
    if (entry.timing == PowerTiming::OneOff) {
        entry.days = 0;
        entry.time = QTime();
        if (entry.at.isValid()) {
            const QDateTime at = entry.at.toTimeZone(m_zone);
            entry.at = inZone(at.date(), toMinute(at.time()), m_zone);
        }
        if (refusal.isEmpty() && entry.at <= now)
            refusal = QStringLiteral("実行する日時は現在より後にしてください。");
    } else {
        entry.at = QDateTime();
        // A weekly entry keeps only the known day bits and a whole-minute time, with no one-off
        // moment.
        entry.days &= AllDays;
        entry.time = toMinute(entry.time);
    }
    if (!refusal.isEmpty()) {
        if (problem)
            *problem = refusal;
        return false;
    }
    const bool added = entry.id == 0;
    if (added) {
        // The new id comes from nextEntryId, and m_lastId moves to it. When no id is left, the
        // save fails with IdsExhausted.
        const std::optional<int> next = nextEntryId(m_lastId, m_entries);
        if (!next) {
            if (problem)
                *problem = IdsExhausted;
            return false;
        }
        entry.id = m_lastId = *next;
    }
    entry.comment = entry.comment.trimmed();
    // The user is stored as Acknowledgements::userField gives it, the same form the audit lines
    // use.
    entry.user = Acknowledgements::userField(user);
    // A saved entry counts from now: nothing before the save is due or missed.
    entry.handled = now;
    // An edit that leaves scope and minutes alone keeps the window already saved for its next run.
    entry.armed = QDateTime();
    // A change to scope, outlet, group or minutes leaves armed invalid, so arm() saves a fresh
    // window for the next run.
    if (const auto held = m_entries.constFind(entry.id); held != m_entries.cend() && held->scope == entry.scope &&
                                                         held->row == entry.row && held->outlet == entry.outlet &&
                                                         held->group == entry.group &&
                                                         held->maintenanceMinutes == entry.maintenanceMinutes)
        entry.armed = held->armed;
    m_entries.insert(entry.id, entry);
    m_systemLog.SysLoging(EditedCode, QStringLiteral("電源スケジュール ") +
                                          (added ? QStringLiteral("追加 ") : QStringLiteral("変更 ")) +
                                          describe(entry));
    if (id)
        *id = entry.id;
    emit changed();
    // A run less than a minute away has its maintenance window saved at once.
    sweep();
    return true;
}

// Removing an entry leaves alone any maintenance window arm() already saved for it.
bool PowerSchedule::remove(int id, const QString &user) {
    const auto it = m_entries.constFind(id);
    if (it == m_entries.cend())
        return false;
    const PowerScheduleEntry gone = *it;
    m_entries.erase(it);
    m_systemLog.SysLoging(EditedCode, QStringLiteral("電源スケジュール 削除 (") + Acknowledgements::userField(user) +
                                          QStringLiteral(") ") + describe(gone));
    emit changed();
    return true;
}

QList<PowerScheduleEntry> PowerSchedule::all() const {
    return m_entries.values();
}

std::optional<PowerScheduleEntry> PowerSchedule::find(int id) const {
    const auto it = m_entries.constFind(id);
    if (it == m_entries.cend())
        return std::nullopt;
    return *it;
}

// Occurrences are taken in the half-open span from after to upTo, with after itself excluded, so a
// sweep never repeats the handled one.
QList<QDateTime> PowerSchedule::occurrencesBetween(const PowerScheduleEntry &entry, const QDateTime &after,
                                                   const QDateTime &upTo) const {
    QList<QDateTime> occurrences;
    if (!after.isValid() || !upTo.isValid() || upTo <= after)
        return occurrences;
    if (entry.timing == PowerTiming::OneOff) {
        if (entry.at > after && entry.at <= upTo)
            occurrences << entry.at;
        return occurrences;
    }
    if ((entry.days & AllDays) == 0 || !entry.time.isValid())
        return occurrences;
    // Local days are scanned from one before after's date to one past upTo's, and at most
    // LookBackDays back. Example: a Monday 03:00 entry, with after on Sunday at noon and upTo on
    // Tuesday at noon, gives only Monday 03:00.
    const QDate last = upTo.toTimeZone(m_zone).date().addDays(1);
    const QDate first = std::max(after.toTimeZone(m_zone).date().addDays(-1), last.addDays(-LookBackDays));
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        if (!hasDay(entry.days, day))
            continue;
        const QDateTime occurrence = inZone(day, entry.time, m_zone);
        if (occurrence > after && occurrence <= upTo)
            occurrences << occurrence;
    }
    return occurrences;
}

std::optional<QDateTime> PowerSchedule::nextOccurrence(const PowerScheduleEntry &entry, const QDateTime &after) const {
    if (!after.isValid())
        return std::nullopt;
    if (entry.timing == PowerTiming::OneOff) {
        if (entry.at.isValid() && entry.at > after)
            return entry.at;
        return std::nullopt;
    }
    if ((entry.days & AllDays) == 0 || !entry.time.isValid())
        return std::nullopt;
    const QDate today = after.toTimeZone(m_zone).date();
    // The scan starts a day early and spans more than a week, so each selected weekday falls in
    // it. It returns the first occurrence strictly after `after`.
    for (QDate day = today.addDays(-1); day <= today.addDays(DaysInWeek + 1); day = day.addDays(1)) {
        if (!hasDay(entry.days, day))
            continue;
        const QDateTime occurrence = inZone(day, entry.time, m_zone);
        if (occurrence > after)
            return occurrence;
    }
    return std::nullopt;
}

// The next run is counted from handled, not from now, so it matches what sweep() will find.
std::optional<QDateTime> PowerSchedule::nextRun(const PowerScheduleEntry &entry) const {
    return nextOccurrence(entry, entry.handled);
}

bool PowerSchedule::arm(PowerScheduleEntry &entry, const QDateTime &run) {
    // Nothing is done when there are no maintenance minutes or the entry is already armed for this
    // run; the result is false in both cases.
    if (entry.maintenanceMinutes <= 0 || entry.armed == run)
        return false;
    // Marked first: the maintenance save writes the file, and this mark must be in it.
    entry.armed = run;
    MaintenanceWindow window;
    window.scope = entry.scope;
    window.row = entry.row;
    window.outlet = entry.outlet;
    window.group = entry.group;
    window.comment = (MaintenanceCommentPrefix + entry.comment).left(Acknowledgements::MaxCommentLength);
    window.timing = MaintenanceTiming::OneOff;
    // The window opens MaintenanceLeadSeconds before the run and closes the maintenance minutes
    // after it: 15 minutes gives run plus 900 s.
    window.start = run.addSecs(-MaintenanceLeadSeconds);
    window.end = run.addSecs(qint64(entry.maintenanceMinutes) * 60);
    QString problem;
    // A failed maintenance save is logged, but the run stays marked and true is returned, so the
    // failure is logged once rather than on every sweep.
    if (!m_maintenance.save(window, entry.actorName(), &problem))
        m_systemLog.SysLoging(EditedCode, QStringLiteral("電源スケジュール メンテナンス予定を登録できません (") +
                                              problem + QStringLiteral(") ") + describe(entry));
    return true;
}

// Example: an entry not swept for two weeks finds two passed occurrences. The older one is logged
// as missed. The latest runs only when it lies within GraceSeconds of now; otherwise it is logged
// as missed too.
void PowerSchedule::sweep() {
    const QDateTime now = m_clock.now();
    bool moved = false;
    QList<PowerScheduleEntry> runs;
    for (PowerScheduleEntry &entry : m_entries) {
        const QList<QDateTime> passed = occurrencesBetween(entry, entry.handled, now);
        if (!passed.isEmpty()) {
            const QDateTime latest = passed.last();
            const bool runsNow = latest.secsTo(now) <= GraceSeconds;
            for (const QDateTime &occurrence : passed) {
                if (occurrence == latest && runsNow)
                    continue;
                m_systemLog.SysLoging(MissedCode,
                                      QStringLiteral("電源スケジュール見送り ") + runText(entry, occurrence));
            }
            if (runsNow) {
                arm(entry, latest);
                m_systemLog.SysLoging(RunCode, QStringLiteral("電源スケジュール実行 ") + runText(entry, latest));
            }
            // handled moves to the latest occurrence whether it ran or not, so missed occurrences
            // are logged only once.
            entry.handled = latest;
            if (runsNow)
                runs << entry;
            moved = true;
        }
        // The next occurrence, once it is within MaintenanceLeadSeconds, gets its window ahead of
        // time. When it comes due, arm() finds it already armed and saves no second window.
        const std::optional<QDateTime> next = nextOccurrence(entry, entry.handled);
        if (next && now.secsTo(*next) <= MaintenanceLeadSeconds)
            moved = arm(entry, *next) || moved;
    }
    if (moved)
        emit changed();
    // due is emitted after the loop, from copies of the entries, so a handler that edits the
    // schedule does not change m_entries while it is being walked.
    for (const PowerScheduleEntry &entry : std::as_const(runs))
        emit due(entry);
}

QString PowerSchedule::scopeText(const PowerScheduleEntry &entry) {
    return MaintenanceSchedule::scopeText(entry.scope, entry.row, entry.outlet, entry.group);
}

QString PowerSchedule::timingText(const PowerScheduleEntry &entry) const {
    if (entry.timing == PowerTiming::OneOff)
        return entry.at.toTimeZone(m_zone).toString(DateTimeFormat);
    return QStringLiteral("毎週 ") + dayLetters(entry.days) + QLatin1Char(' ') + entry.time.toString(TimeFormat);
}

QString PowerSchedule::runText(const PowerScheduleEntry &entry, const QDateTime &occurrence) const {
    return scopeText(entry) + QLatin1Char(' ') + PowerCommandAudit::actionText(entry.action) + QLatin1Char(' ') +
           occurrence.toTimeZone(m_zone).toString(DateTimeFormat) + QStringLiteral(" [") + entry.user +
           QStringLiteral("] ") + entry.comment;
}

QString PowerSchedule::describe(const PowerScheduleEntry &entry) const {
    QString text = scopeText(entry) + QLatin1Char(' ') + PowerCommandAudit::actionText(entry.action) +
                   QLatin1Char(' ') + timingText(entry);
    if (entry.maintenanceMinutes > 0)
        text += QStringLiteral(" メンテナンス %1 分").arg(entry.maintenanceMinutes);
    return text + QStringLiteral(" [") + entry.user + QStringLiteral("] ") + entry.comment;
}

QStringList PowerSchedule::fileLines() const {
    QStringList lines;
    for (const PowerScheduleEntry &e : m_entries) {
        const bool oneOff = e.timing == PowerTiming::OneOff;
        // The field order here must match the indices readLine reads: tag, id, scope letter, row,
        // outlet, group, action, "1" or "W", moment, days, time, minutes, handled, armed, user,
        // then comment.
        lines << QStringList{LineTag,
                             QString::number(e.id),
                             QString(MaintenanceSchedule::scopeLetter(e.scope)),
                             QString::number(e.row),
                             QString::number(e.outlet),
                             e.group,
                             PowerCommandAudit::actionText(e.action),
                             oneOff ? QStringLiteral("1") : QStringLiteral("W"),
                             oneOff ? e.at.toTimeZone(m_zone).toString(DateTimeFormat) : QString(),
                             daysField(e.days),
                             oneOff ? QString() : e.time.toString(TimeFormat),
                             QString::number(e.maintenanceMinutes),
                             momentField(e.handled, m_zone),
                             momentField(e.armed, m_zone),
                             e.user,
                             e.comment}
                     .join(QLatin1Char(','));
    }
    return lines;
}

std::optional<PowerScheduleEntry> PowerSchedule::readLine(const QString &line) const {
    const QStringList fields = line.split(QLatin1Char(','));
    // A line needs at least 16 fields and the PWS tag. Fewer fields, or any other tag, makes the
    // whole line unreadable.
    if (fields.size() <= FieldsBeforeComment || fields[0] != LineTag)
        return std::nullopt;
    PowerScheduleEntry e;
    bool idOk = false;
    bool rowOk = false;
    bool outletOk = false;
    bool minutesOk = false;
    e.id = fields[1].toInt(&idOk);
    const std::optional<MaintenanceScope> scope = MaintenanceSchedule::scopeOfLetter(fields[2]);
    e.row = fields[3].toInt(&rowOk);
    e.outlet = fields[4].toInt(&outletOk);
    e.group = fields[5];
    const std::optional<PowerAction> action = actionOfText(fields[6]);
    const std::optional<quint8> days = daysOfField(fields[9]);
    e.maintenanceMinutes = fields[11].toInt(&minutesOk);
    e.handled = readMoment(fields[12]);
    e.armed = readMoment(fields[13]);
    e.user = fields[14];
    e.comment = fields.mid(FieldsBeforeComment).join(QLatin1Char(','));
    // An unreadable armed field is rejected only when it is not empty. An empty one means the
    // entry is not armed.
    if (!idOk || e.id < 1 || !scope || !rowOk || !outletOk || !action || !days || !minutesOk || !e.handled.isValid() ||
        (!fields[13].isEmpty() && !e.armed.isValid()) || e.user.isEmpty())
        return std::nullopt;
    e.scope = *scope;
    e.action = *action;
    e.days = *days;
    // Each timing must leave the other timing's field empty. A timing code other than "1" or "W"
    // rejects the line.
    if (fields[7] == QLatin1String("1")) {
        e.timing = PowerTiming::OneOff;
        e.at = readMinute(fields[8], m_zone);
        if (!fields[10].isEmpty())
            return std::nullopt;
    } else if (fields[7] == QLatin1String("W")) {
        e.timing = PowerTiming::Weekly;
        e.time = QTime::fromString(fields[10], TimeFormat);
        if (!fields[8].isEmpty())
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // The same checks as a save apply, except the future-time rule, so a one-off that has already
    // passed still reads back.
    if (!entryProblem(e).isEmpty())
        return std::nullopt;
    return e;
}

// Every entry held before is replaced. A second line with an id already read, or a line that does
// not parse, is returned as unreadable.
QStringList PowerSchedule::readFileLines(const QStringList &lines) {
    m_entries.clear();
    QStringList unreadable;
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const std::optional<PowerScheduleEntry> entry = readLine(line);
        if (entry && !m_entries.contains(entry->id))
            m_entries.insert(entry->id, *entry);
        else
            unreadable << line;
    }
    if (!m_entries.isEmpty())
        m_lastId = std::max<qint64>(m_lastId, m_entries.lastKey());
    emit changed();
    return unreadable;
}
