// The telnet conversation engine: its text rules, and whole conversations over real TCP on
// 127.0.0.1 against the simulator's telnet service and against bare peers that misbehave.
#include "control/telnetconversation.h"

#include "data/devicetables.h"
#include "data/passcodec.h"
#include "sim/simtelnetservice.h"

#include "rawpeer.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Upper bound in milliseconds for each wait; conversations that work end well before it.
constexpr int Deadline = 10000;
using Ending = TelnetConversation::Ending;

// ---- text rules ---------------------------------------------------------------------------

struct AppendCase {
    const char *name;
    int bufferLength;
    int pieceLength;
    QString expected; // built from the buffer "0123..." (as letters) and the piece "x..."
};

// Gives n characters cycling a to z, for example letters(28) ends in "ab", so the point where a
// buffer was cut shows in the compared text.
QString letters(int n) {
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'a' + i % 26);
    return s;
}

TEST(TelnetBuffer, AppendKeepsAtMost255CharactersUnlessOnePieceIsLonger) {
    const QString x10(10, u'x');
    const QString x300(300, u'x');
    // With 245 buffered and a 10-character piece the total reaches 255, so the first 10 buffered
    // characters are dropped: 235 + 10 = 245 remain. At 244 + 10 = 254 nothing is dropped. A piece
    // of 255 or more replaces the buffer whole.
    const std::vector<AppendCase> cases{
        {"plain append below the limit", 100, 10, letters(100) + x10},
        {"reaching 254 still appends", 244, 10, letters(244) + x10},
        {"reaching 255 drops the first k and cuts", 245, 10, letters(245).mid(10, 245) + x10},
        {"a full buffer keeps its tail", 255, 10, letters(255).mid(10, 245) + x10},
        {"a piece of exactly 255 replaces", 50, 255, QString(255, u'x')},
        {"a longer piece replaces whole", 200, 300, x300},
    };
    for (const AppendCase &c : cases) {
        QString buffer = letters(c.bufferLength);
        TelnetConversation::appendLimited(buffer, QString(c.pieceLength, u'x'));
        EXPECT_EQ(buffer, c.expected) << c.name;
        // The bound: at most 255, or the piece's own length when that alone is longer.
        EXPECT_LE(buffer.size(), std::max(255, c.pieceLength)) << c.name;
    }
}

TEST(TelnetBuffer, ManySmallPiecesNeverGrowPast255) {
    QString buffer;
    // Piece lengths cycle from 1 to 37, so the limit is crossed at many different fill levels; the
    // bound must hold after each piece.
    for (int i = 0; i < 5000; ++i) {
        TelnetConversation::appendLimited(buffer, QString(1 + i % 37, u'y'));
        ASSERT_LE(buffer.size(), 255) << "after piece " << i;
    }
}

TEST(TelnetAnswer, ValueIsTheQuotedTextAfterTheFirstEquals) {
    // The value is the text between the quote right after the first "=" and the next quote; an
    // empty pair, an unclosed quote, a blank before the quote or no "=" all give an empty string.
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("debOlName=\"A,B,C,D\"\r\nSIM001> "), QStringLiteral("A,B,C,D")},
        {QStringLiteral("echo\r\nsysName=\"Y\"\r\n"), QStringLiteral("Y")},
        {QStringLiteral("sysDescr=\"\"\r\n"), QString()},
        {QStringLiteral("sysName=\"half"), QString()},            // closing quote not arrived yet
        {QStringLiteral("sysName= \"Y\""), QString()},            // a blank before the quote
        {QStringLiteral("a=\"1\" b=\"2\""), QStringLiteral("1")}, // the first "=" counts
        {QStringLiteral("no answer here"), QString()},
    };
    for (const auto &[buffer, value] : cases)
        EXPECT_EQ(TelnetConversation::answerValue(buffer), value) << buffer.toStdString();
}

