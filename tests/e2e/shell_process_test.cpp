// The built station as a process: single instance, termination signals (also while a message box
// is open), a crashed instance that must not block the next start, help, version and the test sends.

#include "data/passcodec.h"
#include "data/sjiscodec.h"
#include "support/httpreceiver.h"
#include "support/smtpserverfixture.h"
#include "support/stationrig.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace stationrig;

namespace {

// Every wait in this file uses this value, and each wait returns as soon as its condition holds,
// so the value only bounds how long a stuck run takes to fail.
constexpr int ProcessDeadlineMs = 30000; // a safety net against a hang, not a timing check

// A station folder with saved system log and a private runtime folder for the lock.
class StationFolder {
public:
    // The members dir and runtime are constructed before this body runs, so dir.path() already
    // names the temporary folder. LOG points the log at that folder, where systemLog reads it
    // back, and PORT takes a free UDP port so that stations on different folders do not collide.
    // Extra lines are appended after the three fixed sections, which lets a caller add whole
    // sections such as [START] or [ALERT].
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
        // The lock lives in the runtime folder, as TheLockBelongsToTheUsersRuntimeFolder checks,
        // so passing another folder's runtime path here makes the two stations share one lock.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.isEmpty() ? runtime.path() : runtimeDir);
        // Removed so that a value inherited from the test runner cannot compete with the -platform
        // offscreen argument below.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process->setProcessEnvironment(env);
        // --base names the zotowl path inside the folder, beside the zotowl.Ini that the
        // constructor wrote.
        process->start(QStringLiteral(ZOT_STATION_EXECUTABLE),
                       {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--base"),
                        dir.filePath(QStringLiteral("zotowl"))});
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void. A failed start still returns the process, and the caller's later waits
        // then fail.
        EXPECT_TRUE(process->waitForStarted(ProcessDeadlineMs)) << process->errorString().toStdString();
        return process;
    }

    // Rereads every syslog*.log in the folder on each call. QDir::Name orders the files by name,
    // so with several files their lines follow in file-name order, and constLast is the last line
    // of the last file.
    QStringList systemLog() const {
        QStringList lines;
        const QDir folder(dir.path());
        for (const QString &name : folder.entryList({QStringLiteral("syslog*.log")}, QDir::Files, QDir::Name))
            lines << sjis::readLines(folder.filePath(name));
        return lines;
    }
    // A line counts only when it ends in a space followed by the text, so the text must be the
    // line's closing word. The same text earlier in a line does not count.
    int logCount(const QString &text) const {
        int count = 0;
        for (const QString &line : systemLog())
            count += line.endsWith(QLatin1Char(' ') + text) ? 1 : 0;
        return count;
    }
    // Uses >= so that extra matching lines also satisfy the wait. A count of 2 lets a test wait
    // for a second start whose line follows an earlier run's line in the same log. Returns false
    // once the deadline passes.
    bool waitForLog(const QString &text, int count = 1) const {
        return waitUntil([&] { return logCount(text) >= count; }, ProcessDeadlineMs);
    }

    // Holds the settings file and the logs, while runtime is handed to the station as
    // XDG_RUNTIME_DIR. QTemporaryDir removes both when the StationFolder is destroyed.
    QTemporaryDir dir;
    QTemporaryDir runtime;
};

// Ends a process that is still running when the test stops early.
struct ProcessReaper {
    // Not owned. Because locals are destroyed in reverse order and the reaper is declared after
    // the process it watches, the reaper is destroyed first, while the QProcess still exists.
    QProcess *process;
    ~ProcessReaper() {
        // A process the test already ended is left alone. A running one gets kill rather than
        // terminate, so a station that does not react to a signal cannot stall the teardown.
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(ProcessDeadlineMs);
        }
    }
};

