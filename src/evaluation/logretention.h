#pragma once

#include "data/settings.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>

class Clock;
class SystemLog;

// What one pass over a range of days did.
struct LogRetentionOutcome {
    RetentionMode mode = RetentionMode::KeepAll;
    QDate firstDay;     // oldest day looked at
    QDate lastDay;      // newest day looked at
    int removed = 0;    // files deleted (plain or compressed)
    int compressed = 0; // files compressed aside as NAME.gz
    int failed = 0;     // files that could not be handled
    // "name: reason" of the first MaxListedFailures failures.
    QStringList failures;
    // Oldest day with a failure (tried again at the next pass); null when there was none.
    QDate oldestFailedDay;
    bool cancelled = false;

    static constexpr int MaxListedFailures = 5;
};

// Deletes or compresses the system-log and CSV files of the days firstDay to lastDay in logDir.
// For a few days the files are found by building their names (the system log of the day and
// every device row and outlet a CSV name can hold), so a daily pass costs the same whatever the
// folder holds; for a longer range the folder is read once instead. Compressed files are deleted in Delete mode and left as
// they are in Compress mode. A file that cannot be handled is counted and the rest go on.
// Safe to call from any thread; cancelled is read between days (or every 1000 names listed).
LogRetentionOutcome sweepLogDays(const QString &logDir, RetentionMode mode, const QDate &firstDay,
                                 const QDate &lastDay, const std::atomic_bool *cancelled = nullptr);

// Runs the retention of the settings (RETENTION.MODE, RETENTION.DAYS) over the log folder: at
// start and at each day change. Files of today and of the DAYS days before are never touched;
// older days are looked at back to LookBackDays beyond that. The days already handled are
// remembered while the mode and folder stay the same, so a daily run looks only at the day
// that just became old enough. The pass runs on a worker thread; its summary (code
// DoneCode) and the files it could not handle (code FailedCode) are written to the system log
// on the owner's thread.
class LogRetention final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogRetention)

public:
    static constexpr int DoneCode = 940;
    static constexpr int FailedCode = 941;
    // How far beyond the kept days a pass looks back: older files are left for the user.
    static constexpr int LookBackDays = 400;
    static constexpr int CsvRows = 999;
    static constexpr int CsvOutlets = 8;

    LogRetention(const Settings &settings, const Clock &clock, SystemLog &systemLog, QObject *parent = nullptr);
    // Cancels a running pass and waits for it.
    ~LogRetention() override;

    // Starts a pass unless the settings keep everything. True when started; while a pass runs,
    // false, and one more pass follows it with the settings as they are then.
    bool run();
    bool running() const { return m_running; }
    // The newest day that needs no more looking at, for this mode and folder; null before the first pass.
    QDate handledThrough() const { return m_handledThrough; }

signals:
    // A pass ended, its lines written.
    void finished(const LogRetentionOutcome &outcome);

private:
    void passEnded(const LogRetentionOutcome &outcome, const QString &key);

    const Settings &m_settings;
    const Clock &m_clock;
    SystemLog &m_systemLog;
    QThreadPool m_pool;
    std::atomic_bool m_cancelled{false};
    bool m_running = false;
    bool m_runAgain = false; // asked for while a pass ran
    QString m_handledKey; // mode and folder m_handledThrough belongs to
    QDate m_handledThrough;
};