TEST(TelnetConfirmation, NamesTheDeviceAndEachOutletWithCarriageReturns) {
    TelnetAnswers answers;
    answers.AnsOlName = QStringLiteral("A,B,C,D");
    answers.AnsSysDescr = QStringLiteral("X");
    answers.AnsSysName = QStringLiteral("Y");
    // Lines are split by CR alone; the heading and the device name are each followed by an empty
    // line, and the outlet names are taken in order from the comma list in AnsOlName.
    EXPECT_EQ(telnetConfirmationText(answers, 4),
              QStringLiteral("下記の情報を設定に入力しますか？\r\r機器名称 : Y\r\r"
                             "アウトレット1:A\rアウトレット2:B\rアウトレット3:C\rアウトレット4:D\r"));
    // More outlets than names: the missing names are empty.
    EXPECT_EQ(telnetConfirmationText(answers, 5).right(9), QStringLiteral("アウトレット5:\r"));
    EXPECT_EQ(telnetConfirmationText(answers, 0),
              QStringLiteral("下記の情報を設定に入力しますか？\r\r機器名称 : Y\r\r"));
}

TEST(TelnetPowerCommand, VerbFollowedByOutletNumber) {
    EXPECT_EQ(powerCommandLine(PowerAction::On, 1), QStringLiteral("PON1"));
    EXPECT_EQ(powerCommandLine(PowerAction::Off, 3), QStringLiteral("POF3"));
    EXPECT_EQ(powerCommandLine(PowerAction::Reboot, 8), QStringLiteral("POR8"));
}

TEST(TelnetCommandAnswer, PlainRefusalsAreToldFromAcknowledgements) {
    // A refusal is told from its wording, also after an echoed command line and in "Permission
    // DENIED."; "OK.", an outlet acknowledgement, babble and an empty answer are no refusal.
    const std::vector<std::pair<QString, bool>> cases{
        {QStringLiteral("Command not found."), true},
        {QStringLiteral("POF3\r\nNo such outlet."), true},
        {QStringLiteral("ERROR: busy."), true},
        {QStringLiteral("Invalid parameter."), true},
        {QStringLiteral("Permission DENIED."), true},
        {QStringLiteral("Incorrect outlet number."), true},
        {QStringLiteral("OK."), false},
        {QStringLiteral("POF3\r\nOutlet 3 OFF."), false},
        {QStringLiteral("\x01\xff\u00e9q.\x7f"), false}, // babble is no refusal: the outcome check catches it
        {QString(), false},
    };
    for (const auto &[answer, refuses] : cases)
        EXPECT_EQ(answerRefusesCommand(answer), refuses) << answer.toStdString();
}

TEST(TelnetCommandAnswer, QuotedCleanedOnOneLineAndCut) {
    const QString replacement(QChar::ReplacementCharacter);
    // The quote turns CR LF and tabs into single blanks, drops escape sequences and control
    // characters, shows each replacement character as "?", trims the ends and cuts to
    // AnswerQuoteLength, so the 200 x's lose their final ".".
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("\r\nCommand not found.\r\nSIM001> "), QStringLiteral("Command not found. SIM001>")},
        {QStringLiteral("\x1b[31mError\x1b[0m.\x07"), QStringLiteral("Error.")},
        {QStringLiteral("a") + replacement + replacement + QChar(1) + QStringLiteral("b\x7f\tc."),
         QStringLiteral("a??b c.")},
        {QString(200, u'x') + u'.', QString(AnswerQuoteLength, u'x')},
        {QStringLiteral("\r\n\x03"), QString()},
    };
    for (const auto &[answer, quoted] : cases) {
        const QString got = quotedAnswer(answer);
        EXPECT_EQ(got, quoted) << answer.toStdString();
        EXPECT_LE(got.size(), AnswerQuoteLength);
    }
}

TEST(TelnetPort, WholeNumbersFrom1To65535) {
    // Surrounding blanks and leading zeros are accepted; 0 is returned for anything out of range,
    // signed, mixed with letters or empty, and also for "0" itself, so a zero port reads the same
    // as a rejected text.
    const std::vector<std::pair<QString, quint16>> cases{
        {"23", 23},   {"0023", 23}, {" 2323 ", 2323}, {"65535", 65535}, {"0", 0},
        {"65536", 0}, {"-23", 0},   {"2x", 0},        {"", 0},
    };
    for (const auto &[text, port] : cases)
        EXPECT_EQ(telnetPortFromText(text), port) << text.toStdString();
}

