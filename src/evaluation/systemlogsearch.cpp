/*
 * Searches the system log's day files for lines that match a query, and runs such searches off the
 * owner's thread. searchSystemLog walks the days from query.to back to query.from, parses each
 * line and collects hits newest first under a hit limit. SystemLogSearch runs that walk in a
 * one-thread pool, tags each search with a generation number and posts progress and the result
 * back through queued calls.
 */
#include "evaluation/systemlogsearch.h"

#include "data/compressedfile.h"
#include "data/linereader.h"
#include "data/sjiscodec.h"
#include "evaluation/logpaths.h"

#include <QMetaObject>

#include <deque>

namespace {

// Reading the atomic flag on every line is avoided. At this spacing, a cancelled search still
// stops within a few thousand lines of a large day.
constexpr int LinesBetweenCancelChecks = 4096;

bool digitsAt(const QString &text, qsizetype from, qsizetype count) {
    if (from + count > text.size())
        return false;
    // isDigit alone also accepts digits of other scripts, whose code points lie above '9'. The
    // second test keeps only ASCII 0 to 9.
    for (qsizetype i = from; i < from + count; ++i)
        if (!text.at(i).isDigit() || text.at(i).unicode() > '9')
            return false;
    return true;
}

// "ID" + 3 digits + " Outlet" + digits at the start of the text: the row and outlet (0 when absent).
void deviceOutletOf(const QString &text, int *row, int *outlet) {
    *row = 0;
    *outlet = 0;
    if (!text.startsWith(QLatin1String("ID")) || !digitsAt(text, 2, 3))
        return;
    // A fourth digit, as in "ID0012", is no device id. "ID012" alone or followed by a space sets
    // the row to 12.
    if (text.size() > 5 && text.at(5) != QLatin1Char(' '))
        return;
    *row = text.mid(2, 3).toInt();
    const QLatin1String outletWord(" Outlet");
    if (text.mid(5, outletWord.size()) != outletWord)
        return;
    qsizetype end = 5 + outletWord.size();
    while (end < text.size() && text.at(end).isDigit() && text.at(end).unicode() <= '9')
        ++end;
    // One or two digits count. "Outlet" with no digit, or with three or more, leaves the outlet at
    // 0 while the row stays set.
    if (end > 5 + outletWord.size() && end - (5 + outletWord.size()) <= 2)
        *outlet = text.mid(5 + outletWord.size(), end - 5 - outletWord.size()).toInt();
}

bool matches(const SystemLogHit &hit, const SystemLogQuery &query) {
    if (query.code >= 0 && hit.code != query.code)
        return false;
    if (query.deviceRow > 0 && hit.row != query.deviceRow)
        return false;
    if (query.outlet > 0 && hit.outlet != query.outlet)
        return false;
    return query.text.isEmpty() || hit.text.contains(query.text, Qt::CaseInsensitive);
}

} // namespace

