// Log retention over real files: old days go (or are compressed), today and the kept days never,
// a file that cannot be handled is reported while the rest go on.

#include "evaluation/logretention.h"

#include "data/compressedfile.h"
#include "data/settings.h"
#include "evaluation/logfiles.h"
#include "evaluation/logpaths.h"
#include "evaluation/systemlog.h"
#include "platform/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The fixed current day every case counts back from; the rig's clock is set to it, so the cut-offs
// line up with the dates in the planted file names.
const QDate Today(2026, 12, 13);

// Reports success only when the file opened and every byte was written, so a short write fails the
// caller's check rather than passing with a truncated file.
bool writeBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Each planted file holds one line naming itself, so no two files share content and a compressed
// file can be checked to give back exactly its own line.
QByteArray lineFor(const QString &name) {
    return "2026/12/01,10:00:00," + name.toLatin1() + ",1,1\r\n";
}

// Members are built in declaration order, and each takes references to earlier ones: the log files
// take the clock, the system log takes the log files, and the retention takes the system log.
// Reordering them would hand out references to unbuilt objects. The clock stands five seconds
// after midnight of Today.
struct RetentionRig {
    QTemporaryDir dir;
    Settings settings;
    ManualClock clock{1000, QDateTime(Today, QTime(0, 0, 5))};
    LogFiles logFiles{clock};
    SystemLog systemLog{settings, clock, logFiles};
    LogRetention retention{settings, clock, systemLog};

    // Pointing the log folder at the temporary directory keeps every pass to the files the test
    // planted. Mode and kept-day count are the settings a pass is tested against.
    RetentionRig(RetentionMode mode, int days) {
        settings.logDir = dir.path();
        settings.retentionMode = int(mode);
        settings.retentionDays = days;
    }

    QString path(const QString &name) const { return dir.filePath(name); }
    // Uses EXPECT rather than ASSERT because a fatal assertion cannot leave a function that
    // returns a value. Returning the name lets a test plant and remember a file in one statement.
    QString plant(const QString &name) {
        EXPECT_TRUE(writeBytes(path(name), lineFor(name)));
        return name;
    }
    // Runs one pass and waits for its lines; false when no pass started.
    bool runPass() {
        bool ended = false;
        // Connected before run() so that a pass ending early still sets the flag. The flag lives
        // on this stack frame, so the connection is dropped before returning; otherwise a later
        // pass would write through a dangling reference.
        const QMetaObject::Connection c =
            QObject::connect(&retention, &LogRetention::finished, [&ended] { ended = true; });
        // run() returns false when it starts nothing, as when everything is kept or nothing new
        // has become old; there is then no finished signal to wait for.
        const bool started = retention.run();
        if (started) {
            EXPECT_TRUE(QTest::qWaitFor([&ended] { return ended; }, 60000));
        }
        QObject::disconnect(c);
        return started;
    }
    QStringList linesWithCode(int code) const {
        // Builds the prefix that system log lines start with, the code zero-padded to four digits
        // in parentheses: code 7 gives "(0007)".
        const QString prefix = QStringLiteral("(%1)").arg(code, 4, 10, QLatin1Char('0'));
        QStringList found;
        for (const QString &line : systemLog.lines())
            if (line.startsWith(prefix))
                found << line;
        return found;
    }
};

// Where a planted file should end up after a pass: untouched, removed with no compressed copy, or
// replaced by its compressed copy.
enum class After { Kept, Gone, Compressed };

// One planted file with its expected fate under each of the two modes that act on files.
struct FileCase {
    QString name;
    After afterDelete;
    After afterCompress;
};

