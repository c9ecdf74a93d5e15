// The built station as a process: single instance, termination signals (also while a message box
// is open), a crashed instance that must not block the next start, help and version.

#include "data/sjiscodec.h"
#include "support/stationrig.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace stationrig;

namespace {

constexpr int ProcessDeadlineMs = 30000; // a safety net against a hang, not a timing check

// A station folder with saved system log and a private runtime folder for the lock.
class StationFolder {
public:
    explicit StationFolder(const QStringList &extraLines = {}) {
        QStringList lines{QStringLiteral("[LOG]"),    QStringLiteral("DIR=") + dir.path(),
                          QStringLiteral("[SYSTEM]"), QStringLiteral("PORT=") + QString::number(freeUdpPort()),
                          QStringLiteral("[SYSLOG]"), QStringLiteral("SAVE=1")};
        lines << extraLines;
        sjis::writeLinesAtomically(dir.filePath(QStringLiteral("zotowl.Ini")), lines);
    }

    // Starts the station on this folder; runtimeDir empty: this folder's own runtime folder.
    std::unique_ptr<QProcess> start(const QString &runtimeDir = {}) const {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.isEmpty() ? runtime.path() : runtimeDir);
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process->setProcessEnvironment(env);
        process->start(QStringLiteral(ZOT_STATION_EXECUTABLE),
                       {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--base"),
                        dir.filePath(QStringLiteral("zotowl"))});
        EXPECT_TRUE(process->waitForStarted(ProcessDeadlineMs)) << process->errorString().toStdString();
        return process;
    }

    QStringList systemLog() const {
        QStringList lines;
        const QDir folder(dir.path());
        for (const QString &name : folder.entryList({QStringLiteral("syslog*.log")}, QDir::Files, QDir::Name))
            lines << sjis::readLines(folder.filePath(name));
        return lines;
    }
    int logCount(const QString &text) const {
        int count = 0;
        for (const QString &line : systemLog())
            count += line.endsWith(QLatin1Char(' ') + text) ? 1 : 0;
        return count;
    }
    bool waitForLog(const QString &text, int count = 1) const {
        return waitUntil([&] { return logCount(text) >= count; }, ProcessDeadlineMs);
    }

    QTemporaryDir dir;
    QTemporaryDir runtime;
};

// Ends a process that is still running when the test stops early.
struct ProcessReaper {
    QProcess *process;
    ~ProcessReaper() {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(ProcessDeadlineMs);
        }
    }
};

void expectCleanEnd(QProcess &process) {
    ASSERT_TRUE(process.waitForFinished(ProcessDeadlineMs)) << "the station did not end";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

const QString Started = QStringLiteral("アプリの起動");
const QString Ended = QStringLiteral("アプリの終了");

TEST(ShellProcess, SecondStartEndsAtOnceSilentlyAndLeavesTheFirstRunning) {
    const StationFolder folder;
    const auto first = folder.start();
    ProcessReaper reapFirst{first.get()};
    ASSERT_TRUE(folder.waitForLog(Started));

    const auto second = folder.start();
    ProcessReaper reapSecond{second.get()};
    expectCleanEnd(*second);
    EXPECT_TRUE(second->readAllStandardOutput().isEmpty());
    EXPECT_TRUE(second->readAllStandardError().isEmpty());

    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(folder.logCount(Started), 1) << "the second start created no window";

    first->terminate();
    expectCleanEnd(*first);
    EXPECT_TRUE(folder.systemLog().constLast().endsWith(QLatin1Char(' ') + Ended));
}

TEST(ShellProcess, TheLockBelongsToTheUsersRuntimeFolder) {
    const StationFolder folderA;
    const StationFolder folderB;
    const auto a = folderA.start();
    ProcessReaper reapA{a.get()};
    const auto b = folderB.start();
    ProcessReaper reapB{b.get()};
    ASSERT_TRUE(folderA.waitForLog(Started));
    ASSERT_TRUE(folderB.waitForLog(Started)) << "another runtime folder, another lock";
    a->terminate();
    b->terminate();
    expectCleanEnd(*a);
    expectCleanEnd(*b);
}

TEST(ShellProcess, TerminationSignalEndsTheStationWhileTheStartUpNoticeIsOpen) {
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber == SIGTERM ? "SIGTERM" : "SIGINT");
        // Monitoring starts on its own, then the notice box for an empty registry opens within
        // the same step of the start-up continuation.
        const StationFolder folder({QStringLiteral("[START]"), QStringLiteral("AUTO=1")});
        const auto station = folder.start();
        ProcessReaper reap{station.get()};
        ASSERT_TRUE(folder.waitForLog(QStringLiteral("監視開始")));

        ASSERT_EQ(::kill(station->processId(), signalNumber), 0);

        expectCleanEnd(*station);
        const QStringList log = folder.systemLog();
        ASSERT_FALSE(log.isEmpty());
        EXPECT_TRUE(log.constLast().startsWith(QStringLiteral("(0002) "))) << log.constLast().toStdString();
        EXPECT_TRUE(log.constLast().endsWith(QLatin1Char(' ') + Ended)) << log.constLast().toStdString();
        EXPECT_EQ(folder.logCount(Ended), 1);
    }
}

