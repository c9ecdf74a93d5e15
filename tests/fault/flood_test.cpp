// A flood of garbage mixed with valid notifications against a station on a real UDP socket: it
// stays up, handles a valid datagram afterwards, and its resident memory comes back to within
// 10 MB of what it was before the flood.

#include "models/iconlistmodel.h"
#include "support/stationrig.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace stationrig;

namespace {

qint64 residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// Valid notifications of the registered device and of unknown senders, broken ones, legacy
// ones and random bytes.
QList<QByteArray> datagramPool() {
    QRandomGenerator random(424242);
    QList<QByteArray> pool;
    for (int i = 0; i < 64; ++i) {
        DeviceStatus status = fourOutletStatus(1 + quint32(i % 8));
        status.ping.outlets[1].words[PingRecord::Verdict] = quint16(i % 4);
        pool << DatagramBuilder::notification(status) << DatagramBuilder::legacyNotification(status)
             << DatagramBuilder::brokenNotification(status, DatagramBuilder::Fault(i % 5));
        QByteArray noise(int(random.bounded(1, 1500)), Qt::Uninitialized);
        for (char &b : noise)
            b = char(random.bounded(256));
        pool << noise;
        QByteArray spoiled = DatagramBuilder::notification(status);
        for (int k = 0; k < 8; ++k)
            spoiled[int(random.bounded(spoiled.size()))] = char(random.bounded(256));
        pool << spoiled;
    }
    return pool;
}

// Sends the pool round and round at about rate datagrams a second for the given time.
void flood(quint16 port, const QList<QByteArray> &pool, int rate, std::chrono::milliseconds length) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto start = std::chrono::steady_clock::now();
    qint64 sent = 0;
    for (;;) {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed >= length)
            break;
        const qint64 due = rate * std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() / 1000000;
        for (; sent < due; ++sent) {
            const QByteArray &d = pool.at(int(sent % pool.size()));
            ::sendto(fd, d.constData(), size_t(d.size()), MSG_DONTWAIT, reinterpret_cast<const sockaddr *>(&to),
                     sizeof to);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(fd);
}

// Runs the event loop while a flood goes on in another thread, then until the socket is drained.
void floodStation(Rig &rig, const QList<QByteArray> &pool, int rate, std::chrono::milliseconds length) {
    std::atomic<bool> done = false;
    std::thread sender([&] {
        flood(rig.port, pool, rate, length);
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    sender.join();
    int seen = -1;
    while (seen != rig.datagramsSeen) {
        seen = rig.datagramsSeen;
        waitUntil([] { return false; }, 200);
    }
}

TEST(Flood, StationStaysUpHandlesValidDataAfterwardsAndGivesMemoryBack) {
    // The instrumented build is several times slower; it gets a smaller flood, and its memory
    // (shadow memory, quarantine of freed blocks) says nothing about the station's.
    const bool sanitized = qEnvironmentVariableIsSet("ZOT_SANITIZED");
    const int rate = sanitized ? 10000 : 50000;
    const std::chrono::milliseconds length(sanitized ? 3000 : 10000);

    Rig rig;
    DeviceConfigLines device;
    device.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(1));
    rig.writeRegistry({{1, device}});
    rig.writeSettings();
    Station &station = rig.boot();
    ASSERT_TRUE(station.OwlStart());
    const QList<QByteArray> pool = datagramPool();

    // A first short flood brings every cache and table to its working size.
    floodStation(rig, pool, rate, std::chrono::milliseconds(1000));
    const qint64 before = residentBytes();
    const int seenBefore = rig.datagramsSeen;
    floodStation(rig, pool, rate, length);
    const qint64 after = residentBytes();
    EXPECT_GT(rig.datagramsSeen - seenBefore, 1000);
    std::printf("flood: %d datagrams/s for %lld ms, %d handled, resident %lld -> %lld bytes\n", rate,
                static_cast<long long>(length.count()), rig.datagramsSeen - seenBefore, static_cast<long long>(before),
                static_cast<long long>(after));

    DeviceStatus status = fourOutletStatus(1);
    status.outlets[0].power = 0;
    status.ping.outlets[0].words[PingRecord::Power] = 0;
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(status)));
    const int index = station.icons().indexOfKey(IconListModel::keyOf(1, 1));
    ASSERT_GE(index, 0);
    EXPECT_EQ(station.icons().at(index).image, 6); // power off, from the datagram after the flood
    EXPECT_TRUE(station.monitoring());
    if (!sanitized) {
        EXPECT_LT(after - before, 10 * 1024 * 1024) << "before " << before << " after " << after;
    }
}

} // namespace