// Three days kept: today (day 0) and days 1 to 3 stay, day 4 and older go.
std::vector<FileCase> filesAroundTheCut() {
    // With three kept days, day 4 is the newest day a pass may handle. Oldest lies LookBackDays
    // before day 3, and the file one day older than it is expected to stay, which marks the far
    // edge of the look-back.
    const QDate day4 = Today.addDays(-4);
    const QDate oldest = Today.addDays(-3 - LogRetention::LookBackDays);
    // The list holds both kinds of station log at the kept edge, inside the handled range and
    // beyond it, plus names that only resemble log names. Those near-misses must survive even
    // though their dates fall inside the range.
    return {
        {sysLogFileName(Today), After::Kept, After::Kept},
        {csvLogFileName(1, 1, Today), After::Kept, After::Kept},
        {csvLogFileName(999, 8, Today.addDays(-1)), After::Kept, After::Kept},
        {sysLogFileName(Today.addDays(-3)), After::Kept, After::Kept},
        {csvLogFileName(5, 2, Today.addDays(-3)), After::Kept, After::Kept},
        {sysLogFileName(day4), After::Gone, After::Compressed},
        {csvLogFileName(1, 1, day4), After::Gone, After::Compressed},
        {csvLogFileName(999, 8, Today.addDays(-30)), After::Gone, After::Compressed},
        {csvLogFileName(123, 4, oldest), After::Gone, After::Compressed},
        // Beyond the look-back: left for the user.
        {csvLogFileName(123, 4, oldest.addDays(-1)), After::Kept, After::Kept},
        // Not a log file of the station, even if it looks close to one.
        {QStringLiteral("notes.txt"), After::Kept, After::Kept},
        {csvLogFileName(1, 1, day4) + QStringLiteral(".bak"), After::Kept, After::Kept},
        {QStringLiteral("d00109") + day4.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".csv"), After::Kept,
         After::Kept},
    };
}

// For Compressed, reading the file back through the plain-or-gzip reader and comparing it with
// what was planted proves that compression kept every byte. An ASSERT here ends only this helper,
// not the calling test.
void expectState(const RetentionRig &rig, const QString &name, After expected, const QByteArray &original) {
    const QString plain = rig.path(name);
    const QString gzip = plain + compressedfile::GzipSuffix;
    switch (expected) {
    case After::Kept:
        EXPECT_TRUE(QFileInfo::exists(plain)) << name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(gzip)) << name.toStdString();
        break;
    case After::Gone:
        EXPECT_FALSE(QFileInfo::exists(plain)) << name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(gzip)) << name.toStdString();
        break;
    case After::Compressed: {
        EXPECT_FALSE(QFileInfo::exists(plain)) << name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(gzip)) << name.toStdString();
        QString problem;
        const std::optional<QByteArray> back = compressedfile::readPlainOrGzip(plain, &problem);
        ASSERT_TRUE(back.has_value()) << name.toStdString() << ": " << problem.toStdString();
        EXPECT_EQ(*back, original) << name.toStdString();
        break;
    }
    }
}

TEST(LogRetention, OldDaysGoOrAreCompressedAndTodayAndTheKeptDaysStay) {
    // Both acting modes run on the same file set, each with a fresh rig and temporary folder, so
    // one mode's results cannot reach the other.
    for (const RetentionMode mode : {RetentionMode::Delete, RetentionMode::Compress}) {
        SCOPED_TRACE(int(mode));
        RetentionRig rig(mode, 3);
        const std::vector<FileCase> cases = filesAroundTheCut();
        for (const FileCase &c : cases)
            rig.plant(c.name);
        ASSERT_TRUE(rig.runPass());
        int handled = 0;
        for (const FileCase &c : cases) {
            const After expected = mode == RetentionMode::Delete ? c.afterDelete : c.afterCompress;
            expectState(rig, c.name, expected, lineFor(c.name));
            // Counts every file the mode is expected to remove or compress, which is the number
            // the summary line must report; the bool adds as 0 or 1.
            handled += expected != After::Kept;
        }
        // Exactly one summary line per pass, whatever the number of files handled.
        const QStringList done = rig.linesWithCode(LogRetention::DoneCode);
        ASSERT_EQ(done.size(), 1);
        // The summary must carry that count followed by the mode's own wording, so a delete pass
        // reporting in compress wording fails.
        const QString count = QString::number(handled) + (mode == RetentionMode::Delete ? QStringLiteral(" ファイルを削除")
                                                                                       : QStringLiteral(" ファイルを圧縮"));
        EXPECT_TRUE(done.first().contains(count)) << done.first().toStdString();
        // No file in this set should fail, so no failure line may appear.
        EXPECT_TRUE(rig.linesWithCode(LogRetention::FailedCode).isEmpty());
    }
}