// An ASSERT failure here only leaves this helper, so the calling test goes on, and the reapers
// later kill a process that did not end. Stderr is printed when the exit code is not 0.
void expectCleanEnd(QProcess &process) {
    ASSERT_TRUE(process.waitForFinished(ProcessDeadlineMs)) << "the station did not end";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// Matched as the closing word of system log lines, both by logCount and by the endsWith checks.
const QString Started = QStringLiteral("アプリの起動");
const QString Ended = QStringLiteral("アプリの終了");

TEST(ShellProcess, SecondStartEndsAtOnceSilentlyAndLeavesTheFirstRunning) {
    const StationFolder folder;
    const auto first = folder.start();
    ProcessReaper reapFirst{first.get()};
    // Waiting for the first Started line means the first station has run its start-up before the
    // second process starts, so the two starts do not race.
    ASSERT_TRUE(folder.waitForLog(Started));

    const auto second = folder.start();
    ProcessReaper reapSecond{second.get()};
    // The second start shares both the folder and its runtime folder. It must end with exit code 0
    // and print nothing on either stream.
    expectCleanEnd(*second);
    EXPECT_TRUE(second->readAllStandardOutput().isEmpty());
    EXPECT_TRUE(second->readAllStandardError().isEmpty());

    EXPECT_EQ(first->state(), QProcess::Running);
    // A single Started line in total shows that the second process ended without logging a start.
    EXPECT_EQ(folder.logCount(Started), 1) << "the second start created no window";

    // On Unix, QProcess::terminate sends SIGTERM. The station must then log Ended as its last line
    // and exit with 0.
    first->terminate();
    expectCleanEnd(*first);
    EXPECT_TRUE(folder.systemLog().constLast().endsWith(QLatin1Char(' ') + Ended));
}

// Each StationFolder has its own runtime folder, so the two stations start side by side. Both are
// started before either is awaited.
TEST(ShellProcess, TheLockBelongsToTheUsersRuntimeFolder) {
    const StationFolder folderA;
    const StationFolder folderB;
    const auto a = folderA.start();
    ProcessReaper reapA{a.get()};
    const auto b = folderB.start();
    ProcessReaper reapB{b.get()};
    ASSERT_TRUE(folderA.waitForLog(Started));
    ASSERT_TRUE(folderB.waitForLog(Started)) << "another runtime folder, another lock";
    // Both stations are signalled before either is awaited, so their shutdowns overlap.
    a->terminate();
    b->terminate();
    expectCleanEnd(*a);
    expectCleanEnd(*b);
}

TEST(ShellProcess, TerminationSignalEndsTheStationWhileTheStartUpNoticeIsOpen) {
    // Each round uses a fresh folder, so the checks below count only that round's log lines.
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber == SIGTERM ? "SIGTERM" : "SIGINT");
        // Monitoring starts on its own, then the notice box for an empty registry opens within
        // the same step of the start-up continuation.
        const StationFolder folder({QStringLiteral("[START]"), QStringLiteral("AUTO=1")});
        const auto station = folder.start();
        ProcessReaper reap{station.get()};
        // Once this line is logged, the start-up continuation has reached the step that opens the
        // notice box, as the comment above describes. The signal is sent from that point on.
        ASSERT_TRUE(folder.waitForLog(QStringLiteral("監視開始")));

        // Uses ::kill because QProcess::terminate can only send SIGTERM, and SIGINT must be
        // covered too. A return value of 0 means the signal was sent.
        ASSERT_EQ(::kill(station->processId(), signalNumber), 0);

        expectCleanEnd(*station);
        const QStringList log = folder.systemLog();
        ASSERT_FALSE(log.isEmpty());
        // The last line must carry the (0002) prefix and Ended, and Ended must occur exactly once,
        // so one signal leads to exactly one logged end even with the box open.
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
    // On Unix, QProcess::kill sends SIGKILL, which the station cannot handle, so none of its own
    // shutdown code runs and its lock is left as it was.
    crashed->kill();
    ASSERT_TRUE(crashed->waitForFinished(ProcessDeadlineMs));

    const auto next = folder.start();
    ProcessReaper reapNext{next.get()};
    // The killed run's Started line stays in the same log, so the next start only becomes visible
    // when a second Started line appears.
    ASSERT_TRUE(folder.waitForLog(Started, 2)) << "the next start ran";
    EXPECT_EQ(next->state(), QProcess::Running);
    next->terminate();
    expectCleanEnd(*next);
    // The next station still logs its end as the last line.
    EXPECT_TRUE(folder.systemLog().constLast().endsWith(QLatin1Char(' ') + Ended));
}