TEST(ShellProcess, KilledInstanceDoesNotBlockTheNextStart) {
    const StationFolder folder;
    const auto crashed = folder.start();
    ProcessReaper reapCrashed{crashed.get()};
    ASSERT_TRUE(folder.waitForLog(Started));
    crashed->kill();
    ASSERT_TRUE(crashed->waitForFinished(ProcessDeadlineMs));

    const auto next = folder.start();
    ProcessReaper reapNext{next.get()};
    ASSERT_TRUE(folder.waitForLog(Started, 2)) << "the next start ran";
    EXPECT_EQ(next->state(), QProcess::Running);
    next->terminate();
    expectCleanEnd(*next);
    EXPECT_TRUE(folder.systemLog().constLast().endsWith(QLatin1Char(' ') + Ended));
}

TEST(ShellProcess, CommandLineIsAnsweredWithoutADisplay) {
    const struct {
        QStringList arguments;
        int exitCode;
        const char *expectedOut; // the whole output, or with `part` a piece of it
        bool part;
        const char *expectedError;
    } cases[] = {
        {{QStringLiteral("--help")}, 0, "  --base PATH", true, ""},
        {{QStringLiteral("-h")}, 0, "  -v, --version", true, ""},
        {{QStringLiteral("--version")}, 0, "ZOT-OWL v3 Version 3.07\n", false, ""},
        {{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--version")},
         0,
         "ZOT-OWL v3 Version 3.07\n",
         false,
         ""},
        {{QStringLiteral("--frobnicate")}, 2, "", false, "unknown option '--frobnicate'"},
        {{QStringLiteral("--base")}, 2, "", false, "'--base' needs a path"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QTemporaryDir runtime;
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ZOT_STATION_EXECUTABLE), c.arguments);
        ProcessReaper reap{&process};
        ASSERT_TRUE(process.waitForFinished(ProcessDeadlineMs)) << "the station did not end";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.exitCode);
        const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QString error = QString::fromLocal8Bit(process.readAllStandardError());
        if (c.exitCode == 0) {
            if (c.part) {
                EXPECT_TRUE(output.contains(QString::fromLatin1(c.expectedOut))) << output.toStdString();
            } else {
                EXPECT_EQ(output, QString::fromLatin1(c.expectedOut));
            }
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        } else {
            EXPECT_TRUE(output.isEmpty()) << output.toStdString();
            EXPECT_TRUE(error.contains(QString::fromLatin1(c.expectedError))) << error.toStdString();
            EXPECT_TRUE(error.contains(QStringLiteral("zotowl --help"))) << error.toStdString();
        }
    }
}

} // namespace