struct TargetCase {
    const char *name;
    QString connectSetting;
    QString expectedHost;
    quint16 expectedPort;
    QString expectedPassword;
};

TEST(TelnetCommandTarget, RowPasswordAndPortWithDialogFallback) {
    // The row stores the password encoded, so the setting carries PassEncode("secret") and the
    // target must hand back the decoded text.
    const QString secret = PassEncode(QStringLiteral("secret"));
    const TelnetTarget fallback{QStringLiteral("10.9.9.9"), 2300, QStringLiteral("tulip")};
    const std::vector<TargetCase> cases{
        {"configured address, own password and port", "telnet,192.168.0.5,23," + secret + ",2323,0,1", "192.168.0.5",
         2323, "secret"},
        {"received address when field 6 is 1", "http,192.168.0.5,80," + secret + ",23,1,1", "127.0.0.1", 23, "secret"},
        {"no stored password and no port: the dialog's", "telnet,192.168.0.5,23,,,0,1", "192.168.0.5", 2300, "tulip"},
        {"undecodable password and bad port: the dialog's", "telnet,192.168.0.5,23,tulip,abc,0,1", "192.168.0.5", 2300,
         "tulip"},
        {"empty setting: empty host", "", "", 2300, "tulip"},
    };
    for (const TargetCase &c : cases) {
        DeviceTables tables;
        // Each case gets fresh tables with the IpAddress cell always filled, so only the sixth
        // field decides whether that address is used.
        tables.StringGrid1.setCell(DeviceColumn::ConnectSetting, 12, c.connectSetting);
        tables.StringGrid1.setCell(DeviceColumn::IpAddress, 12, QStringLiteral("127.0.0.1"));
        const TelnetTarget target = telnetCommandTarget(tables, 12, fallback);
        EXPECT_EQ(target.host, c.expectedHost) << c.name;
        EXPECT_EQ(target.port, c.expectedPort) << c.name;
        EXPECT_EQ(target.password, c.expectedPassword) << c.name;
    }
}

// ---- conversations ------------------------------------------------------------------------

struct Finished {
    Ending ending;
    int mode;
    QString message;
    TelnetAnswers answers;
};

class Conversation : public ::testing::Test {
protected:
    Conversation() {
        // A short login pause keeps every conversation here quick; tests that need a longer one
        // set it again before starting.
        m_conversation.setLoginPause(20);
        QObject::connect(&m_conversation, &TelnetConversation::finished,
                         [this](Ending ending, int mode, const QString &message, const TelnetAnswers &answers) {
                             // Step, running flag and failure are read inside the handler, at the
                             // moment of the ending, because the conversation may change them
                             // later.
                             m_endings.push_back({ending, mode, message, answers});
                             m_stepAtEnd = m_conversation.TelnetStep();
                             m_runningAtEnd = m_conversation.isRunning();
                             m_failureAtEnd = m_conversation.failure();
                         });
    }

    // Starts a service for a four-outlet device on a free port.
    SimTelnetService &startService(SimTelnetService::Setup setup = {}) {
        m_service = std::make_unique<SimTelnetService>(setup);
        QString error;
        // EXPECT rather than ASSERT, because a fatal gtest assertion needs a void function and
        // this one returns the service; port 0 lets the system pick a free port.
        EXPECT_TRUE(m_service->listen(0, &error)) << error.toStdString();
        return *m_service;
    }

    // The default password is the one the simulator accepts; the wrong-password test passes "rose"
    // instead.
    TelnetTarget target(quint16 port, const QString &password = QStringLiteral("tulip")) const {
        return {QStringLiteral("127.0.0.1"), port, password};
    }

