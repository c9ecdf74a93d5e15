/*
 * Checks the log writers against real files in a temporary folder. It covers file names built from
 * a folder, a date and, for CSV logs, a row and an outlet; the system log's line format, file
 * permissions, on-screen list and backlog while the folder is missing; and the CSV log's fields
 * and its per-outlet, per-day files. Each rig drives its writers through a ManualClock set to
 * Noon, so file names carry 100527 unless a test moves the clock. The writers in a rig share one
 * LogFiles, which holds lines it could not write until retryBacklog is called.
 */
#include "evaluation/csvlog.h"
#include "evaluation/logpaths.h"
#include "evaluation/logfiles.h"
#include "evaluation/systemlog.h"

#include "data/devicetables.h"
#include "data/settings.h"
#include "data/sjiscodec.h"
#include "platform/clock.h"

#include "evaluationfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace evaltest;

namespace {

const QDateTime Noon(QDate(2010, 5, 27), QTime(12, 34, 56));

// A trailing separator on the folder is not doubled, and an empty folder yields the bare name,
// resolved against the current directory. CSV names are "d", a three-digit row, a two-digit outlet
// and yyMMdd: row 123, outlet 8, 2024-12-31 gives d123, 08, 241231.
TEST(LogPaths, FolderJoinedWithTheFileName) {
    EXPECT_EQ(logFilePath("/var/log/zot", "a.log"), "/var/log/zot/a.log");
    EXPECT_EQ(logFilePath("/var/log/zot/", "a.log"), "/var/log/zot/a.log");
    EXPECT_EQ(logFilePath("", "a.log"), "a.log");
    EXPECT_EQ(sysLogFileName(QDate(2010, 5, 27)), "syslog100527.log");
    EXPECT_EQ(csvLogFileName(1, 1, QDate(2010, 5, 27)), "d00101100527.csv");
    EXPECT_EQ(csvLogFileName(123, 8, QDate(2024, 12, 31)), "d12308241231.csv");
}

// Under Noon, today's system log file is syslog100527.log; the constructor points the log folder
// at the temporary directory.
struct SystemLogRig {
    QTemporaryDir dir;
    Settings settings;
    ManualClock clock{1000, Noon};
    LogFiles logFiles{clock};
    SystemLog log{settings, clock, logFiles};
    SystemLogRig() { settings.logDir = dir.path(); }
    QString file() const { return dir.filePath("syslog100527.log"); }
};

TEST(SystemLog, LineFormat) {
    // The code is zero-padded to four digits in parentheses, followed by date and time with
    // slashes and colons, then the text as given.
    EXPECT_EQ(SystemLog::formatLine(200, "ID007 Outlet3 TimeOut", Noon),
              "(0200) 2010/05/27 12:34:56 ID007 Outlet3 TimeOut");
    EXPECT_EQ(SystemLog::formatLine(1, "アプリの起動", Noon), "(0001) 2010/05/27 12:34:56 アプリの起動");
}

// A log file tells the site's devices and receivers: it is made readable by the owner and the
// owner's group only, or less when the umask says so.
TEST(SystemLog, TheFileIsNotReadableByEveryone) {
    // The expected values follow from a file mode of 0640 narrowed by the umask: 0640 with 022 or
    // 002 stays 0640, and with 077 becomes 0600.
    const struct {
        mode_t umask;
        QFile::Permissions expected;
    } cases[] = {
        {022, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup},
        {002, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup},
        {077, QFile::ReadOwner | QFile::WriteOwner},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.umask);
        // The umask is set before the rig so the file made by the first saved line is created
        // under it. It is put back at once, before any assertion can end the test.
        const mode_t before = ::umask(c.umask);
        SystemLogRig rig;
        rig.settings.sysLogSave = true;
        rig.log.SysLoging(10, QStringLiteral("監視開始"));
        ::umask(before);
        // Masking to the nine owner, group and other bits drops the extra user flags that
        // QFile::permissions also reports for the current user.
        const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                       QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                                       QFile::ExeOther;
        ASSERT_TRUE(QFile::exists(rig.file()));
        EXPECT_EQ(QFile::permissions(rig.file()) & all, c.expected);
    }
}

