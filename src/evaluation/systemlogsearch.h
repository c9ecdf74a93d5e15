#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

// What to look for in the system log files of a range of days. An empty filter matches every line.
struct SystemLogQuery {
    QDate from;
    QDate to;
    int code = -1;    // the line's code exactly; -1 any
    int deviceRow = 0; // lines that begin with "ID" + ZeroPad(row, 3); 0 any
    int outlet = 0;   // lines that name " Outlet" + outlet after their device; 0 any
    QString text;     // a part of the line's text, whatever its letter case
};

// One line found. Lines about a device outlet ("IDnnn Outletn ...") carry the row and outlet.
struct SystemLogHit {
    QDateTime at;
    int code = 0;
    QString text; // what follows the time
    int row = 0;
    int outlet = 0;

    static constexpr int StateChangeCode = 200;
    bool isStateChange() const { return code == StateChangeCode && row > 0 && outlet > 0; }
};

struct SystemLogSearchResult {
    QList<SystemLogHit> hits; // newest first
    bool more = false;        // more lines matched than were kept
    int daysRead = 0;         // day files found and read
    int unreadableLines = 0;  // lines that were cut, overlong or not Shift-JIS, skipped
    QStringList unreadableFiles; // "name: reason" of day files that exist but could not be read
    bool cancelled = false;
};

// Reads the day files "syslog" + yyMMdd + ".log" (or its ".gz") of query.from to query.to in
// logDir, newest day first, a line at a time, and keeps the lines the query matches, newest first,
// at most maxHits (then more is set and the search stops after that day). A day file that is no
// regular file, or a ".gz" that cannot be read whole, is named in unreadableFiles and adds no
// hit. cancelled is read between days and every few thousand lines; progress (when given) hears
// (days done, days in all) after each day. Safe to call from any thread.
SystemLogSearchResult searchSystemLog(const QString &logDir, const SystemLogQuery &query, int maxHits,
                                      const std::atomic_bool *cancelled = nullptr,
                                      const std::function<void(int, int)> &progress = {});

// Parses one system log line "(" + 4 digits + ") yyyy/MM/dd hh:mm:ss text"; false when it is not one.
bool parseSystemLogLine(const QString &line, SystemLogHit *hit);

// Runs searchSystemLog on a worker thread: one search at a time, a new one cancelling the one
// before, whose results are then never reported. progress and finished arrive on the owner's thread.
class SystemLogSearch final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemLogSearch)

public:
    // A memory bound: a year of a busy site's system log can hold millions of lines.
    static constexpr int DefaultMaxHits = 10'000;

    explicit SystemLogSearch(QObject *parent = nullptr);
    // Cancels a running search and waits for it.
    ~SystemLogSearch() override;

    void start(const QString &logDir, const SystemLogQuery &query, int maxHits = DefaultMaxHits);
    // The running search stops between days; finished then reports what it had, cancelled.
    void cancel();
    bool running() const { return m_running; }

signals:
    void progress(int daysDone, int daysInAll);
    void finished(const SystemLogSearchResult &result);

private:
    QThreadPool m_pool;
    std::shared_ptr<std::atomic_bool> m_cancelled; // the running search's
    int m_generation = 0;                          // of the newest search; older reports are dropped
    bool m_running = false;
};