    // Waits for the ending; fails when none or more than one came.
    const Finished &waitForEnding() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_endings.empty(); }, Deadline)) << "no ending";
        // When no ending came, a static TimeOut record with mode -1 is returned, so callers can
        // still read its fields after the failed EXPECT without touching an empty vector.
        static const Finished none{Ending::TimeOut, -1, {}, {}};
        return m_endings.empty() ? none : m_endings.front();
    }

    TelnetConversation m_conversation;
    std::unique_ptr<SimTelnetService> m_service;
    std::vector<Finished> m_endings;
    // Defaults that an ending overwrites, so a test can tell whether the handler ran at all.
    int m_stepAtEnd = -1;
    bool m_runningAtEnd = true;
    TelnetConversation::Failure m_failureAtEnd = TelnetConversation::Failure::None;
};

TEST_F(Conversation, InformationQueryReturnsNamesDescriptionAndName) {
    SimTelnetService &service = startService();
    // tenletcnt only starts the conversation; it runs on the event loop, so isRunning is already
    // true on return.
    m_conversation.tenletcnt(TelnetConversation::InformationQuery, QString(), target(service.port()));
    EXPECT_TRUE(m_conversation.isRunning());
    const Finished &end = waitForEnding();
    ASSERT_EQ(end.ending, Ending::Information) << end.message.toStdString();
    EXPECT_EQ(end.mode, TelnetConversation::InformationQuery);
    EXPECT_TRUE(end.message.isEmpty());
    EXPECT_EQ(end.answers.AnsOlName, QStringLiteral("電源1,電源2,電源3,電源4"));
    EXPECT_EQ(end.answers.AnsSysDescr, service.sysDescr());
    EXPECT_EQ(end.answers.AnsSysName, QStringLiteral("SIM001"));
    EXPECT_EQ(end.answers.outletName(3), QStringLiteral("電源3"));
    EXPECT_EQ(m_stepAtEnd, TelnetConversation::Idle);
    EXPECT_FALSE(m_runningAtEnd);
    EXPECT_TRUE(telnetConfirmationText(end.answers, 4).contains(QStringLiteral("\rアウトレット4:電源4\r")));

    QTest::qWait(100); // nothing follows the ending, least of all the time-out message
    EXPECT_EQ(m_endings.size(), 1u);
}

TEST_F(Conversation, DeviceWithoutSysDescrIsAskedForItsModel) {
    SimTelnetService::Setup setup;
    // Number 7 shows in the device name "SIM007"; without sysDescr the conversation falls back to
    // asking ?model.
    setup.number = 7;
    setup.knowsSysDescr = false;
    SimTelnetService &service = startService(setup);
    m_conversation.tenletcnt(TelnetConversation::InformationQuery, QString(), target(service.port()));
    const Finished &end = waitForEnding();
    ASSERT_EQ(end.ending, Ending::Information);
    EXPECT_EQ(end.answers.AnsSysDescr, service.model());
    EXPECT_EQ(end.answers.AnsSysName, QStringLiteral("SIM007"));
}

TEST_F(Conversation, WrongPasswordEndsWithItsMessageOnly) {
    SimTelnetService &service = startService();
    // Shortened so that the 600 ms wait below runs past the limit.
    m_conversation.setTimeLimit(400);
    m_conversation.tenletcnt(TelnetConversation::InformationQuery, QString(), target(service.port(), "rose"));
    const Finished &end = waitForEnding();
    EXPECT_EQ(end.ending, Ending::WrongPassword);
    EXPECT_EQ(end.message, QStringLiteral("パスワードが違います"));
    EXPECT_TRUE(end.answers.AnsSysName.isEmpty());
    QTest::qWait(600); // past the shortened limit: no time-out message follows
    EXPECT_EQ(m_endings.size(), 1u);
}

