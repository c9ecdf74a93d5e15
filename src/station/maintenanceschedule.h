#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QTimeZone>

#include <functional>
#include <optional>

class Clock;
class SystemLog;

// What a maintenance window covers: one outlet of a device, every outlet of a device, or every
// outlet of the devices in a group (the group's 4-character code, as the device table keeps it).
enum class MaintenanceScope { Outlet, Device, Group };

// When a window is open: once, from `start` to `end` ("now for N hours" is a one-off window
// from now), or every week on the chosen days from `from` to `to`, local time. A weekly range
// whose end is not after its start runs past midnight into the next day.
enum class MaintenanceTiming { OneOff, Weekly };

struct MaintenanceWindow {
    int id = 0; // given by the schedule, unique while the station runs and in the file
    MaintenanceScope scope = MaintenanceScope::Device;
    int row = 0;     // Outlet, Device
    int outlet = 0;  // Outlet
    QString group;   // Group
    QString comment; // required, at most 60 characters, Shift-JIS representable, one line
    QString user;    // who added or last changed it
    MaintenanceTiming timing = MaintenanceTiming::OneOff;
    QDateTime start; // OneOff
    QDateTime end;   // OneOff
    quint8 days = 0; // Weekly: bit 0 Monday ... bit 6 Sunday
    QTime from;      // Weekly
    QTime to;        // Weekly

    bool operator==(const MaintenanceWindow &other) const = default;
};

// The maintenance windows. During a window nothing changes in reception, evaluation, icons,
// counters and logs; only the notifications of the outlets in scope are held back (the
// notification gate asks `isInMaintenance`). Start and end of each window, and every add, edit and
// delete, are system-log lines.
//
// Which windows are open is decided by `sweep()` (called on the station's clock timer, and at
// once after every change of the list), from the clock's wall time taken into `zone`, so a weekly
// window follows that zone's daylight-saving changes. `isInMaintenance` answers from the last
// sweep and costs one set look-up.
//
// The file: its lines share the acknowledgement file; each starts with `MNT`.
class MaintenanceSchedule final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MaintenanceSchedule)

public:
    static constexpr int StartedCode = 310;
    static constexpr int EndedCode = 311;
    static constexpr int EditedCode = 312;
    static const QString LineTag; // "MNT"

    // groupOfRow: the group code of a registered device row (empty when the row is not in use).
    MaintenanceSchedule(const Clock &clock, SystemLog &systemLog, std::function<QString(int row)> groupOfRow,
                        QTimeZone zone = QTimeZone::systemTimeZone(), QObject *parent = nullptr);

    // Why the window cannot be taken (empty comment, end not after start, no day chosen, an
    // outlet or row out of range...), or an empty text when it can.
    static QString windowProblem(const MaintenanceWindow &window);
    // Why the scope cannot be taken (an outlet or row out of range, no group), or an empty text.
    static QString scopeProblem(MaintenanceScope scope, int row, int outlet, const QString &group);
    // Adds a window (its id is given here) or replaces the one with the same id; false with the
    // reason in *problem when refused. Returns the id through *id when given.
    bool save(MaintenanceWindow window, const QString &user, QString *problem = nullptr, int *id = nullptr);
    bool remove(int id, const QString &user);
    // Every window, in id order, and one by id.
    QList<MaintenanceWindow> all() const;
    std::optional<MaintenanceWindow> find(int id) const;

    // Is the window open at `at`? For a weekly window: the next opening at or after `at` and its end.
    bool isOpen(const MaintenanceWindow &window, const QDateTime &at) const;
    // The next period [start, end) of the window that ends after `at` (the open one if it is open);
    // nullopt when it will not open again (a one-off window that is over).
    std::optional<std::pair<QDateTime, QDateTime>> nextPeriod(const MaintenanceWindow &window,
                                                              const QDateTime &at) const;
    // Does the window's scope take in that outlet (the group from groupOfRow)?
    bool covers(const MaintenanceWindow &window, int row, int outlet) const;

    // Opens and closes windows for the clock's time now: a system-log line for each, then
    // `windowStarted` / `windowEnded`. One-off windows that are over are removed afterwards.
    void sweep();
    // Is the outlet in scope of a window that the last sweep found open?
    bool isInMaintenance(int row, int outlet) const;
    // Did the last sweep find the window open?
    bool isActive(int id) const { return m_open.contains(id); }
    // Every outlet (row, outlet) in scope of an open window, in row and outlet order.
    QList<std::pair<int, int>> outletsInMaintenance() const;
    // "ID001 Outlet2", "ID001" or "グループ G001": what the window covers, as its log lines name it.
    static QString scopeText(const MaintenanceWindow &window);
    static QString scopeText(MaintenanceScope scope, int row, int outlet, const QString &group);
    // The scope's letter in the file lines ("O", "D", "G") and back.
    static QChar scopeLetter(MaintenanceScope scope);
    static std::optional<MaintenanceScope> scopeOfLetter(const QString &letter);
    // "2024/01/01 12:00 - 2024/01/01 14:00" or "毎週 月水 22:00 - 02:00".
    QString timingText(const MaintenanceWindow &window) const;
    // Moves whenever the set of open windows or the list changes.
    quint64 revision() const { return m_revision; }

    // The file's lines (MNT lines only, in id order).
    QStringList fileLines() const;
    // Takes the MNT lines in place of what is held (no log lines). Returns the lines that could
    // not be read; those are left out.
    QStringList readFileLines(const QStringList &lines);

signals:
    void windowStarted(const MaintenanceWindow &window);
    // After the window is no longer counted as open: isInMaintenance already answers without it.
    void windowEnded(const MaintenanceWindow &window);
    // The list changed (added, edited, removed, reloaded) or a window opened or closed.
    void changed();

private:
    static quint32 keyOf(int row, int outlet) { return quint32(row) << 8 | quint32(outlet); }
    // The covered outlets of the open windows, with the groups as groupOfRow has them now.
    QSet<quint32> coveredKeys() const;
    QString describe(const MaintenanceWindow &window) const;
    // The sweep, after an edit of the list (listEdited) or on its own; `changed` when anything moved.
    void update(bool listEdited);
    std::optional<MaintenanceWindow> readLine(const QString &line) const;

    const Clock &m_clock;
    SystemLog &m_systemLog;
    std::function<QString(int row)> m_groupOfRow;
    QTimeZone m_zone;
    QMap<int, MaintenanceWindow> m_windows;
    // The open windows as they were when last swept, so an edited or deleted one still ends as it ran.
    QMap<int, MaintenanceWindow> m_open;
    QSet<quint32> m_covered;
    qint64 m_lastId = 0; // the highest id given in this run or read from the file
    quint64 m_revision = 0;
};
