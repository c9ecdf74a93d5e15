// The telnet client against a bare TCP peer on 127.0.0.1: negotiation, line ends, text decoding.
#include "platform/telnetclient.h"

#include "rawpeer.h"

#include <QSignalSpy>
#include <QStringEncoder>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Upper bound in milliseconds for each wait; every wait returns as soon as its condition holds, so
// only a failing test runs into it.
constexpr int Deadline = 10000;

const QByteArray IAC_DO_TTYPE = QByteArray::fromHex("fffd18");
const QByteArray IAC_WILL_TTYPE = QByteArray::fromHex("fffb18");
const QByteArray TTYPE_SEND = QByteArray::fromHex("fffa1801fff0");
// The answer expected after TTYPE_SEND: the terminal-type subnegotiation with the text "dumb"
// between its opening and closing sequences.
const QByteArray TTYPE_IS_DUMB = QByteArray::fromHex("fffa1800") + "dumb" + QByteArray::fromHex("fff0");

class TelnetClientTest : public ::testing::Test {
protected:
    // Waits until both ends see the connection: the client's connected signal and the peer's own
    // flag. A failed ASSERT returns only from this helper, and the calling test then goes on to
    // its own checks.
    void connectClient() {
        QSignalSpy connected(&m_client, &TelnetClient::connected);
        m_client.setPort(m_peer.port());
        m_client.connectToHost(QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(connected.wait(Deadline));
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_peer.connected(); }, Deadline));
    }

    // Appends every decoded piece from dataAvailable and waits until at least length characters
    // arrived or Deadline passed; on time-out it returns whatever came, so the caller's comparison
    // shows the shortfall.
    QString receiveText(qsizetype length) {
        QString text;
        QObject::connect(&m_client, &TelnetClient::dataAvailable, [&text](const QString &piece) { text += piece; });
        (void)QTest::qWaitFor([&] { return text.size() >= length; }, Deadline);
        return text;
    }

    RawPeer m_peer;
    TelnetClient m_client;
};

TEST_F(TelnetClientTest, AnnouncesTerminalTypeDumbWhenAsked) {
    connectClient();
    m_peer.write(IAC_DO_TTYPE);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_peer.received().contains(IAC_WILL_TTYPE); }, Deadline));
    m_peer.write(TTYPE_SEND);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_peer.received().contains(TTYPE_IS_DUMB); }, Deadline))
        << m_peer.received().toHex().toStdString();
}

TEST_F(TelnetClientTest, RefusesToEchoAndAcceptsSuppressedGoAhead) {
    connectClient();
    m_peer.write(QByteArray::fromHex("fffd01fffb03")); // DO ECHO, WILL SGA
    const QByteArray wontEcho = QByteArray::fromHex("fffc01");
    const QByteArray doSga = QByteArray::fromHex("fffd03");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_peer.received().contains(wontEcho) && m_peer.received().contains(doSga); }, Deadline))
        << m_peer.received().toHex().toStdString();
}

TEST_F(TelnetClientTest, EveryLineEndsWithCarriageReturnLineFeed) {
    connectClient();
    // An empty line still goes out as a bare CR LF, which is why the expected bytes begin with it.
    m_client.sendLine(QString());
    m_client.sendLine(QStringLiteral("tulip"));
    m_client.sendLine(QStringLiteral("PON2"));
    const QByteArray expected("\r\ntulip\r\nPON2\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_peer.received().size() >= expected.size(); }, Deadline));
    EXPECT_EQ(m_peer.received(), expected);
}

TEST_F(TelnetClientTest, SendsShiftJisText) {
    connectClient();
    m_client.sendLine(QStringLiteral("電源"));
    const QByteArray expected = QByteArray::fromHex("93648cb90d0a");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_peer.received().size() >= expected.size(); }, Deadline));
    EXPECT_EQ(m_peer.received(), expected);
}

TEST_F(TelnetClientTest, DeliversTextWithoutTelnetCommands) {
    connectClient();
    // The three command bytes sit inside the word; the client must strip them and join the halves
    // into the 10 characters "Password: ".
    m_peer.write(QByteArrayLiteral("Pass") + QByteArray::fromHex("fffb03") + QByteArrayLiteral("word: "));
    EXPECT_EQ(receiveText(10), QStringLiteral("Password: "));
}

TEST_F(TelnetClientTest, DecodesShiftJisSplitAcrossPieces) {
    connectClient();
    // The double-byte character straddles the end of the first piece the client reads.
    const QString text = QString(TelnetClient::MaxPieceBytes - 1, u'x') + QStringLiteral("電源1");
    // receiveText counts decoded characters, so the wait is for text.size(), not for the byte
    // count of the CP932 encoding.
    m_peer.write(QStringEncoder("CP932").encode(text));
    EXPECT_EQ(receiveText(text.size()), text);
}

TEST_F(TelnetClientTest, RefusedConnectionIsReportedAsAnError) {
    QSignalSpy error(&m_client, &TelnetClient::errorOccurred);
    QSignalSpy connected(&m_client, &TelnetClient::connected);
    // closedPort() gives a port with no listener, so the connect is refused instead of hanging.
    m_client.setPort(closedPort());
    m_client.connectToHost(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(error.wait(Deadline));
    // The error signal carries a non-empty description as its first argument.
    EXPECT_FALSE(error.first().first().toString().isEmpty());
    EXPECT_TRUE(connected.isEmpty());
    EXPECT_FALSE(m_client.isConnected());
}

TEST_F(TelnetClientTest, PeerClosingIsReportedOnceAndOwnDisconnectSilently) {
    connectClient();
    QSignalSpy disconnected(&m_client, &TelnetClient::disconnected);
    QSignalSpy error(&m_client, &TelnetClient::errorOccurred);
    // Closing from the peer side must raise disconnected and no errorOccurred.
    m_peer.close();
    ASSERT_TRUE(disconnected.wait(Deadline));
    EXPECT_TRUE(error.isEmpty());

    // The peer accepts a second connection; the client's own disconnect must not add a second
    // disconnected, and the 50 ms wait gives a stray signal time to show.
    connectClient();
    m_client.disconnectFromHost();
    QTest::qWait(50);
    EXPECT_EQ(disconnected.size(), 1);
    EXPECT_FALSE(m_client.isConnected());
}

TEST_F(TelnetClientTest, SendingWhileNotConnectedIsIgnored) {
    // Sent before any connection: the peer must see only the later line, so nothing is queued for
    // after connecting.
    m_client.sendLine(QStringLiteral("lost"));
    connectClient();
    m_client.sendLine(QStringLiteral("kept"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_peer.received().size() >= 6; }, Deadline));
    EXPECT_EQ(m_peer.received(), QByteArray("kept\r\n"));
}

} // namespace