TEST_F(Conversation, SentBytesFollowTheDialogueInOrder) {
    // A scripted device that answers only after each expected line, and records what it got.
    RawPeer peer;
    peer.onConnected([&peer] { peer.write("login: "); });
    const std::vector<std::pair<QByteArray, QByteArray>> script{
        {"\r\n", ""},
        {"pw\r\n", "ok >"},
        {"?debOlName\r\n", "debOlName=\"A,B\"\r\n"},
        {"?sysDescr\r\n", "?sysDescr not found.\r\n"},
        {"?model\r\n", "model=\"M\"\r\n"},
        {"?sysName\r\n", "sysName=\"N\"\r\n"},
    };
    QByteArray expected;
    std::size_t next = 0;
    peer.onReceived([&] {
        // The reply for a script entry goes out once the received bytes cover all earlier lines
        // plus that entry; the loop lets several lines arriving in one read each get their reply,
        // for example "\r\npw\r\n" in one read sends "" and then "ok >".
        while (next < script.size() && peer.received().size() >= expected.size() + script[next].first.size()) {
            expected += script[next].first;
            peer.write(script[next].second);
            ++next;
        }
    });
    m_conversation.tenletcnt(TelnetConversation::InformationQuery, QString(), target(peer.port(), "pw"));
    const Finished &end = waitForEnding();
    // ?model appears only because the ?sysDescr answer carried no quoted value.
    EXPECT_EQ(peer.received(), QByteArray("\r\npw\r\n?debOlName\r\n?sysDescr\r\n?model\r\n?sysName\r\n"));
    ASSERT_EQ(end.ending, Ending::Information);
    EXPECT_EQ(end.answers.AnsOlName, QStringLiteral("A,B"));
    EXPECT_EQ(end.answers.AnsSysDescr, QStringLiteral("M"));
    EXPECT_EQ(end.answers.AnsSysName, QStringLiteral("N"));
}

TEST_F(Conversation, PasswordPromptDuringThePauseIsAnsweredAfterTheFirstLine) {
    RawPeer peer;
    peer.onConnected([&peer] { peer.write("Password: "); });
    // The prompt arrives while the 200 ms login pause runs; the password must still go out only
    // after the first empty line.
    m_conversation.setLoginPause(200);
    m_conversation.setTimeLimit(1000);
    m_conversation.tenletcnt(TelnetConversation::Command, QStringLiteral("POF2"), target(peer.port(), "pw"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.received().size() >= 6; }, Deadline));
    EXPECT_EQ(peer.received(), QByteArray("\r\npw\r\n"));
}

TEST_F(Conversation, ModelIsAskedOnlyOnceWhileNotFoundStaysUnanswered) {
    RawPeer peer;
    peer.onConnected([&peer] { peer.write("Password:"); });
    int modelAsked = 0;
    // Each reply is chosen from the end of all received bytes, so it answers only the newest line.
    peer.onReceived([&] {
        const QByteArray &got = peer.received();
        if (got.endsWith("pw\r\n"))
            peer.write(">");
        else if (got.endsWith("?debOlName\r\n"))
            peer.write("debOlName=\"A\"\r\n");
        else if (got.endsWith("?sysDescr\r\n"))
            peer.write("not found.\r\n");
        else if (got.endsWith("?model\r\n") && ++modelAsked == 1)
            for (int i = 0; i < 5; ++i)
                peer.write("still not found.\r\n"); // pieces without "="
    });
    m_conversation.setTimeLimit(500);
    m_conversation.tenletcnt(TelnetConversation::InformationQuery, QString(), target(peer.port(), "pw"));
    const Finished &end = waitForEnding();
    EXPECT_EQ(end.ending, Ending::TimeOut);
    EXPECT_EQ(peer.received().count("?model\r\n"), 1);
}

TEST_F(Conversation, SilentDeviceEndsAtTheTimeLimit) {
    RawPeer peer; // accepts and never says a word
    m_conversation.setTimeLimit(300);
    m_conversation.tenletcnt(TelnetConversation::InformationQuery, QString(), target(peer.port()));
    const Finished &end = waitForEnding();
    EXPECT_EQ(end.ending, Ending::TimeOut);
    EXPECT_EQ(end.message, QStringLiteral("接続が出来ませんでした"));
    EXPECT_TRUE(peer.connected());
    EXPECT_EQ(peer.received(), QByteArray("\r\n"));
    EXPECT_EQ(m_stepAtEnd, TelnetConversation::Idle);
    EXPECT_EQ(m_failureAtEnd, TelnetConversation::Failure::TimeLimit);
}

