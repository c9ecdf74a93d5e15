// Files far larger than the station writes, or damaged into one endless line, or a compressed
// day that expands without end: start-up and the readers stay within a bounded amount of memory,
// skip what is too long with a count, and stop a runaway expansion with a message. Each case runs
// in a child process and prints its peak memory above the child's start.

#include "support/childprocess.h"

#include "data/compressedfile.h"
#include "evaluation/logpaths.h"
#include "evaluation/systemlog.h"
#include "evaluation/systemlogsearch.h"
#include "support/stationrig.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>
#include <zlib.h>

using namespace stationrig;

namespace {

const QDate Today(2024, 1, 1); // the rig's clock
constexpr qint64 Megabyte = 1 << 20;
// What reading one day may cost above the station's own memory.
constexpr qint64 MostGrowth = 100 * Megabyte;

qint64 statusFigure(const char *name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression pattern(QLatin1String(name) + QStringLiteral(":\\s+(\\d+) kB"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() * 1024 : -1;
}

// The peak memory (VmHWM) the work adds above what the process holds when it begins; the peak
// is reset first (clear_refs 5), as a forked child starts with its parent's.
qint64 peakGrowth(const std::function<void()> &work) {
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (reset.open(QIODevice::WriteOnly))
        reset.write("5");
    reset.close();
    const qint64 before = statusFigure("VmRSS");
    work();
    return statusFigure("VmHWM") - before;
}

QString growthFailure(const char *what, qint64 growth) {
    std::printf("[ figures  ] %s: peak memory %.1f MB above the start\n", what, double(growth) / double(Megabyte));
    // The instrumented build keeps freed blocks in a quarantine (256 MB by default) and shadows
    // every byte: its peak measures the tool, so there the figure is printed, not held.
    const bool peakHolds = !qEnvironmentVariableIsSet("ZOT_SANITIZED");
    if (growth < 0 || (peakHolds && growth > MostGrowth))
        return QStringLiteral("%1 grew by %2 MB").arg(QLatin1String(what)).arg(growth / Megabyte);
    return {};
}

// A system log day of about `megabytes` MB: state-change lines every second, wrapping the clock.
bool writeSystemLogDay(const QString &path, int megabytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    for (int second = 0; second < 86400; ++second) {
        const QTime time = QTime(0, 0).addSecs(second);
        chunk += "(0200) 2024/01/01 " + time.toString(QStringLiteral("hh:mm:ss")).toLatin1() +
                 " ID001 Outlet1 TimeOut abcdefghijklmnopqrstuvwxyz0123456789\r\n";
    }
    const qint64 rounds = megabytes * Megabyte / chunk.size() + 1;
    for (qint64 i = 0; i < rounds; ++i)
        if (file.write(chunk) != chunk.size())
            return false;
    return true;
}

// A `.gz` that expands to `megabytes` MB of one endless line, made here rather than kept.
bool writeGzipBomb(const QString &path, int megabytes) {
    gzFile out = gzopen(QFile::encodeName(path).constData(), "wb9");
    if (!out)
        return false;
    const QByteArray block(int(Megabyte), 'A');
    bool ok = true;
    for (int i = 0; i < megabytes && ok; ++i)
        ok = gzwrite(out, block.constData(), unsigned(block.size())) == block.size();
    return gzclose(out) == Z_OK && ok;
}

TEST(LargeFiles, ASearchOverAHugeDayHoldsLittleAndFindsItsLines) {
    const QString failure = childprocess::run(
        [] {
            Rig rig;
            if (!writeSystemLogDay(rig.path(sysLogFileName(Today)), 200))
                return QStringLiteral("the day was not written");
            SystemLogSearchResult result;
            const qint64 growth = peakGrowth([&] {
                result = searchSystemLog(rig.dir.path(), {Today, Today, 200, 1, 1, QStringLiteral("timeout")}, 10000);
            });
            // Every line matches: the newest 10,000 are kept, the last line of the file first.
            if (result.hits.size() != 10000 || !result.more || result.unreadableLines != 0 ||
                result.hits.first().at.time() != QTime(23, 59, 59))
                return QStringLiteral("hits %1, unreadable %2").arg(result.hits.size()).arg(result.unreadableLines);
            return growthFailure("log search over a 200 MB day", growth);
        },
        280000);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

TEST(LargeFiles, StartUpOverAHugeSystemLogOfTodayListsItsEnd) {
    const QString failure = childprocess::run(
        [] {
            Rig rig;
            rig.writeRegistry({});
            if (!writeSystemLogDay(rig.path(sysLogFileName(Today)), 200))
                return QStringLiteral("the day was not written");
            const qint64 growth = peakGrowth([&] { rig.boot(); });
            const QStringList listed = rig.station->systemLog().lines();
            // The start line on top, then the file's last lines, newest first.
            if (listed.size() != SystemLog::MaxLines || !listed.value(1).contains(QStringLiteral("23:59:59")))
                return QStringLiteral("listed %1 lines, second: %2").arg(listed.size()).arg(listed.value(1));
            return growthFailure("start-up over a 200 MB system log of today", growth);
        },
        280000);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

TEST(LargeFiles, ACompressedDayThatExpandsWithoutEndIsStoppedAndNamed) {
    const QString failure = childprocess::run(
        [] {
            Rig rig;
            const QString day = sysLogFileName(Today.addDays(-1));
            const QString bomb = rig.path(day) + compressedfile::GzipSuffix;
            if (!writeGzipBomb(bomb, 320) || QFileInfo(bomb).size() > 2 * Megabyte)
                return QStringLiteral("the bomb was not made");
            SystemLogSearchResult result;
            const qint64 growth = peakGrowth([&] {
                result = searchSystemLog(rig.dir.path(), {Today.addDays(-1), Today, -1, 0, 0, QString()}, 10000);
            });
            const QString tooMuch = growthFailure("log search over a gzip bomb of 320 MB", growth);
            const QString named = result.unreadableFiles.join('\n');
            if (!named.contains(day) || !named.contains(QStringLiteral("256 MB")))
                return QStringLiteral("not named as too large: [%1], unreadable lines %2")
                    .arg(named)
                    .arg(result.unreadableLines);
            return tooMuch;
        },
        280000);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

TEST(LargeFiles, AnEndlessLineInTheIncidentFileIsSkippedAndMonitoringStarts) {
    const QString failure = childprocess::run(
        [] {
            Rig rig;
            QFile incident(rig.path(QStringLiteral("zotowl.inc")));
            if (!incident.open(QIODevice::WriteOnly) ||
                !incident.write("ACK," + QByteArray(20 * Megabyte, 'x') + "\r\n"))
                return QStringLiteral("the incident file was not written");
            incident.close();
            const qint64 growth = peakGrowth([&] { rig.bootMonitoring({}); });
            const QString shown = rig.notices.join('\n');
            if (!rig.station->monitoring())
                return QStringLiteral("not monitoring");
            if (!shown.contains(QStringLiteral("zotowl.inc")) ||
                !shown.contains(QStringLiteral("1 行は 65536 バイトを超える")))
                return QStringLiteral("the skipped line is not told: ") + shown;
            return growthFailure("start-up with a 20 MB line in the incident file", growth);
        },
        20000);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

} // namespace