TEST(ShellProcess, CommandLineIsAnsweredWithoutADisplay) {
    // One row per command line. part chooses between a substring check and a whole-output
    // comparison, and expectedError is only checked for non-zero exit codes.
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
        {{QStringLiteral("--help")}, 0, "  --send-test-alert", true, ""},
        {{QStringLiteral("--help")}, 0, "  --send-test-mail", true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        // A fresh runtime folder for each case, so no lock left by an earlier case or another test
        // can change the answer.
        QTemporaryDir runtime;
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With no display variables and no platform variable, each answer here has to be produced
        // without a display.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        process.setProcessEnvironment(env);
        // No --base is passed, so these options are answered without a station folder.
        process.start(QStringLiteral(ZOT_STATION_EXECUTABLE), c.arguments);
        // Declared after process, so on leaving each iteration it runs first and kills the station
        // if the wait timed out.
        ProcessReaper reap{&process};
        ASSERT_TRUE(process.waitForFinished(ProcessDeadlineMs)) << "the station did not end";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.exitCode);
        const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QString error = QString::fromLocal8Bit(process.readAllStandardError());
        // Exit code 0 needs the expected stdout and an empty stderr. Any other code needs an empty
        // stdout and a stderr that names the error and points to zotowl --help.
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

// The settings dialog's test sends from the command line, for a station run as a service: the
// settings of --base, one send, the dialog's words, exit code 0 only when taken. Nothing else of
// the station runs: no lock (a station may be running on the same folder), no monitoring, no log.
class TestSendProcess : public ::testing::Test {
protected:
    // exitCode stays at -1 when the test send does not end within the deadline.
    struct Run {
        int exitCode = -1;
        QString output; // stdout, then stderr
    };

    // Runs the station with the option on a folder with these settings; the receivers in this
    // process keep answering meanwhile.
    Run run(const QString &option, const QStringList &settingsLines) {
        // A station is first started on the same folder and runtime folder, so the test send runs
        // beside a station that holds the lock.
        const StationFolder folder(settingsLines);
        const auto station = folder.start(); // the station of that folder runs, lock and all
        ProcessReaper reapStation{station.get()};
        EXPECT_TRUE(folder.waitForLog(Started));
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        // Uses the same runtime folder as the running station, so a test send that took the lock
        // would collide with it.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.runtime.path());
        process.setProcessEnvironment(env);
        // No -platform argument and no display variables, so the test send must work without a
        // display, just like the options in CommandLineIsAnsweredWithoutADisplay.
        process.start(QStringLiteral(ZOT_STATION_EXECUTABLE),
                      {option, QStringLiteral("--base"), folder.dir.filePath(QStringLiteral("zotowl"))});
        ProcessReaper reap{&process};
        Run result;
        // Polls the state with waitUntil instead of blocking in waitForFinished, in line with the
        // comment above that the receivers in this process keep answering while the test send
        // runs.
        if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, ProcessDeadlineMs)) {
            ADD_FAILURE() << "the test send did not end";
            // Returning here leaves exitCode at -1. The reapers then kill the test send first and
            // the station after it.
            return result;
        }
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        result.exitCode = process.exitCode();
        // Stdout is placed before stderr, so the exact comparisons depend on which stream each
        // line went to, not on when it was written.
        result.output = QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
        // The running station must stay up and log no second Started line. This shows the test
        // send neither stopped it nor started a station of its own.
        EXPECT_EQ(station->state(), QProcess::Running) << "the running station was disturbed";
        EXPECT_EQ(folder.logCount(Started), 1) << "the test send started a station";
        // The station is only ended here, and its exit is not checked.
        station->terminate();
        station->waitForFinished(ProcessDeadlineMs);
        return result;
    }
};

