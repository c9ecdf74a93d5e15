#pragma once

#include "control/telnetconversation.h"
#include "station/maintenanceschedule.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QTimeZone>

#include <optional>

class Clock;
class SystemLog;

// When a power schedule runs: once at a date and time, or every week on the chosen days at a
// time, local time in the schedule's zone.
enum class PowerTiming { OneOff, Weekly };

struct PowerScheduleEntry {
    int id = 0; // given by the schedule, unique while the station runs and in the file
    MaintenanceScope scope = MaintenanceScope::Outlet;
    int row = 0;    // Outlet, Device
    int outlet = 0; // Outlet
    QString group;  // Group
    PowerAction action = PowerAction::Reboot;
    PowerTiming timing = PowerTiming::Weekly;
    QDateTime at;    // OneOff
    quint8 days = 0; // Weekly: bit 0 Monday ... bit 6 Sunday
    QTime time;      // Weekly
    QString comment; // required, at most 60 characters, Shift-JIS representable, one line
    QString user;    // who added or last changed it
    // A maintenance window over the scope from one minute before the run to this many minutes
    // after it, so the outage the action causes sounds and mails nothing; 0: none.
    int maintenanceMinutes = 0;
    // The last occurrence that was run or missed (when the entry was saved, before its first);
    // only occurrences after it are due.
    QDateTime handled;
    // The occurrence whose maintenance window was saved, so it is saved once per run.
    QDateTime armed;

    // Who the power commands of a run are recorded as: "スケジュール:<comment>".
    QString actorName() const;

    bool operator==(const PowerScheduleEntry &other) const = default;
};

// The power schedules. `sweep()` (on the station's clock timer) finds the occurrences that passed
// since each entry's last handled one: the latest, when it is at most GraceSeconds old, runs
// (`due`, log 340); every other one is logged as missed (341) and never replayed, so a station that
// was off, or a clock that jumped forward, does not switch a backlog of outlets. The last handled
// occurrence is kept in the file, written when it moves, so this needs no periodic write and
// survives a crash. After a clock jump back, occurrences up to the last handled one do not run
// again. A one-off entry stays in the list once handled (shown as done) until it is deleted.
//
// Weekly occurrences are made with QDateTime(date, time, zone), exactly once per local day: a time
// the zone skips runs at the moment after the jump, a time it repeats runs once.
//
// The file: its lines share the acknowledgement file; each starts with `PWS`.
class PowerSchedule final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PowerSchedule)

public:
    static constexpr int RunCode = 340;
    static constexpr int MissedCode = 341;
    static constexpr int EditedCode = 342;
    static constexpr int GraceSeconds = 60;
    static constexpr int MaintenanceLeadSeconds = 60;
    static constexpr int MaxMaintenanceMinutes = 1440;
    static const QString LineTag; // "PWS"

    PowerSchedule(const Clock &clock, SystemLog &systemLog, MaintenanceSchedule &maintenance,
                  QTimeZone zone = QTimeZone::systemTimeZone(), QObject *parent = nullptr);

    // Why the entry cannot be kept (empty comment, no day chosen, an outlet out of range...), or an
    // empty text when it can. Not whether a one-off time is still to come: that is save's to say.
    static QString entryProblem(const PowerScheduleEntry &entry);
    // Adds an entry (its id is given here) or replaces the one with the same id; it counts from
    // now on. False with the reason in *problem when refused (also a one-off time not after now).
    bool save(PowerScheduleEntry entry, const QString &user, QString *problem = nullptr, int *id = nullptr);
    bool remove(int id, const QString &user);
    // Every entry, in id order, and one by id.
    QList<PowerScheduleEntry> all() const;
    std::optional<PowerScheduleEntry> find(int id) const;

    // The first occurrence after `after`; nullopt when there is none (a one-off at or before it).
    std::optional<QDateTime> nextOccurrence(const PowerScheduleEntry &entry, const QDateTime &after) const;
    // The next occurrence still to be handled; nullopt for a one-off that is done.
    std::optional<QDateTime> nextRun(const PowerScheduleEntry &entry) const;

    // Runs what is due, logs what was missed and saves the maintenance windows of runs a minute away.
    void sweep();

    // "ID001 Outlet2", "ID001" or "グループ G001".
    static QString scopeText(const PowerScheduleEntry &entry);
    // "2024/01/01 12:00" or "毎週 月水 03:00".
    QString timingText(const PowerScheduleEntry &entry) const;

    // The file's lines (PWS lines only, in id order).
    QStringList fileLines() const;
    // Takes the PWS lines in place of what is held (no log lines). Returns the lines that could
    // not be read; those are left out.
    QStringList readFileLines(const QStringList &lines);

signals:
    // A run is due now: the entry's action is to be sent to every outlet of its scope, recorded
    // for entry.actorName(); entry.handled is the run's scheduled moment.
    void due(const PowerScheduleEntry &entry);
    // The list changed (added, edited, removed, reloaded) or an entry's handled occurrence moved.
    void changed();

private:
    // The occurrences in (after, upTo], oldest first.
    QList<QDateTime> occurrencesBetween(const PowerScheduleEntry &entry, const QDateTime &after,
                                        const QDateTime &upTo) const;
    // Saves the maintenance window around the run at `run`, once; false when nothing was saved now.
    bool arm(PowerScheduleEntry &entry, const QDateTime &run);
    // "ID001 Outlet2 REBOOT 2024/01/08 03:00 [user] comment": one occurrence, as its log line names it.
    QString runText(const PowerScheduleEntry &entry, const QDateTime &occurrence) const;
    QString describe(const PowerScheduleEntry &entry) const;
    std::optional<PowerScheduleEntry> readLine(const QString &line) const;

    const Clock &m_clock;
    SystemLog &m_systemLog;
    MaintenanceSchedule &m_maintenance;
    QTimeZone m_zone;
    QMap<int, PowerScheduleEntry> m_entries;
    qint64 m_lastId = 0; // the highest id given in this run or read from the file
};