bool parseSystemLogLine(const QString &line, SystemLogHit *hit) {
    // "(0200) 2026/12/01 10:00:00 " is 27 characters.
    constexpr qsizetype TextStart = 27;
    // A 26-character line, stamped but with no text and no blank after the time, is accepted with
    // empty text. Anything shorter, or with the bracket, blanks or code digits out of place, is
    // rejected.
    if (line.size() < TextStart - 1 || line.at(0) != QLatin1Char('(') || !digitsAt(line, 1, 4) ||
        line.mid(5, 2) != QLatin1String(") ") || line.at(17) != QLatin1Char(' '))
        return false;
    if (line.size() >= TextStart && line.at(26) != QLatin1Char(' '))
        return false;
    const QDate date = QDate::fromString(line.mid(7, 10), QStringLiteral("yyyy/MM/dd"));
    const QTime time = QTime::fromString(line.mid(18, 8), QStringLiteral("hh:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return false;
    hit->at = QDateTime(date, time);
    hit->code = line.mid(1, 4).toInt();
    hit->text = line.mid(TextStart);
    deviceOutletOf(hit->text, &hit->row, &hit->outlet);
    return true;
}

SystemLogSearchResult searchSystemLog(const QString &logDir, const SystemLogQuery &query, int maxHits,
                                      const std::atomic_bool *cancelled,
                                      const std::function<void(int, int)> &progress) {
    SystemLogSearchResult result;
    if (!query.from.isValid() || !query.to.isValid() || query.from > query.to)
        return result;
    const int days = int(query.from.daysTo(query.to)) + 1;
    const auto isCancelled = [&] { return cancelled && cancelled->load(); };
    int done = 0;
    for (QDate day = query.to; day >= query.from; day = day.addDays(-1), ++done) {
        if (isCancelled()) {
            result.cancelled = true;
            return result;
        }
        const QString name = sysLogFileName(day);
        QString problem;
        const std::unique_ptr<QIODevice> file = compressedfile::openPlainOrGzip(logFilePath(logDir, name), &problem);
        if (!file) {
            if (!problem.isEmpty())
                result.unreadableFiles << name + QStringLiteral(": ") + problem;
        } else {
            // The day is read from its start, one line at a time; of its matching lines only the
            // newest that still fit are kept, and they count only once the whole day was read.
            const qsizetype room = maxHits - result.hits.size();
            std::deque<SystemLogHit> dayHits;
            bool dayOverflows = false;
            int dayUnreadable = 0;
            LineReader reader(*file);
            QByteArray raw;
            int sinceCheck = 0;
            while (reader.next(&raw)) {
                if (++sinceCheck == LinesBetweenCancelChecks) {
                    sinceCheck = 0;
                    if (isCancelled()) {
                        result.cancelled = true;
                        return result;
                    }
                }
                if (raw.isEmpty())
                    continue;
                bool valid = false;
                const QString line = sjis::decode(raw, &valid);
                SystemLogHit hit;
                // A last line without its line end was cut by a crash, wherever in its text.
                if (reader.lastLineCut() || !valid || !parseSystemLogLine(line, &hit)) {
                    ++dayUnreadable;
                    continue;
                }
                if (!matches(hit, query))
                    continue;
                dayHits.push_back(std::move(hit));
                if (qsizetype(dayHits.size()) > room) {
                    dayHits.pop_front();
                    dayOverflows = true;
                }
            }
            // A read that failed part way drops the whole day, hits and line counts alike, and
            // names the file in unreadableFiles instead.
            if (reader.failed()) {
                result.unreadableFiles << name + QStringLiteral(": ") + reader.problem();
            } else {
                ++result.daysRead;
                result.unreadableLines += dayUnreadable + reader.overlongLines();
                for (auto hit = dayHits.rbegin(); hit != dayHits.rend(); ++hit)
                    result.hits.append(std::move(*hit));
                if (dayOverflows) {
                    result.more = true;
                    if (progress)
                        progress(done + 1, days);
                    return result;
                }
            }
        }
        if (progress)
            progress(done + 1, days);
    }
    return result;
}

SystemLogSearch::SystemLogSearch(QObject *parent) : QObject(parent) {
    // One thread makes searches run strictly one after another: a new search waits until the
    // cancelled one before it returns.
    m_pool.setMaxThreadCount(1);
}

SystemLogSearch::~SystemLogSearch() {
    // Setting the flag first lets the worker stop at its next check, so waitForDone returns soon.
    // Until it returns, the worker still posts through this object.
    if (m_cancelled)
        *m_cancelled = true;
    m_pool.waitForDone();
}

void SystemLogSearch::start(const QString &logDir, const SystemLogQuery &query, int maxHits) {
    if (m_cancelled)
        *m_cancelled = true;
    m_cancelled = std::make_shared<std::atomic_bool>(false);
    // The job captures the generation and checks it again on the owner's thread. A queued report
    // of an earlier search is discarded when it arrives.
    const int generation = ++m_generation;
    m_running = true;
    // The job holds its own share of the flag, so the flag stays valid after m_cancelled is
    // replaced or reset.
    const std::shared_ptr<std::atomic_bool> cancelled = m_cancelled;
    // Reports are posted to this object; the destructor waits for the worker, so it is alive.
    m_pool.start([this, logDir, query, maxHits, cancelled, generation] {
        const auto progressed = [this, generation](int done, int all) {
            QMetaObject::invokeMethod(
                this,
                [this, generation, done, all] {
                    if (generation == m_generation)
                        emit progress(done, all);
                },
                Qt::QueuedConnection);
        };
        const SystemLogSearchResult result = searchSystemLog(logDir, query, maxHits, cancelled.get(), progressed);
        QMetaObject::invokeMethod(
            this,
            [this, generation, result] {
                if (generation != m_generation)
                    return;
                // Only a report of the newest search clears running and releases the flag. Older
                // reports returned above without touching the search that replaced them.
                m_running = false;
                m_cancelled.reset();
                emit finished(result);
            },
            Qt::QueuedConnection);
    });
}

void SystemLogSearch::cancel() {
    if (m_cancelled)
        *m_cancelled = true;
}
