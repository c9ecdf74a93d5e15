// The log folder goes away, cannot take files or is full: lines are lost, the problem is told
// once, and writing resumes as soon as the folder is usable. Kept-open files are reopened when
// the file or its folder was replaced, and closed on day change.
//
// Techniques that hold when the tests run as root (who ignores permission bits): a folder path
// whose parent is a plain file (cannot be created), and a log file name that is a symbolic link
// to /dev/full (every write fails with "no space left on device").

#include "evaluation/logfiles.h"
#include "evaluation/logpaths.h"
#include "evaluation/evaluator.h"
#include "evaluation/systemlog.h"
#include "reception/receptionhandler.h"
#include "platform/clock.h"
#include "support/stationrig.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace stationrig;

namespace {

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct FolderFault {
    const char *name;
    // Breaks the folder so that writing path fails; returns false when it could not be set up.
    std::function<bool(const QString &folder, const QString &path)> breakIt;
    std::function<bool(const QString &folder, const QString &path)> repair;
};

class LogFolderFaults : public ::testing::TestWithParam<FolderFault> {};

INSTANTIATE_TEST_SUITE_P(
    Logs, LogFolderFaults,
    ::testing::Values(
        FolderFault{"FolderRemoved",
                    [](const QString &folder, const QString &) { return QDir(folder).removeRecursively(); },
                    [](const QString &folder, const QString &) { return QDir().mkpath(folder); }},
        FolderFault{"FolderIsAFile",
                    [](const QString &folder, const QString &) {
                        QFile blocker(folder);
                        return QDir(folder).removeRecursively() && blocker.open(QIODevice::WriteOnly);
                    },
                    [](const QString &folder, const QString &) { return QFile::remove(folder) && QDir().mkpath(folder); }},
        FolderFault{"DiskFull",
                    [](const QString &, const QString &path) {
                        return QFile::remove(path) && QFile::link(QStringLiteral("/dev/full"), path);
                    },
                    [](const QString &, const QString &path) { return QFile::remove(path); }}),
    [](const ::testing::TestParamInfo<FolderFault> &info) { return std::string(info.param.name); });

TEST_P(LogFolderFaults, LinesAreLostQuietlyAfterOneReportAndWritingResumes) {
    const FolderFault &c = GetParam();
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("logs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = logFilePath(folder, QStringLiteral("syslog240101.log"));
    ManualClock clock;
    LogFiles files(clock);
    QSignalSpy failed(&files, &LogFiles::writeFailed);
    QSignalSpy resumed(&files, &LogFiles::writeResumed);

    ASSERT_TRUE(files.append(path, QStringLiteral("一行目")));
    ASSERT_TRUE(c.breakIt(folder, path));
    for (int i = 0; i < 50; ++i)
        EXPECT_FALSE(files.append(path, QStringLiteral("lost %1").arg(i)));
    ASSERT_EQ(failed.count(), 1);
    const QString message = failed.first().first().toString();
    EXPECT_TRUE(message.contains(path)) << qPrintable(message);
    EXPECT_TRUE(files.failing());

    ASSERT_TRUE(c.repair(folder, path));
    ASSERT_TRUE(files.append(path, QStringLiteral("再開")));
    EXPECT_EQ(resumed.count(), 1);
    EXPECT_FALSE(files.failing());
    EXPECT_TRUE(fileBytes(path).endsWith(QByteArray("\x8d\xc4\x8a\x4a\r\n"))) << fileBytes(path).toHex().constData();
    EXPECT_FALSE(fileBytes(path).contains("lost"));
    // A second outage is told again.
    ASSERT_TRUE(c.breakIt(folder, path));
    files.append(path, QStringLiteral("lost again"));
    EXPECT_EQ(failed.count(), 2);
}

TEST(LogFiles, KeptFilesAreBoundedAndEveryLineIsOnDiskAtOnce) {
    QTemporaryDir dir;
    ManualClock clock;
    constexpr int kept = 64;
    LogFiles files(clock, kept);
    for (int round = 0; round < 2; ++round) {
        for (int n = 0; n < 100; ++n) {
            const QString path = dir.filePath(QStringLiteral("d%1.csv").arg(n, 3, 10, QLatin1Char('0')));
            ASSERT_TRUE(files.append(path, QStringLiteral("%1,%2").arg(round).arg(n)));
            // Read through another descriptor: nothing waits in a buffer of ours.
            EXPECT_TRUE(fileBytes(path).endsWith(QStringLiteral("%1,%2\r\n").arg(round).arg(n).toLatin1()));
            EXPECT_LE(files.openCount(), kept);
        }
    }
    EXPECT_EQ(files.openCount(), kept);
    EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral("d042.csv"))), QByteArray("0,42\r\n1,42\r\n"));
    files.closeAll();
    EXPECT_EQ(files.openCount(), 0);
}

struct KeptUnderLimits {
    int allowed = -1;
    rlim_t softAfter = 0;
};

// Asks keptFilesAllowed in a child process whose open-file limits were set first (a lowered hard
// limit cannot be raised again, so the test process keeps its own).
KeptUnderLimits keptFilesUnder(rlim_t soft, rlim_t hard) {
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        KeptUnderLimits answer;
        const rlimit limits{soft, hard};
        if (::setrlimit(RLIMIT_NOFILE, &limits) == 0) {
            answer.allowed = LogFiles::keptFilesAllowed();
            rlimit after{};
            ::getrlimit(RLIMIT_NOFILE, &after);
            answer.softAfter = after.rlim_cur;
        }
        (void)!::write(channel[1], &answer, sizeof answer);
        ::_exit(0);
    }
    ::close(channel[1]);
    KeptUnderLimits answer;
    if (::read(channel[0], &answer, sizeof answer) != ssize_t(sizeof answer))
        answer = {};
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    return answer;
}