TEST(LogRetention, KeepEverythingTouchesNothingAndWritesNothing) {
    // With only one kept day, almost every planted file would be old. Keep-all must still refuse
    // to start a pass, leave every file in place and log not even a summary line.
    RetentionRig rig(RetentionMode::KeepAll, 1);
    const std::vector<FileCase> cases = filesAroundTheCut();
    for (const FileCase &c : cases)
        rig.plant(c.name);
    EXPECT_FALSE(rig.runPass());
    for (const FileCase &c : cases)
        expectState(rig, c.name, After::Kept, lineFor(c.name));
    EXPECT_TRUE(rig.systemLog.lines().isEmpty());
}

TEST(LogRetention, DeleteAlsoRemovesCompressedDaysAndCompressLeavesThemAsTheyAre) {
    for (const RetentionMode mode : {RetentionMode::Delete, RetentionMode::Compress}) {
        SCOPED_TRACE(int(mode));
        RetentionRig rig(mode, 3);
        // A day-20 compressed file whose content is not gzip at all. Delete must still remove it;
        // compress must neither read it nor wrap it again under a doubled suffix.
        const QString name = csvLogFileName(7, 3, Today.addDays(-20));
        const QString gzipName = name + compressedfile::GzipSuffix;
        const QByteArray notGzip = "left as it is";
        ASSERT_TRUE(writeBytes(rig.path(gzipName), notGzip));
        ASSERT_TRUE(rig.runPass());
        if (mode == RetentionMode::Delete) {
            EXPECT_FALSE(QFileInfo::exists(rig.path(gzipName)));
        } else {
            QFile file(rig.path(gzipName));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), notGzip);
            EXPECT_FALSE(QFileInfo::exists(rig.path(gzipName + compressedfile::GzipSuffix)));
        }
    }
}

TEST(LogRetention, AFileThatCannotBeHandledIsReportedAndTheRestGoOn) {
    for (const RetentionMode mode : {RetentionMode::Delete, RetentionMode::Compress}) {
        SCOPED_TRACE(int(mode));
        RetentionRig rig(mode, 3);
        // A folder standing where a log file's name is cannot be deleted nor compressed.
        const QString blocked = csvLogFileName(2, 1, Today.addDays(-10));
        // The "inside" child makes the folder non-empty. The blocked day sits between two planted
        // neighbours: one a day older, one on the same day for another outlet.
        ASSERT_TRUE(QDir(rig.dir.path()).mkpath(blocked + QStringLiteral("/inside")));
        const QString before = rig.plant(csvLogFileName(2, 1, Today.addDays(-11)));
        const QString after = rig.plant(csvLogFileName(2, 2, Today.addDays(-10)));
        ASSERT_TRUE(rig.runPass());

        EXPECT_TRUE(QFileInfo(rig.path(blocked)).isDir());
        // In compress mode the plain file is also gone, replaced by its compressed copy, so
        // checking only the plain path covers both modes.
        EXPECT_FALSE(QFileInfo::exists(rig.path(before)));
        EXPECT_FALSE(QFileInfo::exists(rig.path(after)));
        const QStringList failed = rig.linesWithCode(LogRetention::FailedCode);
        ASSERT_EQ(failed.size(), 1);
        // The single failure line names the blocked path, and the summary still reports it as one
        // file that could not be handled.
        EXPECT_TRUE(failed.first().contains(blocked)) << failed.first().toStdString();
        const QStringList done = rig.linesWithCode(LogRetention::DoneCode);
        ASSERT_EQ(done.size(), 1);
        EXPECT_TRUE(done.first().contains(QStringLiteral("1 ファイルは処理できませんでした"))) << done.first().toStdString();
        // The failed day is looked at again by the next pass.
        EXPECT_EQ(rig.retention.handledThrough(), Today.addDays(-11));
    }
}