TEST_F(Conversation, LimitCoversConnectAndDialogueTogether) {
    // Each answer comes just in time for the next step, but the whole dialogue is too slow.
    RawPeer peer;
    QTimer drip;
    // Five replies 120 ms apart: the last comes about 600 ms after connecting, past the 350 ms
    // limit, although no single gap comes near it.
    drip.setInterval(120);
    const QList<QByteArray> replies{"Password:", ">", "debOlName=\"A\"\r\n", "sysDescr=\"X\"\r\n", "sysName=\"Y\"\r\n"};
    int sent = 0;
    QObject::connect(&drip, &QTimer::timeout, [&] {
        if (sent < replies.size())
            peer.write(replies[sent++]);
    });
    peer.onConnected([&drip] { drip.start(); });
    m_conversation.setTimeLimit(350);
    m_conversation.tenletcnt(TelnetConversation::InformationQuery, QString(), target(peer.port()));
    const Finished &end = waitForEnding();
    EXPECT_EQ(end.ending, Ending::TimeOut);
    EXPECT_TRUE(end.answers.AnsOlName.isEmpty()); // the answers so far are dropped
}

TEST_F(Conversation, EmptyHostAttemptsNothingAndEndsAtTheLimit) {
    m_conversation.setTimeLimit(100);
    // An empty target host: no connect is tried, the ending comes from the 100 ms limit and still
    // reports the Command mode.
    m_conversation.tenletcnt(TelnetConversation::Command, QStringLiteral("PON1"), TelnetTarget{});
    const Finished &end = waitForEnding();
    EXPECT_EQ(end.ending, Ending::TimeOut);
    EXPECT_EQ(end.mode, TelnetConversation::Command);
    EXPECT_EQ(m_failureAtEnd, TelnetConversation::Failure::TimeLimit);
}

TEST_F(Conversation, RefusedConnectionEndsAtOnce) {
    m_conversation.setTimeLimit(600000); // a ten-minute limit must not be waited for
    m_conversation.tenletcnt(TelnetConversation::InformationQuery, QString(), target(closedPort()));
    const Finished &end = waitForEnding();
    EXPECT_EQ(end.ending, Ending::TimeOut);
    EXPECT_EQ(end.message, QStringLiteral("接続が出来ませんでした"));
    // Failure tells a refused connect from a time limit, although both endings carry the same
    // message.
    EXPECT_EQ(m_failureAtEnd, TelnetConversation::Failure::Refused);
}

TEST_F(Conversation, ConnectThatNeverCompletesEndsAtTheLimit) {
    // UnansweredPort gives a port whose connects never complete; isValid checks it could be set
    // up.
    UnansweredPort port;
    ASSERT_TRUE(port.isValid());
    m_conversation.setTimeLimit(300);
    m_conversation.tenletcnt(TelnetConversation::InformationQuery, QString(), target(port.port()));
    const Finished &end = waitForEnding();
    EXPECT_EQ(end.ending, Ending::TimeOut);
    EXPECT_EQ(end.message, QStringLiteral("接続が出来ませんでした"));
    EXPECT_EQ(m_stepAtEnd, TelnetConversation::Idle);
    EXPECT_FALSE(m_runningAtEnd);
    EXPECT_EQ(m_failureAtEnd, TelnetConversation::Failure::TimeLimit);
    // Connects to the port were still waiting at the ending: the limit ended it, not a refusal.
    EXPECT_TRUE(port.connectsHang());
}

TEST_F(Conversation, DeviceClosingEarlyEndsAtOnce) {
    RawPeer peer;
    // The prompt is followed at once by a close; the ending must come on the close, long before
    // the ten-minute limit.
    peer.onConnected([&peer] {
        peer.write("Password: ");
        peer.close();
    });
    m_conversation.setTimeLimit(600000);
    m_conversation.tenletcnt(TelnetConversation::InformationQuery, QString(), target(peer.port()));
    const Finished &end = waitForEnding();
    EXPECT_EQ(end.ending, Ending::TimeOut);
    EXPECT_EQ(end.message, QStringLiteral("接続が出来ませんでした"));
    EXPECT_EQ(m_failureAtEnd, TelnetConversation::Failure::Closed);
}

