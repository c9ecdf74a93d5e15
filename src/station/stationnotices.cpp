/*
 * Tells the station's own problems in three places at once: stderr, the system log, and a bounded
 * list of kept notices that is announced by a signal. report writes each line to the system log
 * and then passes the joined text to tell. tell prints the text to stderr and keeps it.
 * reportLogOutage first appends a formatted line to a dated fallback file, then reports as usual.
 */
#include "station/stationnotices.h"

#include "data/sjiscodec.h"
#include "evaluation/logpaths.h"
#include "evaluation/systemlog.h"
#include "platform/clock.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// A system-log line is one line: the breaks of a notice become spaces there.
QString oneLine(const QString &text) {
    // The copy leaves the caller's text as it is; for example "a\nb\n" becomes "a b".
    return QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
}

void printOnStderr(const QString &text) {
    // Each line gets its own prefix, so the lines of a multi-line notice stay marked on stderr.
    for (const QString &line : text.split(QLatin1Char('\n')))
        std::fprintf(stderr, "zotowl: %s\n", qPrintable(line));
    std::fflush(stderr);
}

} // namespace

StationNotices::StationNotices(const Clock &clock, SystemLog &systemLog, const QString &fallbackFolder,
                               QObject *parent)
    : QObject(parent), m_clock(clock), m_systemLog(systemLog), m_fallbackFolder(fallbackFolder) {}

// For example, lines {"a","b"} give two system-log lines with the code, two prefixed stderr lines
// and one notice "a\nb".
void StationNotices::report(int code, const QStringList &lines) {
    for (const QString &line : lines)
        m_systemLog.SysLoging(code, oneLine(line));
    tell(lines.join(QLatin1Char('\n')));
}

void StationNotices::tell(const QString &text) {
    printOnStderr(text);
    add(text);
}

void StationNotices::reportLogOutage(int code, const QString &text) {
    // The fallback line is written before report hands the text to the system log, whose folder is
    // the one failing. It uses the system log's own line format and the current time.
    appendToFallback(SystemLog::formatLine(code, oneLine(text), m_clock.now()));
    report(code, {text});
}

QString StationNotices::fallbackFilePath() const {
    return logFilePath(m_fallbackFolder, QStringLiteral("fallback-") + sysLogFileName(m_clock.now().date()));
}

void StationNotices::add(const QString &text) {
    m_kept.append(StationNotice{m_clock.now(), text});
    // When the 101st notice arrives, the oldest one goes; the signal then carries the newest
    // notice.
    if (m_kept.size() > MaxKept)
        m_kept.removeFirst();
    emit noticeAdded(m_kept.constLast());
}

void StationNotices::appendToFallback(const QString &line) {
    const QString path = fallbackFilePath();
    QFile file(path);
    // The conditions stop at the first failure. The line is encoded with sjis::encode and ends in
    // CRLF. A failure only reaches stderr and becomes no notice.
    if (!QDir().mkpath(m_fallbackFolder) || !file.open(QIODevice::WriteOnly | QIODevice::Append) ||
        file.write(sjis::encode(line + QStringLiteral("\r\n"))) < 0) {
        printOnStderr(QStringLiteral("%1 にも書き込めません (%2)").arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}