TEST(SystemLog, ListKeepsTheNewestHundredAndTheFileKeepsEveryLine) {
    SystemLogRig rig;
    rig.settings.sysLogSave = true;
    // The 101st line pushes the first out of the list, which holds the newest 100 lines newest
    // first, while the file keeps all 101 lines oldest first.
    for (int i = 1; i <= 101; ++i)
        rig.log.SysLoging(10, QStringLiteral("監視開始 %1").arg(i));
    const QStringList lines = rig.log.lines();
    ASSERT_EQ(lines.size(), 100);
    EXPECT_EQ(lines.first(), "(0010) 2010/05/27 12:34:56 監視開始 101");
    EXPECT_EQ(lines.last(), "(0010) 2010/05/27 12:34:56 監視開始 2");
    const QStringList file = sjis::readLines(rig.file());
    ASSERT_EQ(file.size(), 101);
    EXPECT_EQ(file.first(), "(0010) 2010/05/27 12:34:56 監視開始 1");
    // Shift-JIS with CR LF.
    QFile raw(rig.file());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // The file must open with the first line's Shift-JIS bytes followed by CR LF.
    EXPECT_TRUE(bytes.startsWith(sjis::encode(file.first()) + "\r\n"));
}

TEST(SystemLog, ModeOffListsAndWritesNothing) {
    SystemLogRig rig;
    // With the log mode off, even a save setting of true lists nothing and creates no file.
    rig.settings.sysLogMode = false;
    rig.settings.sysLogSave = true;
    rig.log.SysLoging(2, "アプリの終了");
    EXPECT_TRUE(rig.log.lines().isEmpty());
    EXPECT_FALSE(QFile::exists(rig.file()));
}

TEST(SystemLog, SaveOffOnlyLists) {
    // With save left at its default, the line reaches the list but no file is made.
    SystemLogRig rig;
    rig.log.SysLoging(11, "監視停止");
    EXPECT_EQ(rig.log.lines().size(), 1);
    EXPECT_FALSE(QFile::exists(rig.file()));
}

TEST(SystemLog, ReadsBackTheLastHundredLinesOfTodayNewestFirst) {
    SystemLogRig rig;
    QStringList stored;
    for (int i = 1; i <= 120; ++i)
        stored.append(QStringLiteral("(0010) 2010/05/27 00:00:00 line %1").arg(i));
    ASSERT_TRUE(sjis::writeLinesAtomically(rig.file(), stored));
    rig.log.loadToday();
    const QStringList lines = rig.log.lines();
    ASSERT_EQ(lines.size(), 100);
    EXPECT_TRUE(lines.first().endsWith("line 120"));
    EXPECT_TRUE(lines.last().endsWith("line 21"));
}

// Lines of an outage that spans midnight each reach the file of their own day once the folder
// is there, and the list on screen never waited for them.
TEST(SystemLog, MissingFolderKeepsTheLinesForTheFilesOfTheirDays) {
    SystemLogRig rig;
    rig.settings.logDir = rig.dir.filePath("missing");
    rig.settings.sysLogSave = true;
    // Two seconds before midnight. Advancing four seconds puts the third line at 00:00:02 the next
    // day, so it belongs in syslog100528.log.
    rig.clock.setNow(QDateTime(QDate(2010, 5, 27), QTime(23, 59, 58)));
    rig.log.SysLoging(1, "アプリの起動");
    rig.log.SysLoging(10, "監視開始");
    rig.clock.advanceSeconds(4);
    rig.log.SysLoging(200, "ID001 Outlet1 TimeOut");
    // The list shows all three lines at once, although none has reached a file.
    EXPECT_EQ(rig.log.lines().size(), 3);
    EXPECT_FALSE(QFile::exists(rig.dir.filePath("missing/syslog100527.log")));

    ASSERT_TRUE(QDir(rig.dir.path()).mkdir("missing"));
    // Once the folder exists, retrying the backlog writes each line to the file of its own date,
    // in order.
    rig.logFiles.retryBacklog();
    EXPECT_EQ(sjis::readLines(rig.dir.filePath("missing/syslog100527.log")),
              QStringList({"(0001) 2010/05/27 23:59:58 アプリの起動", "(0010) 2010/05/27 23:59:58 監視開始"}));
    EXPECT_EQ(sjis::readLines(rig.dir.filePath("missing/syslog100528.log")),
              QStringList({"(0200) 2010/05/28 00:00:02 ID001 Outlet1 TimeOut"}));
}

struct CsvRig {
    QTemporaryDir dir;
    Settings settings;
    ManualClock clock{5000, Noon};
    DeviceTables tables;
    LogFiles logFiles{clock};
    CsvLog csv{tables, settings, clock, logFiles};
    CsvRig() {
        settings.logDir = dir.path();
        // Row 1 is registered so that receptions on it have a device to log.
        registerDevice(tables, 1, "01290001");
    }
    // What reception does after the mail step: one line per logged outlet.
    void logReception() {
        // The outlet count comes from the status block, and an outlet is logged when its digit in
        // LogFlags is above 0: "10000001" logs outlets 1 and 8.
        const int n = decimalOr(tables.StringGrid1.cell(DeviceTables::StatusBase + RecordField::OutletCount, 1), 0);
        for (int o = 1; o <= n; ++o)
            if (decimalOr(tables.StringGrid1.cell(DeviceColumn::LogFlags, 1).mid(o - 1, 1), 0) > 0)
                csv.logdatasave(csv.todayFileName(1, o), 1, o);
    }
};

