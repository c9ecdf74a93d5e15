// The log folder goes away, cannot take files or is full: lines are kept in memory up to a
// bound, the problem is told once, and the kept lines reach their files in order as soon as
// writing works again. Kept-open files are reopened when the file or its folder was replaced,
// and closed on day change.
//
// Techniques that hold when the tests run as root (who ignores permission bits): a folder path
// whose parent is a plain file (cannot be created), a log file name that is a symbolic link to
// /dev/full (every write fails with "no space left on device"), a file-size limit on the process
// (writes past it fail as on a full disk, and a line that only partly fits is cut short), and a
// folder where the log file should be.

#include "evaluation/logfiles.h"
#include "evaluation/logpaths.h"
#include "evaluation/evaluator.h"
#include "evaluation/systemlog.h"
#include "data/settings.h"
#include "data/sjiscodec.h"
#include "reception/receptionhandler.h"
#include "platform/clock.h"
#include "support/stationrig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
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

QByteArray lineBytes(const QString &line) { return sjis::encode(line) + "\r\n"; }

// The file-size limit of the process while a test lowers it, and how SIGXFSZ was handled.
rlimit savedFileSizeLimit{};
void (*savedFileSizeSignal)(int) = SIG_DFL;

// Lets files grow only a few bytes past the size of path: the next line is cut short by the
// limit, and every line after it is refused as on a full disk.
bool limitFileSizeTo(const QString &path) {
    if (::getrlimit(RLIMIT_FSIZE, &savedFileSizeLimit) != 0)
        return false;
    savedFileSizeSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = savedFileSizeLimit;
    lowered.rlim_cur = rlim_t(QFileInfo(path).size() + 3);
    return ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
}

bool restoreFileSizeLimit() {
    std::signal(SIGXFSZ, savedFileSizeSignal);
    return ::setrlimit(RLIMIT_FSIZE, &savedFileSizeLimit) == 0;
}

struct FolderFault {
    const char *name;
    // Breaks the folder so that writing path fails; returns false when it could not be set up.
    std::function<bool(const QString &folder, const QString &path)> breakIt;
    std::function<bool(const QString &folder, const QString &path)> repair;
    // Whether the lines written to path before the fault are still in it after the repair.
    bool earlierLinesStay;
};

class LogFolderFaults : public ::testing::TestWithParam<FolderFault> {};

INSTANTIATE_TEST_SUITE_P(
    Logs, LogFolderFaults,
    ::testing::Values(
        FolderFault{"FolderRemoved",
                    [](const QString &folder, const QString &) { return QDir(folder).removeRecursively(); },
                    [](const QString &folder, const QString &) { return QDir().mkpath(folder); }, false},
        FolderFault{"FolderIsAFile",
                    [](const QString &folder, const QString &) {
                        QFile blocker(folder);
                        return QDir(folder).removeRecursively() && blocker.open(QIODevice::WriteOnly);
                    },
                    [](const QString &folder, const QString &) { return QFile::remove(folder) && QDir().mkpath(folder); },
                    false},
        FolderFault{"DiskFull",
                    [](const QString &, const QString &path) {
                        return QFile::remove(path) && QFile::link(QStringLiteral("/dev/full"), path);
                    },
                    [](const QString &, const QString &path) { return QFile::remove(path); }, false},
        FolderFault{"FileSizeLimit", [](const QString &, const QString &path) { return limitFileSizeTo(path); },
                    [](const QString &, const QString &) { return restoreFileSizeLimit(); }, true}),
    [](const ::testing::TestParamInfo<FolderFault> &info) { return std::string(info.param.name); });