TEST(LogRetention, ADailyPassLooksOnlyAtTheDayThatJustBecameOld) {
    // Walks the daily rhythm: a first pass over an empty folder, a second pass on the same day, a
    // pass after midnight, then a change of mode.
    RetentionRig rig(RetentionMode::Delete, 3);
    // The first pass starts even with an empty folder and records Today minus 4 as handled; later
    // passes count on from handledThrough.
    ASSERT_TRUE(rig.runPass());
    EXPECT_TRUE(rig.systemLog.lines().isEmpty()); // nothing was there: nothing to say
    EXPECT_EQ(rig.retention.handledThrough(), Today.addDays(-4));

    // The same day again: nothing new is old enough.
    const QString handledDay = rig.plant(csvLogFileName(1, 1, Today.addDays(-5)));
    // Day 5 is already behind the handled day, so nothing new is old enough and run() declines;
    // the day-5 file is left as it is.
    EXPECT_FALSE(rig.runPass());

    // The next day: day 4 is now the day that was day 3.
    const QString nowOld = rig.plant(csvLogFileName(1, 1, Today.addDays(-3)));
    const QString stillKept = rig.plant(csvLogFileName(1, 1, Today.addDays(-2)));
    // One second past the next midnight, the file planted at Today minus 3 is on the newest old
    // day, while Today minus 2 is still within the three kept days.
    rig.clock.setNow(QDateTime(Today.addDays(1), QTime(0, 0, 1)));
    ASSERT_TRUE(rig.runPass());
    EXPECT_FALSE(QFileInfo::exists(rig.path(nowOld)));
    EXPECT_TRUE(QFileInfo::exists(rig.path(stillKept)));
    EXPECT_TRUE(QFileInfo::exists(rig.path(handledDay))); // not listed again
    EXPECT_EQ(rig.retention.handledThrough(), Today.addDays(-3));

    // Another mode starts over from the whole look-back.
    rig.settings.retentionMode = int(RetentionMode::Compress);
    ASSERT_TRUE(rig.runPass());
    EXPECT_TRUE(QFileInfo::exists(rig.path(handledDay) + compressedfile::GzipSuffix));
}

TEST(LogRetention, FewerKeptDaysReachTheDaysBetween) {
    // The first pass with ten kept days records Today minus 11 as handled. Lowering to two kept
    // days moves the cut to Today minus 3, and the next pass must cover every day in between,
    // reaching the file at Today minus 5.
    RetentionRig rig(RetentionMode::Delete, 10);
    ASSERT_TRUE(rig.runPass());
    const QString day5 = rig.plant(csvLogFileName(3, 3, Today.addDays(-5)));
    rig.settings.retentionDays = 2;
    ASSERT_TRUE(rig.runPass());
    EXPECT_FALSE(QFileInfo::exists(rig.path(day5)));
}

