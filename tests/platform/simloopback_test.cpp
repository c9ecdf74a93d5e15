// The built simulator against a real UDP socket on 127.0.0.1.
#include "sim/datagrambuilder.h"

#include <QHostAddress>
#include <QProcess>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// In milliseconds; used for starting, ending and receiving alike.
constexpr int Deadline = 30000; // generous: the machine may be busy building

class SimLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        // Port 0 lets the system pick a free loopback port, which runSimulator then passes to the
        // simulator.
        ASSERT_TRUE(m_socket.bind(QHostAddress::LocalHost, 0));
        // Datagrams are read only while events are processed, and QTest::qWaitFor processes them
        // during its waits.
        QObject::connect(&m_socket, &QUdpSocket::readyRead, [this] { drain(); });
    }

    void drain() {
        while (m_socket.hasPendingDatagrams()) {
            // The buffer is sized to the next pending datagram first, so readDatagram takes it
            // whole.
            QByteArray datagram(m_socket.pendingDatagramSize(), '\0');
            m_socket.readDatagram(datagram.data(), datagram.size());
            m_received.push_back(datagram);
        }
    }

    void TearDown() override {
        // Kills a simulator that an earlier failed assertion left running, so it does not outlive
        // the test.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(Deadline);
        }
    }

    // Runs the simulator towards the test socket and waits until it ends by itself.
    void runSimulator(QStringList arguments) {
        // Appended after the caller's arguments, so every run targets this fixture's socket
        // whatever the test passes.
        arguments << QStringLiteral("--port") << QString::number(m_socket.localPort());
        m_process.start(QStringLiteral(ZOT_SIM_EXECUTABLE), arguments);
        ASSERT_TRUE(m_process.waitForStarted(Deadline)) << m_process.errorString().toStdString();
        // The simulator ends on its own after its --count sends, and exit code 0 then shows that
        // it ran without error.
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, Deadline));
        EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_process.exitCode(), 0) << m_process.readAllStandardError().toStdString();
    }

    // Everything the simulator sent before it ended is already queued on loopback; waiting
    // covers a busy machine, the final drain picks up any surplus.
    bool waitForDatagrams(std::size_t count) {
        const bool arrived = QTest::qWaitFor([&] { return m_received.size() >= count; }, Deadline);
        drain();
        return arrived;
    }

    QUdpSocket m_socket;
    QProcess m_process;
    std::vector<QByteArray> m_received;
};

// Three devices sending twice each give 6 datagrams; counting them by the six bytes at offset 14
// shows that each device sent exactly two and that devices are numbered from 1.
TEST_F(SimLoopback, ThreeDevicesSendTwiceEach) {
    runSimulator({"--count", "2", "--devices", "3", "--interval", "20"});
    ASSERT_TRUE(waitForDatagrams(6));
    ASSERT_EQ(m_received.size(), 6u);

    std::map<QByteArray, int> perMac;
    for (const QByteArray &datagram : m_received) {
        ASSERT_GE(datagram.size(), 20);
        EXPECT_EQ(datagram.mid(8, 6), QByteArray::fromHex("0001000C0006"));
        EXPECT_EQ(datagram.mid(14, 3), QByteArray::fromHex("02A7C4"));
        EXPECT_EQ(datagram.right(2), QByteArray::fromHex("0000"));
        ++perMac[datagram.mid(14, 6)];
    }
    const std::map<QByteArray, int> expected{{QByteArray::fromHex("02A7C4000001"), 2},
                                             {QByteArray::fromHex("02A7C4000002"), 2},
                                             {QByteArray::fromHex("02A7C4000003"), 2}};
    EXPECT_EQ(perMac, expected);
}

TEST_F(SimLoopback, SilentDeviceStopsSending) {
    // With --silent 2, device 2 sends nothing, so the three datagrams that arrive all come from
    // device 1.
    runSimulator({"--count", "3", "--devices", "2", "--interval", "20", "--silent", "2"});
    ASSERT_TRUE(waitForDatagrams(3));
    ASSERT_EQ(m_received.size(), 3u);
    for (const QByteArray &datagram : m_received)
        EXPECT_EQ(datagram.mid(14, 6), QByteArray::fromHex("02A7C4000001"));
}

TEST_F(SimLoopback, LegacyFormSends182BytesWithTerminalNumbers) {
    // Devices start at 16, so the two terminal numbers at offset 4 are 0x0010 and 0x0011.
    runSimulator({"--count", "1", "--devices", "2", "--form", "legacy", "--first-device", "16", "--interval", "20"});
    ASSERT_TRUE(waitForDatagrams(2));
    ASSERT_EQ(m_received.size(), 2u);
    std::set<QByteArray> terminals;
    for (const QByteArray &datagram : m_received) {
        ASSERT_EQ(datagram.size(), DatagramBuilder::LegacySize);
        terminals.insert(datagram.mid(4, 2));
    }
    EXPECT_EQ(terminals, (std::set<QByteArray>{QByteArray::fromHex("0010"), QByteArray::fromHex("0011")}));
}

TEST_F(SimLoopback, SameSeedSendsSameBytes) {
    runSimulator({"--count", "3", "--interval", "10", "--seed", "77", "--with-temp", "all"});
    ASSERT_TRUE(waitForDatagrams(3));
    // Copied before clearing, because the second run sends to the same socket and is compared with
    // the first.
    const std::vector<QByteArray> first = m_received;
    m_received.clear();
    runSimulator({"--count", "3", "--interval", "10", "--seed", "77", "--with-temp", "all"});
    ASSERT_TRUE(waitForDatagrams(3));
    EXPECT_EQ(m_received, first);
}

TEST_F(SimLoopback, NonLoopbackHostIsRefusedWithExitCode2) {
    m_process.start(QStringLiteral(ZOT_SIM_EXECUTABLE), {"--host", "192.0.2.1", "--count", "1"});
    ASSERT_TRUE(m_process.waitForStarted(Deadline));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, Deadline));
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_process.exitCode(), 2);
    EXPECT_TRUE(m_process.readAllStandardError().contains("only to 127.0.0.1"));
}

} // namespace