TEST_F(TestSendProcess, TestAlertGoesOutOnceAndIsAnsweredInTheDialogsWords) {
    // Both receivers live for the whole test, so taking.taken grows across the cases and the
    // counts in the table are running totals.
    HttpReceiver taking;
    HttpReceiver refusing;
    // refusing answers the planned BadRequest with the refusal text, which the expected output
    // repeats after the HTTP code.
    refusing.plan({ReceiverAnswer::BadRequest});
    refusing.refusal = "invalid_payload";
    // Builds an [ALERT] section. An empty string leaves that kind of URL unset, and STATION names
    // the station in the body that is sent.
    const auto alertSection = [](const QString &alertmanager, const QString &webhook) {
        return QStringList{QStringLiteral("[ALERT]"), QStringLiteral("AM_URLS=") + alertmanager,
                           QStringLiteral("WEBHOOK_URLS=") + webhook, QStringLiteral("STATION=owl-test")};
    };
    // Worked totals for taken: 1 after the first case, still 1 after the refused one, 3 once both
    // kinds add an Alertmanager body at /am and a webhook body, and still 3 when nothing is set.
    const struct {
        const char *name;
        QStringList settings;
        int exitCode;
        QString output;
        int taken; // bodies the taking receiver has after the run
    } cases[] = {
        {"webhook takes it", alertSection({}, taking.url()), 0, QStringLiteral("Webhook: 送信しました (HTTP 200)\n"),
         1},
        {"webhook refuses", alertSection({}, refusing.url()), 1,
         QStringLiteral("Webhook: HTTP 400 が返りました: invalid_payload\n"), 1},
        {"both kinds", alertSection(taking.url(QStringLiteral("/am")), taking.url()), 0,
         QStringLiteral("Alertmanager: 送信しました (HTTP 200)\nWebhook: 送信しました (HTTP 200)\n"), 3},
        {"nothing set", {}, 1, QStringLiteral("URLが設定されていません\n"), 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Run result = run(QStringLiteral("--send-test-alert"), c.settings);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(taking.taken.size(), c.taken);
    }
    // The first body, from the first case, must carry the STATION value set in the section.
    ASSERT_FALSE(taking.taken.isEmpty());
    EXPECT_TRUE(taking.taken[0].contains("\"station\":\"owl-test\"")) << taking.taken[0].toStdString();
    // The refusing receiver saw only one request in all, even though it answered with an error.
    EXPECT_EQ(refusing.given.size(), 1) << "a test send is never retried";
}

TEST_F(TestSendProcess, TestMailGoesOutOnceAndIsAnsweredInTheDialogsWords) {
    SmtpServerFixture server;
    // Stops at once if the SMTP fixture could not listen, since every case depends on it.
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    // The mail values are kept encoded in the settings file.
    const auto mailSection = [](quint16 port, const QString &to) {
        return QStringList{QStringLiteral("[EMAIL]"),
                           QStringLiteral("DATA01=") + PassEncode(QStringLiteral("owl@example.jp")),
                           QStringLiteral("DATA04=") + PassEncode(to),
                           QStringLiteral("DATA05=") + PassEncode(QStringLiteral("127.0.0.1")),
                           QStringLiteral("DATA06=") + PassEncode(QString::number(port))};
    };
    // mails is a running total, like taken in the alert test. Only the first case delivers, and
    // the closed port and the empty destination add nothing, so the total stays at 1.
    const struct {
        const char *name;
        QStringList settings;
        int exitCode;
        QString outputPart;
        int mails; // the server's mails after the run
    } cases[] = {
        {"taken", mailSection(server.port(), QStringLiteral("ops@example.jp")), 0, QStringLiteral("送信しました。\n"),
         1},
        {"server down", mailSection(SmtpServerFixture::closedPort(), QStringLiteral("ops@example.jp")), 1, QString(),
         1},
        {"no destination", mailSection(server.port(), QString()), 1, QStringLiteral("送信しませんでした"), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Run result = run(QStringLiteral("--send-test-mail"), c.settings);
        EXPECT_EQ(result.exitCode, c.exitCode);
        // An empty outputPart, as for the closed port, matches any output, so for that case only
        // the non-empty check below has any effect.
        EXPECT_TRUE(result.output.contains(c.outputPart)) << result.output.toStdString();
        EXPECT_FALSE(result.output.trimmed().isEmpty());
        EXPECT_EQ(server.mails().size(), c.mails);
    }
    // value(0) yields an empty mail rather than failing when the server holds none, so that
    // situation fails on the contains check.
    EXPECT_TRUE(QString::fromUtf8(server.mails().value(0).raw).contains(QStringLiteral("Test mail")));
}

} // namespace
