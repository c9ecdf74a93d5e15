#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

// One CSV log line of an outlet, read back. State digits are those the log writes; a field that is
// no number reads as 9 (unknown).
struct HistorySample {
    qint64 time = 0;             // seconds since the epoch
    int kind = 9;                // monitoring kind: 0 power, 1 PING, 2 temperature
    int power = 9;               // 1 on, 0 off, 9 unknown
    int ping = 9;                // PING state: 0 normal, 1 caution, 2 abnormal, 9 no PING action
    int pingVerdict = 9;         // the controller's own PING verdict 0 to 3
    int temperatureState = 9;    // 0 normal, 1 caution, 2 alarm, 9 undetermined
    std::optional<double> temperature;
    QString line;                // the line as written
};

// What one outlet's log files held over a period, and what was left out of it.
struct OutletHistory {
    QList<HistorySample> samples; // ordered by time
    QList<QDate> missingDays;     // days of the period without a file (plain or compressed)
    int cutLines = 0;             // lines a crash left unfinished: no line end at the end of a file, or too few fields
    int invalidTextLines = 0;     // lines that are no valid Shift-JIS
    int outOfPeriodLines = 0;     // whole lines whose time lies outside the period
    int overlongLines = 0;        // lines longer than a log line can be (damage), skipped unread
    QStringList problems;         // files that exist but could not be read (or are no regular file), with the reason
    bool cancelled = false;       // the read stopped early; what it holds is the days done
};

// Reads the CSV log of one outlet over a period from the log folder. The day files' names are built
// from the dates, never found by listing the folder; a day compressed by retention reads like a
// plain one. Runs on any thread: it touches nothing but the files.
class OutletHistoryReader final {
public:
    using Progress = std::function<void(int daysDone, int daysTotal)>;

    OutletHistoryReader(QString logDir, int row, int outlet, QDateTime from, QDateTime to);

    // Reads the days of the period in order. `cancel`, when given and set, stops the read between
    // days; `progress`, when given, hears after every day.
    OutletHistory read(const std::atomic_bool *cancel = nullptr, const Progress &progress = {}) const;

    // The paths of the day files of the period, first day first.
    QStringList dayFilePaths() const;

    // Parses one line's bytes into `sample`; false when the line has too few fields or no valid
    // date and time. `line` must already be free of its line end.
    static bool parseLine(const QString &line, HistorySample &sample);

private:
    QString m_logDir;
    int m_row;
    int m_outlet;
    QDateTime m_from;
    QDateTime m_to;
};

// The paths of outlet `outlet` of device row `row`'s CSV log files from `first` to `last`.
QStringList csvLogDayPaths(const QString &logDir, int row, int outlet, const QDate &first, const QDate &last);