TEST_F(Conversation, FloodOfTextKeepsTheBufferBoundedAndTheDialogueGoing) {
    RawPeer peer;
    // 1 << 20 bytes of text with no prompt come ahead of the password prompt.
    const QByteArray flood(1 << 20, 'z');
    peer.onConnected([&] {
        peer.write(flood);
        peer.write("Password:");
    });
    qsizetype largest = 0;
    QTimer probe;
    // A zero-interval timer fires once per turn of the event loop, sampling the largest buffer
    // seen while the flood is read.
    QObject::connect(&probe, &QTimer::timeout, [&] { largest = std::max(largest, m_conversation.TelnetBuf().size()); });
    probe.start(0);
    m_conversation.setTimeLimit(Deadline);
    m_conversation.tenletcnt(TelnetConversation::Command, QStringLiteral("PON1"), target(peer.port(), "pw"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.received().endsWith("pw\r\n"); }, Deadline))
        << peer.received().left(64).toStdString();
    EXPECT_LE(largest, TelnetClient::MaxPieceBytes);
    // After the password the step stays WaitLogin until ">" arrives; then PON1 goes out and "OK."
    // ends the conversation.
    EXPECT_EQ(m_conversation.TelnetStep(), TelnetConversation::WaitLogin);
    peer.write(">");
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.received().endsWith("PON1\r\n"); }, Deadline));
    peer.write("OK.");
    EXPECT_EQ(waitForEnding().ending, Ending::CommandDone);
}

// A peer that floods on its own thread as fast as the connection takes it: the conversation still
// logs in and ends on the acknowledgement, and the input is read a bounded slice per turn of the
// event loop, so a timer keeps getting its ticks while the flood is read.
TEST_F(Conversation, FloodIsReadInSlicesWhileTheEventLoopKeepsTurning) {
    constexpr qint64 FloodBytes = 4 * 1024 * 1024;
    // The peer floods, then expects the password "pw" and the command PON1, which it acknowledges.
    FloodingPeer peer(FloodBytes, "pw", "PON1");
    ASSERT_NE(peer.port(), 0);
    int ticks = 0;
    int ticksAtLogin = -1;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        ++ticks;
        // Notes the tick count when the password has gone out, that is, after the whole flood was
        // read.
        if (ticksAtLogin < 0 && m_conversation.TelnetStep() == TelnetConversation::WaitLogin)
            ticksAtLogin = ticks;
    });
    probe.start(0);
    m_conversation.setTimeLimit(60000);
    m_conversation.tenletcnt(TelnetConversation::Command, QStringLiteral("PON1"), target(peer.port(), "pw"));
    const Finished &end = waitForEnding();
    EXPECT_EQ(end.ending, Ending::CommandDone);
    EXPECT_EQ(m_conversation.commandAnswer(), QStringLiteral("OK."));
    EXPECT_TRUE(peer.flooded());
    EXPECT_TRUE(peer.acknowledged());
    // The flood stood before the password prompt: reading it took at least one turn per slice.
    EXPECT_GE(ticksAtLogin, int(FloodBytes / TelnetClient::MaxBytesPerTurn)) << "ticks " << ticks;
}

struct AnswerCase {
    const char *name;
    QByteArray answer;
    Ending ending;
    QString commandAnswer;
};