TEST_P(LogFolderFaults, KeptLinesReachTheFileInOrderOnceWritingWorksAgain) {
    const FolderFault &c = GetParam();
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("logs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = logFilePath(folder, QStringLiteral("syslog240101.log"));
    ManualClock clock;
    LogFiles files(clock);
    QSignalSpy failed(&files, &LogFiles::writeFailed);
    QSignalSpy resumed(&files, &LogFiles::writeResumed);
    const auto repairAtEnd = qScopeGuard([&] { c.repair(folder, path); });

    ASSERT_TRUE(files.append(path, QStringLiteral("一行目")));
    QByteArray expected = c.earlierLinesStay ? lineBytes(QStringLiteral("一行目")) : QByteArray();
    ASSERT_TRUE(c.breakIt(folder, path));
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(files.append(path, QStringLiteral("kept %1").arg(i)));
        expected += lineBytes(QStringLiteral("kept %1").arg(i));
    }
    ASSERT_EQ(failed.count(), 1);
    const QString message = failed.first().first().toString();
    EXPECT_TRUE(message.contains(path)) << qPrintable(message);
    EXPECT_TRUE(files.failing());
    EXPECT_EQ(files.queuedLines(), 50);
    EXPECT_EQ(resumed.count(), 0);

    ASSERT_TRUE(c.repair(folder, path));
    ASSERT_TRUE(files.append(path, QStringLiteral("再開")));
    expected += lineBytes(QStringLiteral("再開"));
    // Every kept line once, whole, in order, and the new one behind them.
    EXPECT_EQ(fileBytes(path), expected);
    ASSERT_EQ(resumed.count(), 1);
    EXPECT_EQ(resumed.first().at(0).toLongLong(), 50);
    EXPECT_EQ(resumed.first().at(1).toLongLong(), 0);
    EXPECT_FALSE(files.failing());
    EXPECT_EQ(files.queuedLines(), 0);
    EXPECT_EQ(files.droppedLines(), 0);
    EXPECT_EQ(files.outages(), 1);

    // A second outage is told again.
    ASSERT_TRUE(c.breakIt(folder, path));
    EXPECT_FALSE(files.append(path, QStringLiteral("kept again")));
    EXPECT_EQ(failed.count(), 2);
    EXPECT_EQ(files.outages(), 2);
}

// With no new line coming, the retry timer writes what was kept once the folder is back; each
// file gets its own lines in the order they came.
TEST(LogFiles, TheRetryTimerWritesKeptLinesWithoutANewLine) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("logs"));
    const QStringList paths{logFilePath(folder, QStringLiteral("syslog240101.log")),
                            logFilePath(folder, QStringLiteral("d00101240101.csv")),
                            logFilePath(folder, QStringLiteral("d00102240101.csv"))};
    ManualClock clock;
    LogFiles files(clock);
    QSignalSpy resumed(&files, &LogFiles::writeResumed);

    QByteArray expected[3];
    for (int i = 0; i < 30; ++i) {
        const int which = (i * 7) % 3;
        const QString line = QStringLiteral("line %1").arg(i);
        EXPECT_FALSE(files.append(paths[which], line));
        expected[which] += lineBytes(line);
    }
    ASSERT_EQ(files.queuedLines(), 30);
    ASSERT_TRUE(QDir().mkpath(folder));

    ASSERT_TRUE(QTest::qWaitFor([&] { return resumed.count() > 0; }, 3 * LogFiles::retryIntervalMs));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fileBytes(paths[i]), expected[i]) << qPrintable(paths[i]);
    EXPECT_EQ(resumed.first().at(0).toLongLong(), 30);
    EXPECT_FALSE(files.failing());
}

// The bound refuses the newest lines of an outage, counts them per outage and in total, and
// what it kept is written as it came.
TEST(LogFiles, TheBoundDropsTheNewestLinesAndCountsThem) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("logs"));
    const QString path = logFilePath(folder, QStringLiteral("syslog240101.log"));
    ManualClock clock;
    LogFiles files(clock, 16, 5);
    QSignalSpy resumed(&files, &LogFiles::writeResumed);

    struct Outage {
        int lines;
        qint64 dropped, droppedTotal;
    };
    QByteArray expected;
    int outage = 0;
    for (const Outage o : {Outage{8, 3, 3}, Outage{6, 1, 4}, Outage{5, 0, 4}}) {
        ASSERT_TRUE(QDir(folder).removeRecursively());
        for (int i = 0; i < o.lines; ++i) {
            const QString line = QStringLiteral("outage %1 line %2").arg(outage).arg(i);
            EXPECT_FALSE(files.append(path, line));
            if (i < 5)
                expected += lineBytes(line);
        }
        EXPECT_EQ(files.queuedLines(), 5);
        ASSERT_TRUE(QDir().mkpath(folder));
        files.retryBacklog();
        EXPECT_EQ(fileBytes(path), expected) << "outage " << outage;
        expected.clear(); // the folder goes with the file next time
        ASSERT_EQ(resumed.count(), outage + 1);
        EXPECT_EQ(resumed.last().at(0).toLongLong(), 5);
        EXPECT_EQ(resumed.last().at(1).toLongLong(), o.dropped);
        EXPECT_EQ(files.droppedLines(), o.droppedTotal);
        ++outage;
    }
    EXPECT_EQ(files.outages(), 3);
}

