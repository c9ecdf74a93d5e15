// Power commands end to end over 127.0.0.1: the conversation engine sends PON/POF/POR to the
// simulator's telnet service, and the simulated device's next notifications show the outlet
// switched.
#include "control/telnetconversation.h"

#include "sim/simulator.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr int Deadline = 10000;

// Power word of outlet o (from 1) in the outlet block 0110 of a notification, found by walking
// the blocks after the 8-byte header.
std::optional<int> outletPower(const QByteArray &datagram, int outlet) {
    qsizetype at = 8;
    while (at + 4 <= datagram.size()) {
        const auto *p = reinterpret_cast<const uchar *>(datagram.constData() + at);
        const quint16 type = qFromBigEndian<quint16>(p);
        const quint16 length = qFromBigEndian<quint16>(p + 2);
        if (length < 4)
            return std::nullopt;
        const qsizetype word = at + 4 + 2 + qsizetype(outlet - 1) * 6;
        if (type == 0x0110 && word + 2 <= datagram.size())
            return qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(datagram.constData() + word));
        at += length;
    }
    return std::nullopt;
}

class PowerCommand : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_station.bind(QHostAddress::LocalHost, 0));
        SimCommandLine::Options options;
        options.port = m_station.localPort();
        options.intervalMs = 40;
        options.telnetPort = 0;
        options.rebootMs = 300;
        m_simulator = std::make_unique<Simulator>(options);
        QString error;
        ASSERT_TRUE(m_simulator->start(&error)) << error.toStdString();
        ASSERT_NE(m_simulator->telnetPort(0), 0);
        m_conversation.setLoginPause(20);
    }

    // Runs one command conversation and waits for its ending.
    TelnetConversation::Ending command(PowerAction action, int outlet) {
        std::optional<TelnetConversation::Ending> ending;
        const auto connection = QObject::connect(
            &m_conversation, &TelnetConversation::finished,
            [&](TelnetConversation::Ending e, int, const QString &, const TelnetAnswers &) {
                ending = e;
                // Everything sent so far left before the acknowledgement was read.
                while (m_station.hasPendingDatagrams())
                    m_station.receiveDatagram();
            });
        m_conversation.tenletcnt(TelnetConversation::Command, powerCommandLine(action, outlet),
                                 {QStringLiteral("127.0.0.1"), m_simulator->telnetPort(0), QStringLiteral("tulip")});
        const bool ended = QTest::qWaitFor([&] { return ending.has_value(); }, Deadline);
        QObject::disconnect(connection);
        return ended ? *ending : TelnetConversation::Ending::TimeOut;
    }

    // Power of the outlet in the next notification that arrives.
    std::optional<int> nextPower(int outlet) {
        if (!QTest::qWaitFor([this] { return m_station.hasPendingDatagrams(); }, Deadline))
            return std::nullopt;
        return outletPower(m_station.receiveDatagram().data(), outlet);
    }

    QUdpSocket m_station;
    std::unique_ptr<Simulator> m_simulator;
    TelnetConversation m_conversation;
};

TEST_F(PowerCommand, OffThenOnShowInTheNextNotification) {
    ASSERT_EQ(command(PowerAction::Off, 2), TelnetConversation::Ending::CommandDone);
    EXPECT_EQ(nextPower(2), std::optional<int>(0));
    EXPECT_EQ(nextPower(2), std::optional<int>(0));

    ASSERT_EQ(command(PowerAction::On, 2), TelnetConversation::Ending::CommandDone);
    EXPECT_EQ(nextPower(2), std::optional<int>(1));
}

TEST_F(PowerCommand, RebootIsOffForAWhileThenOnAgain) {
    ASSERT_EQ(command(PowerAction::On, 3), TelnetConversation::Ending::CommandDone);
    ASSERT_EQ(command(PowerAction::Reboot, 3), TelnetConversation::Ending::CommandDone);
    EXPECT_EQ(nextPower(3), std::optional<int>(0));
    std::optional<int> power;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            power = nextPower(3);
            return power == 1;
        },
        Deadline));
}

TEST_F(PowerCommand, OutletTheDeviceLacksIsNotAcknowledged) {
    m_conversation.setTimeLimit(300);
    EXPECT_EQ(command(PowerAction::Off, 5), TelnetConversation::Ending::TimeOut); // a four-outlet device
}

} // namespace