// What a device answers to the command line is kept as it came: an acceptance, a refusal and
// random bytes all end on their "." and are told apart above the conversation.
TEST_F(Conversation, CommandAnswerIsKeptForTheAuditTrail) {
    QByteArray babble;
    // A linear congruential step with a fixed seed gives the same 40 bytes every run; each byte
    // takes bits 16 to 23 of the state.
    quint32 seed = 12345;
    while (babble.size() < 40) {
        seed = seed * 1103515245u + 12345u;
        const char byte = char(seed >> 16);
        if (byte != '.' && byte != char(0xFF)) // no early acknowledgement, no telnet command
            babble += byte;
    }
    // The appended "." is the only one, so the acknowledgement ends exactly there.
    babble += '.';
    const std::vector<AnswerCase> cases{
        {"accepted", "\r\nOutlet 1 ON.\r\n", Ending::CommandDone, QStringLiteral("\r\nOutlet 1 ON.\r\n")},
        {"refused", "Command not found.\r\n>", Ending::CommandDone, QStringLiteral("Command not found.\r\n>")},
        {"babble", babble, Ending::CommandDone, QString()},
    };
    for (const AnswerCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Endings collect across cases on the same conversation; clearing them makes waitForEnding
        // see this case's ending.
        m_endings.clear();
        RawPeer peer;
        peer.onConnected([&peer] { peer.write("Password:"); });
        peer.onReceived([&] {
            if (peer.received().endsWith("pw\r\n"))
                peer.write(">");
            else if (peer.received().endsWith("PON1\r\n"))
                peer.write(c.answer);
        });
        m_conversation.tenletcnt(TelnetConversation::Command, QStringLiteral("PON1"), target(peer.port(), "pw"));
        const Finished &end = waitForEnding();
        EXPECT_EQ(end.ending, c.ending);
        if (!c.commandAnswer.isEmpty())
            EXPECT_EQ(m_conversation.commandAnswer(), c.commandAnswer);
        else
            EXPECT_TRUE(m_conversation.commandAnswer().endsWith(u'.')) << m_conversation.commandAnswer().toStdString();
        // All three end with CommandDone; only the "refused" answer counts as a refusal.
        EXPECT_EQ(answerRefusesCommand(m_conversation.commandAnswer()), c.name == std::string("refused"));
    }
}

TEST_F(Conversation, NewConversationDropsTheRunningOneWithoutAnEnding) {
    RawPeer silent;
    SimTelnetService &service = startService();
    m_conversation.tenletcnt(TelnetConversation::InformationQuery, QString(), target(silent.port()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.connected(); }, Deadline));
    // The second start comes while the first is connected to a silent peer; the first is dropped
    // without an ending, so exactly one ending, from the simulator, arrives.
    m_conversation.tenletcnt(TelnetConversation::InformationQuery, QString(), target(service.port()));
    const Finished &end = waitForEnding();
    EXPECT_EQ(end.ending, Ending::Information);
    QTest::qWait(100);
    EXPECT_EQ(m_endings.size(), 1u);
}

TEST_F(Conversation, CommandEndsAtTheFirstDotAfterTheCommand) {
    RawPeer peer;
    // Login text with dots comes before the command, and "switching" after it has none, so the
    // conversation must keep waiting.
    peer.onConnected([&peer] { peer.write("Welcome.\r\nPassword:"); });
    peer.onReceived([&] {
        if (peer.received().endsWith("pw\r\n"))
            peer.write("Logged in.\r\n>");
        else if (peer.received().endsWith("POF3\r\n"))
            peer.write("switching");
    });
    m_conversation.tenletcnt(TelnetConversation::Command, QStringLiteral("POF3"), target(peer.port(), "pw"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.received().endsWith("POF3\r\n"); }, Deadline));
    QTest::qWait(50);
    EXPECT_TRUE(m_endings.empty()); // "." before the command (login text) does not count
    EXPECT_EQ(m_conversation.TelnetStep(), TelnetConversation::WaitAcknowledge);
    peer.write(" done.");
    const Finished &end = waitForEnding();
    EXPECT_EQ(end.ending, Ending::CommandDone);
    EXPECT_EQ(end.mode, TelnetConversation::Command);
    EXPECT_TRUE(end.message.isEmpty());
    // After the ending the buffer is emptied, while the command text stays readable.
    EXPECT_TRUE(m_conversation.TelnetBuf().isEmpty());
    EXPECT_EQ(m_conversation.TelnetCmd(), QStringLiteral("POF3"));
}

} // namespace