// A full site keeps every device log open when the system lets it, raising the soft limit for
// it; a tight limit leaves room for the rest of the program.
TEST(LogFiles, KeptFilesFollowTheOpenFileLimit) {
    rlimit own{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
    struct Case {
        rlim_t soft, hard;
        int allowed;
        rlim_t softAfter;
    };
    const Case cases[] = {
        {1024, 20000, 7993, 8249}, // raised as far as a full site needs
        {1024, 4096, 3840, 4096},  // raised to the hard limit
        {300, 300, 44, 300},       // what is left after the rest of the program
        {200, 200, 16, 200},       // never fewer than a handful
        {9000, 9000, 7993, 9000},  // enough already: left as it is
    };
    for (const Case &c : cases) {
        if (own.rlim_max != RLIM_INFINITY && c.hard > own.rlim_max)
            continue; // a hard limit cannot be raised without privileges
        const KeptUnderLimits got = keptFilesUnder(c.soft, c.hard);
        EXPECT_EQ(got.allowed, c.allowed) << c.soft << "/" << c.hard;
        EXPECT_EQ(got.softAfter, c.softAfter) << c.soft << "/" << c.hard;
    }
}

TEST(LogFiles, ARemovedOrReplacedFileIsOpenedAgain) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("logs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = logFilePath(folder, QStringLiteral("syslog240101.log"));
    ManualClock clock;
    LogFiles files(clock);

    ASSERT_TRUE(files.append(path, QStringLiteral("a")));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(files.append(path, QStringLiteral("b")));
    EXPECT_EQ(fileBytes(path), QByteArray("b\r\n"));

    // The folder moved away and a new one made in its place: lines go to the new one.
    ASSERT_TRUE(QDir().rename(folder, dir.filePath(QStringLiteral("old"))));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(files.append(path, QStringLiteral("c")));
    EXPECT_EQ(fileBytes(path), QByteArray("c\r\n"));
    EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral("old/syslog240101.log"))), QByteArray("b\r\n"));
}

TEST(LogFiles, DayChangeAndFolderChangeCloseEveryKeptFile) {
    QTemporaryDir dir;
    ManualClock clock(1000, QDateTime(QDate(2024, 1, 1), QTime(23, 59, 59)));
    LogFiles files(clock);
    ASSERT_TRUE(files.append(dir.filePath(QStringLiteral("a.csv")), QStringLiteral("1")));
    ASSERT_TRUE(files.append(dir.filePath(QStringLiteral("b.csv")), QStringLiteral("1")));
    EXPECT_EQ(files.openCount(), 2);
    clock.advanceSeconds(2);
    ASSERT_TRUE(files.append(dir.filePath(QStringLiteral("c.csv")), QStringLiteral("1")));
    EXPECT_EQ(files.openCount(), 1);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("other")));
    ASSERT_TRUE(files.append(dir.filePath(QStringLiteral("other/c.csv")), QStringLiteral("1")));
    EXPECT_EQ(files.openCount(), 1);
}

// The station with its log folder gone keeps receiving and evaluating, tells once, and logs
// again when the folder is back.
TEST(StationLogFolder, ReceptionGoesOnWhileTheFolderIsMissing) {
    Rig rig;
    const QString logs = rig.path(QStringLiteral("logs"));
    ASSERT_TRUE(QDir().mkpath(logs));
    rig.writeSettings();
    QStringList ini = rig.fileLines(QStringLiteral("zotowl.Ini"));
    ini.replaceInStrings(QStringLiteral("DIR=") + rig.dir.path(), QStringLiteral("DIR=") + logs);
    sjis::writeLinesAtomically(rig.path(QStringLiteral("zotowl.Ini")), ini);
    DeviceConfigLines config;
    config.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(1));
    config.notifyFlags = QStringLiteral("11110000 11110000");
    rig.writeRegistry({{1, config}});
    Station &station = rig.boot();
    int mails = 0;
    QObject::connect(&station.evaluator(), &Evaluator::mailReady, &station, [&] { ++mails; });
    ASSERT_TRUE(station.OwlStart());

    DeviceStatus status = fourOutletStatus(1);
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(status)));
    const QString csv = logs + QStringLiteral("/d00101240101.csv");
    ASSERT_EQ(rig.fileLines(QStringLiteral("logs/d00101240101.csv")).size(), 1);

    ASSERT_TRUE(QDir(logs).removeRecursively());
    for (int i = 0; i < 20; ++i) {
        status.ping.outlets[1].words[PingRecord::Verdict] = quint16(i % 2 == 0 ? 2 : 0);
        ASSERT_TRUE(rig.send(DatagramBuilder::notification(status)));
    }
    EXPECT_EQ(rig.errors.size(), 1) << qPrintable(rig.errors.join(QLatin1Char('\n')));
    EXPECT_TRUE(rig.errors.value(0).contains(logs)) << qPrintable(rig.errors.value(0));
    EXPECT_EQ(rig.receptionLines().size(), ReceptionHandler::ReceptionListLimit);
    // Evaluation went on: the PING outlet's changes were announced in the list and as mail.
    EXPECT_GE(station.systemLog().lines().filter(QStringLiteral("ID001 Outlet2")).size(), 20);
    EXPECT_GE(mails, 20);

    ASSERT_TRUE(QDir().mkpath(logs));
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(status)));
    EXPECT_EQ(rig.fileLines(QStringLiteral("logs/d00101240101.csv")).size(), 1);
    EXPECT_EQ(rig.errors.size(), 1);
    EXPECT_TRUE(QFile::exists(csv));
}

} // namespace