TEST(CsvLog, FourteenFields) {
    CsvRig rig;
    Reception r;
    r.pingJudge[1] = 3;
    r.pingAction[1] = 2;
    r.date = "2010/05/27";
    r.time = "12:34:56";
    receive(rig.tables, 1, 5000, r);
    // Each field holds space-separated four-digit hex words, one per outlet in order. Word 2 gives
    // field 6 the values 1, 2 and 3 for outlets 1 to 3. A ping execution count of "000A" gives 10
    // in field 12 of outlet 2, while outlet 3, with no word, gets 0.
    setField(rig.tables, 1, RecordField::OutletWord2, "0001 0002 0003");
    setField(rig.tables, 1, RecordField::OutletWord3, "0064 00FF");
    setField(rig.tables, 1, RecordField::PingExecCount, "0000 000A");
    setField(rig.tables, 1, RecordField::ActionStatus, "01");
    EXPECT_EQ(rig.csv.line(1, 1), "2010/05/27,12:34:56,1,1,0,1,0,0,1,10,0,0,21.5,1");
    // Outlet 2 watches PING: the recovering verdict logs 2 in field 7.
    EXPECT_EQ(rig.csv.line(1, 2), "2010/05/27,12:34:56,1,2,1,2,2,0,1,25,3,10,21.5,1");
    EXPECT_EQ(rig.csv.line(1, 3), "2010/05/27,12:34:56,1,3,2,3,0,0,1,0,0,0,21.5,1");
    // An unknown monitoring kind: field 5 takes its default, 99.
    EXPECT_EQ(rig.csv.line(1, 4).section(',', 4, 4), "99");
}

TEST(CsvLog, OnlyTheLoggedOutletsGetLines) {
    CsvRig rig;
    rig.tables.StringGrid1.setCell(DeviceColumn::LogFlags, 1, "10000001");
    receive(rig.tables, 1, 5000);
    rig.logReception();
    const QStringList files = QDir(rig.dir.path()).entryList(QDir::Files, QDir::Name);
    // Names come sorted; outlets 2 to 7 have flag 0 and get no file.
    EXPECT_EQ(files, (QStringList{"d00101100527.csv", "d00108100527.csv"}));
    EXPECT_EQ(sjis::readLines(rig.dir.filePath("d00108100527.csv")).size(), 1);
}

TEST(CsvLog, ReceptionsOnEitherSideOfMidnightGoToTwoFiles) {
    CsvRig rig;
    rig.tables.StringGrid1.setCell(DeviceColumn::LogFlags, 1, "10000000");
    // One second before midnight. The second reception, two seconds later, falls on the next day
    // and opens a new file, because the name follows the clock's date at logging time.
    rig.clock.setNow(QDateTime(QDate(2010, 5, 27), QTime(23, 59, 59)));
    receive(rig.tables, 1, 5000);
    rig.logReception();
    rig.clock.advanceSeconds(2);
    receive(rig.tables, 1, 5002);
    rig.logReception();
    EXPECT_EQ(QDir(rig.dir.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"d00101100527.csv", "d00101100528.csv"}));
}

TEST(Logs, EmptyLogFolderWritesToTheCurrentDirectory) {
    QTemporaryDir current;
    const QString previous = QDir::currentPath();
    // The current directory is switched to a temporary one and restored before the checks. The
    // inner scope destroys the rig and log before the folder is listed.
    ASSERT_TRUE(QDir::setCurrent(current.path()));
    {
        CsvRig rig;
        rig.settings.logDir.clear();
        rig.settings.sysLogSave = true;
        rig.tables.StringGrid1.setCell(DeviceColumn::LogFlags, 1, "10000000");
        receive(rig.tables, 1, 5000);
        rig.logReception();
        SystemLog log(rig.settings, rig.clock, rig.logFiles);
        log.SysLoging(10, "監視開始");
    }
    const QStringList files = QDir(current.path()).entryList(QDir::Files, QDir::Name);
    QDir::setCurrent(previous);
    EXPECT_EQ(files, (QStringList{"d00101100527.csv", "syslog100527.log"}));
}

} // namespace