// One file that alone refuses lines (a folder in its place) does not hold back the other logs:
// its line is given up and counted. A full disk refuses every file alike, however, even when
// one of them still has room: nothing is given up, the other file's lines wait behind.
TEST(LogFiles, OneRefusingFileHoldsBackOthersOnlyWhenTheDiskIsFull) {
    struct Case {
        const char *name;
        std::function<bool(const QString &a)> breakIt;
        std::function<bool(const QString &a)> repair;
        bool aLineGivenUp;
    };
    const Case cases[] = {
        {"folder in its place",
         [](const QString &a) { return QFile::remove(a) && QDir().mkdir(a); },
         [](const QString &a) { return QDir().rmdir(a); }, true},
        {"file over the size limit", [](const QString &a) { return limitFileSizeTo(a); },
         [](const QString &) { return restoreFileSizeLimit(); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.csv"));
        const QString b = dir.filePath(QStringLiteral("b.csv"));
        ManualClock clock;
        LogFiles files(clock);
        QSignalSpy resumed(&files, &LogFiles::writeResumed);
        const QString first = QStringLiteral("a0 ").repeated(20);
        ASSERT_TRUE(files.append(a, first));
        {
            const auto repair = qScopeGuard([&] { c.repair(a); });
            ASSERT_TRUE(c.breakIt(a));
            EXPECT_FALSE(files.append(a, QStringLiteral("a1")));
            EXPECT_FALSE(files.append(b, QStringLiteral("b1")));
            files.append(b, QStringLiteral("b2"));
            EXPECT_EQ(files.failing(), !c.aLineGivenUp);
        }
        files.retryBacklog();
        EXPECT_EQ(fileBytes(b), QByteArray("b1\r\nb2\r\n"));
        EXPECT_EQ(fileBytes(a), c.aLineGivenUp ? QByteArray() : lineBytes(first) + "a1\r\n");
        EXPECT_EQ(files.droppedLines(), c.aLineGivenUp ? 1 : 0);
        ASSERT_EQ(resumed.count(), 1);
        EXPECT_EQ(resumed.first().at(1).toLongLong(), c.aLineGivenUp ? 1 : 0);
        EXPECT_FALSE(files.failing());
    }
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

// The station with its log folder gone keeps receiving and evaluating, tells once, and writes
// the lines of the outage when the folder is back.
TEST(StationLogFolder, ReceptionGoesOnWhileTheFolderIsMissing) {
    Rig rig;
    const QString logs = rig.path(QStringLiteral("logs"));
    ASSERT_TRUE(QDir().mkpath(logs));
    rig.logFolder = logs;
    rig.writeSettings();
    DeviceConfigLines config;
    config.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(1));
    config.notifyFlags = QStringLiteral("11110000 11110000");
    config.logFlags = QStringLiteral("11000000");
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
    EXPECT_EQ(rig.notices.size(), 1) << qPrintable(rig.notices.join(QLatin1Char('\n')));
    EXPECT_TRUE(rig.notices.value(0).contains(logs)) << qPrintable(rig.notices.value(0));
    EXPECT_EQ(rig.receptionLines().size(), ReceptionHandler::ReceptionListLimit);
    // Evaluation went on: the PING outlet's changes were announced in the list and as mail.
    EXPECT_GE(station.systemLog().lines().filter(QStringLiteral("ID001 Outlet2")).size(), 20);
    EXPECT_GE(mails, 20);

    ASSERT_TRUE(QDir().mkpath(logs));
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(status)));
    EXPECT_EQ(rig.fileLines(QStringLiteral("logs/d00101240101.csv")).size(), 21);
    const QStringList lines = rig.fileLines(QStringLiteral("logs/d00102240101.csv"));
    ASSERT_EQ(lines.size(), 21) << qPrintable(lines.join(QLatin1Char('\n')));
    // The outage's lines in the order they came: outlet 2's PING verdict (field 11) alternated.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(lines.at(i).split(QLatin1Char(',')).value(10), i % 2 == 0 ? QStringLiteral("2") : QStringLiteral("0"))
            << qPrintable(lines.at(i));
    // Told once more when writing resumed, with what the outage kept and dropped; the notice is
    // queued, so it may come after the datagram's pass.
    waitUntil([&] { return rig.notices.size() >= 2; });
    ASSERT_EQ(rig.notices.size(), 2);
    EXPECT_TRUE(rig.notices.value(1).contains(QStringLiteral("再開"))) << qPrintable(rig.notices.value(1));
    EXPECT_TRUE(rig.errors.isEmpty());
    EXPECT_TRUE(QFile::exists(csv));
}

