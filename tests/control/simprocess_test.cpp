// The built simulator's telnet services: device k listens on BASE + k - 1 and answers as that
// device; the password and the devices without "?sysDescr" come from the command line.
#include "control/telnetconversation.h"

#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The wait in milliseconds for the simulator process and for each conversation with it.
constexpr int Deadline = 30000; // generous: the machine may be busy building

// A base port whose next two ports are free too, found by listening on them for a moment.
quint16 freeBase() {
    // Asks the system for a port and then tries to listen on the two ports after it. All three
    // servers are closed at the end of each attempt, so the ports are free again when the base is
    // returned. After 50 failed attempts it returns 0, which the tests assert against.
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpServer first;
        first.listen(QHostAddress::LocalHost, 0);
        const quint16 base = first.serverPort();
        // Three consecutive ports must fit in a quint16; for example base 65534 would need 65536,
        // which does not fit.
        if (base > 65533)
            continue;
        QTcpServer second;
        QTcpServer third;
        if (second.listen(QHostAddress::LocalHost, base + 1) && third.listen(QHostAddress::LocalHost, base + 2))
            return base;
    }
    return 0;
}

class SimProcessTelnet : public ::testing::Test {
protected:
    // The simulator is killed after every test, whatever the result, so it never keeps holding its
    // ports.
    void TearDown() override {
        m_process.kill();
        m_process.waitForFinished(Deadline);
    }

    // Uses a new conversation for each call. The ended flag is set on any ending, but answers are
    // kept only for Information, so a refused login returns an empty optional.
    std::optional<TelnetAnswers> query(quint16 port, const QString &password) {
        TelnetConversation conversation;
        conversation.setLoginPause(20);
        std::optional<TelnetAnswers> answers;
        bool ended = false;
        QObject::connect(&conversation, &TelnetConversation::finished,
                         [&](TelnetConversation::Ending ending, int, const QString &, const TelnetAnswers &a) {
                             ended = true;
                             if (ending == TelnetConversation::Ending::Information)
                                 answers = a;
                         });
        conversation.tenletcnt(TelnetConversation::InformationQuery, QString(),
                               {QStringLiteral("127.0.0.1"), port, password});
        EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, Deadline));
        return answers;
    }

    // Sends one command line and waits for its ending.
    TelnetConversation::Ending command(quint16 port, const QString &line) {
        TelnetConversation conversation;
        conversation.setLoginPause(20);
        std::optional<TelnetConversation::Ending> ending;
        QObject::connect(&conversation, &TelnetConversation::finished,
                         [&](TelnetConversation::Ending e) { ending = e; });
        conversation.tenletcnt(TelnetConversation::Command, line,
                               {QStringLiteral("127.0.0.1"), port, QStringLiteral("tulip")});
        EXPECT_TRUE(QTest::qWaitFor([&] { return ending.has_value(); }, Deadline));
        // Reported as TimeOut when no ending arrived within the deadline.
        return ending.value_or(TelnetConversation::Ending::TimeOut);
    }

    QProcess m_process;
};

// --verbose prints every power command with its receive time to the millisecond, in the order
// they came, so the spacing of staggered commands can be read off the simulator's record.
TEST_F(SimProcessTelnet, VerboseRecordsEachPowerCommandWithItsReceiveTime) {
    const quint16 base = freeBase();
    ASSERT_NE(base, 0);
    // Starts two devices with notifications every 60000 ms, so notifications hardly interfere.
    // Device 1's telnet service is on base and device 2's on base + 1.
    m_process.start(QStringLiteral(ZOT_SIM_EXECUTABLE), {"--devices", "2", "--port", "9", "--interval", "60000",
                                                         "--telnet-port", QString::number(base), "--verbose"});
    QByteArray out;
    // Output is collected until "telnet on" appears, so the commands are sent only once the
    // simulator prints it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            out += m_process.readAllStandardOutput();
            return out.contains("telnet on");
        },
        Deadline))
        << m_process.readAllStandardError().toStdString();
    // Device 2 is commanded first, so the record has to list it before device 1 to show the
    // arrival order.
    ASSERT_EQ(command(base + 1, powerCommandLine(PowerAction::Off, 3)), TelnetConversation::Ending::CommandDone);
    ASSERT_EQ(command(base, powerCommandLine(PowerAction::On, 1)), TelnetConversation::Ending::CommandDone);

    static const QRegularExpression record(
        QStringLiteral("^(\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d) (device \\d+ outlet \\d+ \\w+)$"));
    QStringList commands;
    QList<QTime> times;
    // Every poll parses all of the output collected so far, and the lists are cleared first so no
    // line is counted twice. The wait ends when exactly two command records have been found.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            out += m_process.readAllStandardOutput();
            commands.clear();
            times.clear();
            for (const QByteArray &line : out.split('\n')) {
                const QRegularExpressionMatch match = record.match(QString::fromUtf8(line).trimmed());
                // Only record lines that contain " outlet " are counted.
                if (match.hasMatch() && match.captured(2).contains(QStringLiteral(" outlet "))) {
                    times << QTime::fromString(match.captured(1), QStringLiteral("HH:mm:ss.zzz"));
                    commands << match.captured(2);
                }
            }
            return commands.size() == 2;
        },
        Deadline))
        << out.toStdString();
    EXPECT_EQ(commands, (QStringList{QStringLiteral("device 2 outlet 3 Off"), QStringLiteral("device 1 outlet 1 On")}));
    // Both receive times must parse with milliseconds, in the form HH:mm:ss.zzz.
    EXPECT_TRUE(times[0].isValid() && times[1].isValid());
}

TEST_F(SimProcessTelnet, EachDeviceAnswersOnItsOwnPort) {
    const quint16 base = freeBase();
    ASSERT_NE(base, 0);
    m_process.start(QStringLiteral(ZOT_SIM_EXECUTABLE),
                    {"--devices", "3", "--port", "9", "--interval", "60000", "--telnet-port", QString::number(base),
                     "--telnet-password", "rose", "--telnet-no-sysdescr", "2"});
    ASSERT_TRUE(m_process.waitForReadyRead(Deadline)) << m_process.readAllStandardError().toStdString();
    // Each poll consumes what it reads, so "sending" has to turn up within a single read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_process.readAllStandardOutput().contains("sending"); }, Deadline));

    const auto first = query(base, QStringLiteral("rose"));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->AnsSysName, QStringLiteral("SIM001"));
    EXPECT_EQ(first->AnsSysDescr, QStringLiteral("Simulated power controller, 4 outlets"));

    const auto second = query(base + 1, QStringLiteral("rose"));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->AnsSysName, QStringLiteral("SIM002"));
    // Without a "?sysDescr" answer, the description comes from the device's "?model" answer.
    EXPECT_EQ(second->AnsSysDescr, QStringLiteral("SIM-PC4")); // asked "?model"

    // The third device expects "rose", so logging in with "tulip" gives no Information ending.
    EXPECT_FALSE(query(base + 2, QStringLiteral("tulip")).has_value()); // wrong password here
}

} // namespace
