#include "platform/udpreceiver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace {

const QHostAddress loopback(QHostAddress::LocalHost);

// Waits for a condition, never for a fixed time; the limit only ends a test that would hang.
template <typename Condition> bool waitFor(Condition condition) { return QTest::qWaitFor(condition, 10000); }

} // namespace

TEST(UdpReceiver, DeliversBytesWithDottedSenderAddressAndPort) {
    UdpReceiver receiver;
    QString error;
    ASSERT_TRUE(receiver.bind(0, &error)) << error.toStdString();
    ASSERT_TRUE(receiver.isBound());
    ASSERT_NE(receiver.localPort(), 0);
    QSignalSpy spy(&receiver, &UdpReceiver::datagramReceived);

    QUdpSocket sender;
    ASSERT_TRUE(sender.bind(loopback, 0));
    const QByteArray payload = QByteArray::fromHex("0100010E0000000000010000C0006FFFFFF00");
    ASSERT_EQ(sender.writeDatagram(payload, loopback, receiver.localPort()), payload.size());
    const QByteArray withZeroes("\x00\xff\x00", 3);
    ASSERT_EQ(sender.writeDatagram(withZeroes, loopback, receiver.localPort()), withZeroes.size());

    ASSERT_TRUE(waitFor([&] { return spy.count() == 2; }));
    EXPECT_EQ(spy.at(0).at(0).toByteArray(), payload);
    EXPECT_EQ(spy.at(0).at(1).toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(spy.at(0).at(2).value<quint16>(), sender.localPort());
    EXPECT_EQ(spy.at(1).at(0).toByteArray(), withZeroes);
}

// Every size a datagram over IPv4 can have arrives whole and at its own size, in order.
TEST(UdpReceiver, DatagramsOfEverySizeArriveWhole) {
    UdpReceiver receiver;
    ASSERT_TRUE(receiver.bind(0));
    QSignalSpy spy(&receiver, &UdpReceiver::datagramReceived);
    QUdpSocket sender;
    ASSERT_TRUE(sender.bind(loopback, 0));
    QList<QByteArray> sent;
    for (const int size : {0, 1, 1500, 65507, 7}) {
        QByteArray payload(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            payload[i] = char(i * 7 + size);
        ASSERT_EQ(sender.writeDatagram(payload, loopback, receiver.localPort()), size);
        sent << payload;
    }
    ASSERT_TRUE(waitFor([&] { return spy.count() == sent.size(); }));
    for (int i = 0; i < sent.size(); ++i)
        EXPECT_EQ(spy.at(i).at(0).toByteArray(), sent[i]) << "datagram " << i;
}

TEST(UdpReceiver, PortInUseIsRefusedWithAReason) {
    struct Case {
        const char *holder;
        QAbstractSocket::BindMode mode;
    };
    // A holder that allows sharing must not let the station silently share its port either.
    const Case cases[] = {
        {"exclusive", QAbstractSocket::DontShareAddress},
        {"sharing", QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint},
        {"platform default", QAbstractSocket::DefaultForPlatform},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.holder);
        QUdpSocket holder;
        ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0, c.mode));

        UdpReceiver receiver;
        QString error;
        EXPECT_FALSE(receiver.bind(holder.localPort(), &error));
        EXPECT_FALSE(receiver.isBound());
        EXPECT_EQ(receiver.localPort(), 0);
        EXPECT_EQ(error, QStringLiteral("ポートは他のプログラムが使用中です"));
    }
}