// A station whose log folder cannot be made (it would lie under a plain file) tells so as soon as
// "アプリの起動" is refused, also in the fallback file of the user's data folder, and starts
// monitoring all the same; once the folder can be made, the refused lines reach the system log
// file in the order they came, without waiting for a new one.
TEST(StationLogFolder, AFolderThatTakesNoLinesAtStartIsToldAtOnceAndCaughtUpLater) {
    Rig rig;
    const QString blocker = rig.path(QStringLiteral("blocker"));
    const QString logs = blocker + QStringLiteral("/logs");
    {
        QFile plain(blocker);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    rig.logFolder = logs;
    rig.writeSettings({}, {QStringLiteral("[START]"), QStringLiteral("AUTO=1")});
    DeviceConfigLines config;
    config.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(1));
    rig.writeRegistry({{1, config}});

    Station &station = rig.boot();
    EXPECT_TRUE(station.monitoring());
    ASSERT_TRUE(waitUntil([&] { return !rig.notices.isEmpty(); }));
    ASSERT_EQ(rig.notices.size(), 1);
    EXPECT_TRUE(rig.notices[0].contains(logs)) << qPrintable(rig.notices[0]);
    EXPECT_TRUE(rig.errors.isEmpty()) << qPrintable(rig.errors.join(QLatin1Char('\n')));

    // The fallback lies in the test's private data folder, never in the real home.
    const QString fallback = station.notices().fallbackFilePath();
    ASSERT_TRUE(fallback.startsWith(qEnvironmentVariable("XDG_DATA_HOME") + QLatin1Char('/'))) << qPrintable(fallback);
    const QStringList fallbackLines = sjis::readLines(fallback);
    const QString outageStart = QStringLiteral("(0930) 2024/01/01 12:00:00 ");
    const auto told = std::find_if(fallbackLines.begin(), fallbackLines.end(), [&](const QString &line) {
        return line.startsWith(outageStart) && line.contains(logs);
    });
    EXPECT_NE(told, fallbackLines.end()) << qPrintable(fallbackLines.join(QLatin1Char('\n')));

    ASSERT_TRUE(QFile::remove(blocker));
    ASSERT_TRUE(QDir().mkpath(logs));
    const QString systemLogFile = logFilePath(logs, sysLogFileName(QDate(2024, 1, 1)));
    ASSERT_TRUE(waitUntil([&] { return rig.notices.size() == 2; }, 3 * LogFiles::retryIntervalMs));
    EXPECT_TRUE(rig.notices[1].contains(QStringLiteral("再開"))) << qPrintable(rig.notices[1]);
    ASSERT_TRUE(waitUntil([&] { return sjis::readLines(systemLogFile).size() >= 4; }));
    const QStringList lines = sjis::readLines(systemLogFile);
    EXPECT_EQ(lines.value(0), QStringLiteral("(0001) 2024/01/01 12:00:00 アプリの起動"));
    EXPECT_EQ(lines.value(1), QStringLiteral("(0010) 2024/01/01 12:00:00 監視開始"));
    EXPECT_TRUE(lines.value(2).startsWith(outageStart)) << qPrintable(lines.join(QLatin1Char('\n')));
    EXPECT_TRUE(lines.value(3).startsWith(QStringLiteral("(0931) 2024/01/01 12:00:00 "))) << qPrintable(lines.join('\n'));
}

} // namespace
