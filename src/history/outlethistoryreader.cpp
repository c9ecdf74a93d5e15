/*
 * Reads one outlet's CSV log back over a period into time-ordered samples, with counts of what was
 * skipped. csvLogDayPaths builds one path per day. read opens each file plainly or as gzip and
 * passes its lines through Shift-JIS decoding and parseLine. A day's samples and counts are kept
 * only when its file was read to the end. parseLine turns local date and time into epoch seconds
 * through a per-thread midnight cache.
 */
#include "history/outlethistoryreader.h"

#include "data/compressedfile.h"
#include "data/linereader.h"
#include "data/sjiscodec.h"
#include "evaluation/logpaths.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {

// The fields used go up to index 12, the temperature. A line with fewer than 14 comma fields is
// counted among cutLines.
constexpr int FieldCount = 14;

// Decimal digits of text[pos, pos + count) as a number, or -1 when any is no digit.
int digitsAt(QStringView text, qsizetype pos, int count) {
    if (pos + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[pos + i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// The field is trimmed first, so " 1" reads as 1. An empty or non-numeric field reads as 9; any
// other number passes as it is.
int digitOr9(QStringView field) {
    bool ok = false;
    const int value = field.trimmed().toInt(&ok);
    return ok ? value : 9;
}

// Midnights of the dates met so far: the lines of one file share their date, and turning a local
// date into epoch seconds asks the time-zone rules.
class MidnightCache {
public:
    // Converting only when the date changes means a file's lines, which share one date, ask the
    // time-zone rules once per file.
    qint64 secondsAt(const QDate &date) {
        if (date != m_date) {
            m_date = date;
            m_midnight = QDateTime(date, QTime(0, 0)).toSecsSinceEpoch();
        }
        return m_midnight;
    }

private:
    QDate m_date;
    qint64 m_midnight = 0;
};

// Each thread has its own cache, since readers may run on several threads at once and the cache is
// written on every date change.
thread_local MidnightCache midnights;

} // namespace

QStringList csvLogDayPaths(const QString &logDir, int row, int outlet, const QDate &first, const QDate &last) {
    QStringList paths;
    if (!first.isValid() || !last.isValid() || last < first)
        return paths;
    paths.reserve(int(first.daysTo(last)) + 1);
    // The name of the first day, its date digits rewritten for each day after: formatting a date
    // through the locale for each of a site's million names costs more than the rest together.
    QString path = logFilePath(logDir, csvLogFileName(row, outlet, first));
    // This is the index of the yy digits: the last 10 characters are "yyMMdd.csv".
    const qsizetype digits = path.size() - 10; // "yyMMdd.csv"
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        const int values[3] = {day.year() % 100, day.month(), day.day()};
        for (int i = 0; i < 3; ++i) {
            // Each value is written as two digits: month 3 becomes "03", day 17 stays "17", and
            // the year is taken modulo 100.
            path[digits + 2 * i] = QLatin1Char(char('0' + values[i] / 10));
            path[digits + 2 * i + 1] = QLatin1Char(char('0' + values[i] % 10));
        }
        paths.append(path);
    }
    return paths;
}

OutletHistoryReader::OutletHistoryReader(QString logDir, int row, int outlet, QDateTime from, QDateTime to)
    : m_logDir(std::move(logDir)), m_row(row), m_outlet(outlet), m_from(std::move(from)), m_to(std::move(to)) {}

QStringList OutletHistoryReader::dayFilePaths() const {
    return csvLogDayPaths(m_logDir, m_row, m_outlet, m_from.date(), m_to.date());
}

bool OutletHistoryReader::parseLine(const QString &line, HistorySample &sample) {
    const QList<QStringView> fields = QStringView(line).split(QLatin1Char(','));
    if (fields.size() < FieldCount)
        return false;
    const QStringView date = fields[0];
    const QStringView time = fields[1];
    if (date.size() != 10 || date[4] != QLatin1Char('/') || date[7] != QLatin1Char('/') || time.size() != 8 ||
        time[2] != QLatin1Char(':') || time[5] != QLatin1Char(':'))
        return false;
    // digitsAt returns -1 for a non-digit, which makes the QDate invalid. One test therefore
    // covers both bad characters and impossible dates such as month 13.
    const QDate day(digitsAt(date, 0, 4), digitsAt(date, 5, 2), digitsAt(date, 8, 2));
    const int h = digitsAt(time, 0, 2), m = digitsAt(time, 3, 2), s = digitsAt(time, 6, 2);
    if (!day.isValid() || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59)
        return false;
    // The clock time is added to the day's midnight as plain seconds; 10:30:05 adds 37805.
    sample.time = midnights.secondsAt(day) + h * 3600 + m * 60 + s;
    sample.kind = digitOr9(fields[4]);
    sample.ping = digitOr9(fields[6]);
    sample.temperatureState = digitOr9(fields[7]);
    const int power = digitOr9(fields[8]);
    sample.power = (power == 0 || power == 1) ? power : 9;
    sample.pingVerdict = digitOr9(fields[10]);
    bool ok = false;
    const double temperature = fields[12].trimmed().toDouble(&ok);
    // A blank or non-numeric temperature field leaves the sample without a temperature rather than
    // 0.
    sample.temperature = ok ? std::optional<double>(temperature) : std::nullopt;
    sample.line = line;
    return true;
}

OutletHistory OutletHistoryReader::read(const std::atomic_bool *cancel, const Progress &progress) const {
    OutletHistory history;
    const QStringList paths = dayFilePaths();
    const qint64 from = m_from.toSecsSinceEpoch();
    const qint64 to = m_to.toSecsSinceEpoch();
    const int total = int(paths.size());
    for (int d = 0; d < total; ++d) {
        // A cancelled read still falls through to the sort below, so the days already read are
        // returned in time order.
        if (cancel && cancel->load()) {
            history.cancelled = true;
            break;
        }
        QString problem;
        const std::unique_ptr<QIODevice> file = compressedfile::openPlainOrGzip(paths[d], &problem);
        if (!file) {
            // An empty problem means there is no file under either name. The day's date is
            // recovered from its index, because the paths start on the period's first day and run
            // one day apart.
            if (problem.isEmpty())
                history.missingDays.append(m_from.date().addDays(d));
            else
                history.problems.append(QFileInfo(paths[d]).fileName() + QStringLiteral(": ") + problem);
        } else {
            // A day counts only once it was read whole, as a compressed day cut short adds nothing.
            OutletHistory day;
            LineReader reader(*file);
            QByteArray raw;
            while (reader.next(&raw)) {
                if (raw.isEmpty())
                    continue;
                if (reader.lastLineCut()) {
                    // A crash cut the last line before its line end.
                    ++day.cutLines;
                    continue;
                }
                bool valid = true;
                const QString line = sjis::decode(raw, &valid);
                if (!valid) {
                    ++day.invalidTextLines;
                    continue;
                }
                HistorySample sample;
                if (!parseLine(line, sample)) {
                    ++day.cutLines;
                    continue;
                }
                // Both bounds are inclusive. Lines of the first and last day whose times fall
                // outside the period are counted, not kept.
                if (sample.time < from || sample.time > to) {
                    ++day.outOfPeriodLines;
                    continue;
                }
                day.samples.append(std::move(sample));
            }
            if (reader.failed()) {
                history.problems.append(QFileInfo(paths[d]).fileName() + QStringLiteral(": ") + reader.problem());
            } else {
                history.samples.append(std::move(day.samples));
                history.cutLines += day.cutLines;
                history.invalidTextLines += day.invalidTextLines;
                history.outOfPeriodLines += day.outOfPeriodLines;
                // Overlong lines are counted by the reader itself, not in the loop above.
                history.overlongLines += reader.overlongLines();
            }
        }
        if (progress)
            progress(d + 1, total);
    }
    // A clock set back while logging leaves a file out of order; the stretches of state need time order.
    const auto earlier = [](const HistorySample &a, const HistorySample &b) { return a.time < b.time; };
    // The check skips sorting when the days were already in order. The stable sort keeps lines of
    // the same second in the order they were written.
    if (!std::is_sorted(history.samples.cbegin(), history.samples.cend(), earlier))
        std::stable_sort(history.samples.begin(), history.samples.end(), earlier);
    return history;
}