// A short range tries every name, a long one reads the folder: both find the same files.
TEST(LogRetention, ByNamesAndByListingHandleTheSameFiles) {
    const QDate day = Today.addDays(-50);
    const QString dayText = day.toString(QStringLiteral("yyMMdd"));
    struct Case {
        QString name;
        bool inRange;
    };
    // The four in-range files include an existing compressed file, so delete counts 4 removals
    // while compress counts 3, because it leaves that file alone. The other files are a day too
    // new or only resemble station log names.
    const std::vector<Case> files{
        {sysLogFileName(day), true},
        {csvLogFileName(1, 1, day), true},
        {csvLogFileName(999, 8, day), true},
        {csvLogFileName(40, 3, day) + compressedfile::GzipSuffix, true},
        {sysLogFileName(day.addDays(1)), false},
        {csvLogFileName(1, 1, day.addDays(1)), false},
        {QStringLiteral("d00009") + dayText + QStringLiteral(".csv"), false}, // outlet 9
        {QStringLiteral("d00000") + dayText + QStringLiteral(".csv"), false}, // row 0
        {QStringLiteral("syslog") + dayText + QStringLiteral(".log.bak"), false},
        {QStringLiteral("xsyslog") + dayText + QStringLiteral(".log"), false},
        // Another program's files of a station log's length and shape, with a day in range.
        {QStringLiteral("backup") + dayText + QStringLiteral(".log"), false},
        {QStringLiteral("syslog") + dayText + QStringLiteral(".txt"), false},
        {QStringLiteral("e00101") + dayText + QStringLiteral(".csv"), false},
        {QStringLiteral("d00101") + dayText + QStringLiteral(".txt"), false},
    };
    struct Range {
        const char *what;
        QDate first;
    };
    // The first range covers one day, the second starts 100 days earlier; both must reach exactly
    // the same files.
    for (const Range &range : {Range{"by names", day}, Range{"by listing", day.addDays(-100)}}) {
        for (const RetentionMode mode : {RetentionMode::Delete, RetentionMode::Compress}) {
            SCOPED_TRACE(std::string(range.what) + (mode == RetentionMode::Delete ? " delete" : " compress"));
            // Each range and mode gets its own folder, since every sweep changes the files in it.
            QTemporaryDir dir;
            for (const Case &c : files)
                ASSERT_TRUE(writeBytes(dir.filePath(c.name), lineFor(c.name)));
            // The sweep is called directly and returns its counts, without a rig, clock or system
            // log.
            const LogRetentionOutcome outcome = sweepLogDays(dir.path(), mode, range.first, day);
            EXPECT_EQ(outcome.failed, 0);
            for (const Case &c : files) {
                const bool gzipName = c.name.endsWith(compressedfile::GzipSuffix);
                const bool plainLeft = QFileInfo::exists(dir.filePath(c.name));
                const bool gzipMade = !gzipName && QFileInfo::exists(dir.filePath(c.name) + compressedfile::GzipSuffix);
                // Out-of-range files, and an existing compressed file under compress, must stay
                // with no new compressed copy. gzipMade is checked only for names that are not
                // already compressed.
                if (!c.inRange || (mode == RetentionMode::Compress && gzipName)) {
                    EXPECT_TRUE(plainLeft && !gzipMade) << c.name.toStdString();
                } else if (mode == RetentionMode::Delete) {
                    EXPECT_FALSE(plainLeft || gzipMade) << c.name.toStdString();
                } else {
                    EXPECT_TRUE(!plainLeft && gzipMade) << c.name.toStdString();
                }
            }
            EXPECT_EQ(mode == RetentionMode::Delete ? outcome.removed : outcome.compressed,
                      mode == RetentionMode::Delete ? 4 : 3);
        }
    }
}

TEST(LogRetention, ARunAskedForDuringAPassFollowsItWithTheNewSettings) {
    // Thirty kept days leave day 10 alone; only a pass using the five kept days set later can
    // remove it.
    RetentionRig rig(RetentionMode::Delete, 30);
    const QString day10 = rig.plant(csvLogFileName(4, 4, Today.addDays(-10)));
    int passes = 0;
    QObject::connect(&rig.retention, &LogRetention::finished, [&passes] { ++passes; });
    ASSERT_TRUE(rig.retention.run());
    // The pass cannot end before the event loop turns: this asks while it runs.
    rig.settings.retentionDays = 5;
    // A second run() during the pass starts nothing at once and returns false. The wait below
    // shows it was kept as a follow-up pass that reads the lowered kept-day count.
    EXPECT_FALSE(rig.retention.run());
    // Two finished signals and no pass still running mean the follow-up has run to its end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return passes == 2 && !rig.retention.running(); }, 60000));
    EXPECT_FALSE(QFileInfo::exists(rig.path(day10)));
}

TEST(LogRetention, SweepStopsBetweenDaysWhenCancelled) {
    // The range spans from Today minus 10 to days later, so the two lengths exercise the two ways
    // of finding files that the trailing comment names.
    for (const int days : {3, 30}) { // by names, by listing
        SCOPED_TRACE(days);
        QTemporaryDir dir;
        const QString name = csvLogFileName(1, 1, Today.addDays(-10));
        ASSERT_TRUE(writeBytes(dir.filePath(name), "x"));
        // The flag is set before the sweep begins, so it must stop before the first day. The file
        // stays, and lastDay falls before the range start, so no day is marked handled.
        const std::atomic_bool cancelled{true};
        const LogRetentionOutcome outcome = sweepLogDays(dir.path(), RetentionMode::Delete, Today.addDays(-10),
                                                         Today.addDays(-10 + days), &cancelled);
        EXPECT_TRUE(outcome.cancelled);
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(name)));
        EXPECT_LT(outcome.lastDay, Today.addDays(-10)); // no day counts as handled
    }
}

} // namespace