TEST(UdpReceiver, BoundPortIsNotSharedWithALaterSocket) {
    UdpReceiver first;
    ASSERT_TRUE(first.bind(0));
    UdpReceiver second;
    QString error;
    EXPECT_FALSE(second.bind(first.localPort(), &error));
    EXPECT_FALSE(error.isEmpty());

    QUdpSocket sharing;
    EXPECT_FALSE(sharing.bind(QHostAddress::AnyIPv4, first.localPort(),
                              QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
}

TEST(UdpReceiver, UnbindStopsDeliveryAndFreesThePort) {
    UdpReceiver receiver;
    ASSERT_TRUE(receiver.bind(0));
    const quint16 port = receiver.localPort();
    QSignalSpy spy(&receiver, &UdpReceiver::datagramReceived);

    receiver.unbind();
    EXPECT_FALSE(receiver.isBound());
    EXPECT_EQ(receiver.localPort(), 0);

    // A plain socket now owns the port; once it has the datagram, the receiver has had its chance too.
    QUdpSocket successor;
    ASSERT_TRUE(successor.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress));
    QUdpSocket sender;
    ASSERT_EQ(sender.writeDatagram(QByteArray("after stop"), loopback, port), 10);
    ASSERT_TRUE(waitFor([&] { return successor.hasPendingDatagrams(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);
}

TEST(UdpReceiver, BindsAgainAfterUnbind) {
    UdpReceiver receiver;
    ASSERT_TRUE(receiver.bind(0));
    receiver.unbind();
    ASSERT_TRUE(receiver.bind(0));
    QSignalSpy spy(&receiver, &UdpReceiver::datagramReceived);
    QUdpSocket sender;
    ASSERT_EQ(sender.writeDatagram(QByteArray("again"), loopback, receiver.localPort()), 5);
    ASSERT_TRUE(waitFor([&] { return spy.count() == 1; }));
    EXPECT_EQ(spy.at(0).at(0).toByteArray(), QByteArray("again"));
}

TEST(UdpReceiver, HandlerThatUnbindsGetsNoFurtherDatagrams) {
    UdpReceiver receiver;
    ASSERT_TRUE(receiver.bind(0));
    const quint16 port = receiver.localPort();
    int delivered = 0;
    QObject::connect(&receiver, &UdpReceiver::datagramReceived, &receiver, [&] {
        ++delivered;
        receiver.unbind();
    });
    QUdpSocket sender;
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(sender.writeDatagram(QByteArray("queued"), loopback, port), 6);
    ASSERT_TRUE(waitFor([&] { return delivered > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 1);
}

// A burst whose handling takes longer than a slice lets the event loop run in between (timers,
// painting), and still arrives whole and in order.
TEST(UdpReceiver, LongBurstLeavesTheEventLoopTurnsInOrder) {
    UdpReceiver receiver;
    ASSERT_TRUE(receiver.bind(0));
    QList<int> order;
    int deliveredWhenTimerFired = -1;
    QObject::connect(&receiver, &UdpReceiver::datagramReceived, &receiver, [&](const QByteArray &bytes) {
        if (order.isEmpty())
            QTimer::singleShot(0, &receiver, [&] { deliveredWhenTimerFired = int(order.size()); });
        order.append(bytes.toInt());
        QElapsedTimer busy; // a slow handler: a slice holds about two of these
        busy.start();
        while (busy.elapsed() < UdpReceiver::SliceMs / 2 + 1) {
        }
    });
    QUdpSocket sender;
    constexpr int count = 6;
    for (int i = 0; i < count; ++i)
        ASSERT_GT(sender.writeDatagram(QByteArray::number(i), loopback, receiver.localPort()), 0);
    ASSERT_TRUE(waitFor([&] { return order.size() >= count; }));
    EXPECT_EQ(order, QList<int>({0, 1, 2, 3, 4, 5}));
    EXPECT_GT(deliveredWhenTimerFired, 0);
    EXPECT_LT(deliveredWhenTimerFired, count) << "the timer only ran after the whole burst";
}

// The first datagram after a quiet spell is handled at once and starts a gathering spell; those
// that follow within it wait in the socket and are handled together, in order, when it ends; a
// spell that brings nothing new ends the gathering, so the next datagram is handled at once.
TEST(UdpReceiver, DatagramsFollowingWithinASpellAreGatheredInOrder) {
    UdpReceiver receiver(nullptr, 1000);
    ASSERT_TRUE(receiver.bind(0));
    QList<int> order;
    QObject::connect(&receiver, &UdpReceiver::datagramReceived, &receiver,
                     [&](const QByteArray &bytes) { order.append(bytes.toInt()); });
    QUdpSocket sender;
    auto send = [&](int n) { return sender.writeDatagram(QByteArray::number(n), loopback, receiver.localPort()) > 0; };

    EXPECT_FALSE(receiver.gathering());
    ASSERT_TRUE(send(0));
    ASSERT_TRUE(waitFor([&] { return !order.isEmpty(); }));
    EXPECT_TRUE(receiver.gathering());
    for (int n = 1; n <= 4; ++n) {
        ASSERT_TRUE(send(n));
        QTest::qWait(10); // the socket signals while the loop runs; the datagram stays in it
    }
    EXPECT_EQ(order, QList<int>{0}) << "held until the spell ends";
    ASSERT_TRUE(waitFor([&] { return order.size() == 5; }));
    EXPECT_EQ(order, QList<int>({0, 1, 2, 3, 4}));

    ASSERT_TRUE(waitFor([&] { return !receiver.gathering(); })) << "a spell with nothing new ends the gathering";
    ASSERT_TRUE(send(5));
    ASSERT_TRUE(waitFor([&] { return order.size() == 6; }));
    EXPECT_EQ(order.last(), 5);
    EXPECT_TRUE(receiver.gathering());
}

// A flood is not gathered: after a read of many datagrams the socket is read at every turn, so
// the next datagram is handled without waiting for a spell (a minute here).
TEST(UdpReceiver, AFloodIsReadAtEveryTurnNotGathered) {
    UdpReceiver receiver(nullptr, 60 * 1000);
    ASSERT_TRUE(receiver.bind(0));
    int received = 0;
    QObject::connect(&receiver, &UdpReceiver::datagramReceived, &receiver, [&] { ++received; });
    QUdpSocket sender;
    const int flood = int(UdpReceiver::GatherAtMost) + 10;
    // Sent without returning to the event loop, so the first read finds all of them.
    for (int i = 0; i < flood; ++i)
        ASSERT_GT(sender.writeDatagram(QByteArray::number(i), loopback, receiver.localPort()), 0);
    ASSERT_TRUE(waitFor([&] { return received == flood; }));
    EXPECT_FALSE(receiver.gathering());
    ASSERT_GT(sender.writeDatagram(QByteArray("next"), loopback, receiver.localPort()), 0);
    EXPECT_TRUE(waitFor([&] { return received == flood + 1; })) << "the datagram after a flood waited for a spell";
}

TEST(UdpReceiver, BurstIsReceivedWhole) {
    QFile rmemMax(QStringLiteral("/proc/sys/net/core/rmem_max"));
    if (rmemMax.open(QIODevice::ReadOnly) && rmemMax.readAll().trimmed().toLongLong() < 4 * 1024 * 1024)
        GTEST_SKIP() << "the system caps socket buffers below 4 MB (net.core.rmem_max)";

    UdpReceiver receiver;
    ASSERT_TRUE(receiver.bind(0));
    int received = 0;
    int misordered = 0;
    QObject::connect(&receiver, &UdpReceiver::datagramReceived, &receiver, [&](const QByteArray &bytes) {
        if (bytes.left(4).toInt() != received)
            ++misordered;
        ++received;
    });

    // Sent without returning to the event loop, so all of it waits in the socket buffer at once.
    constexpr int count = 2000;
    QUdpSocket sender;
    for (int i = 0; i < count; ++i) {
        const QByteArray datagram = QByteArray::number(i).rightJustified(4, '0') + QByteArray(240, 'x');
        ASSERT_EQ(sender.writeDatagram(datagram, loopback, receiver.localPort()), datagram.size());
    }
    ASSERT_TRUE(waitFor([&] { return received >= count; })) << received << " of " << count;
    EXPECT_EQ(received, count);
    EXPECT_EQ(misordered, 0);
}
