// The wall clock jumping back or forward neither fires nor holds back a time-out (time-outs count
// on the monotonic clock), while the day change at midnight starts new log files.

#include "models/iconlistmodel.h"
#include "support/stationrig.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace stationrig;

namespace {

int imageOf(Station &station, int row, int outlet) {
    const int index = station.icons().indexOfKey(IconListModel::keyOf(row, outlet));
    return index < 0 ? -1 : station.icons().at(index).image;
}

class ClockJumps : public ::testing::TestWithParam<qint64> {};

INSTANTIATE_TEST_SUITE_P(WallClock, ClockJumps, ::testing::Values(-86400, -3600, 3600, 86400 * 30),
                         [](const ::testing::TestParamInfo<qint64> &info) {
                             return (info.param < 0 ? "Back" : "Forward") + std::to_string(std::llabs(info.param)) + "s";
                         });

TEST_P(ClockJumps, TimeOutsFollowTheMonotonicClockOnly) {
    Rig rig;
    DeviceConfigLines device;
    device.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(1));
    rig.writeRegistry({{1, device}});
    rig.writeSettings({QStringLiteral("LTIME=10")});
    Station &station = rig.boot();
    ASSERT_TRUE(station.OwlStart());
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(fourOutletStatus(1))));
    ASSERT_EQ(imageOf(station, 1, 1), 7);

    // Only the wall clock moves: no time-out, whichever way it jumps.
    rig.clock.setNow(rig.clock.now().addSecs(GetParam()));
    station.Timer4Timer();
    EXPECT_EQ(imageOf(station, 1, 1), 7);

    // Real time passes (the monotonic count) past the ten minutes: the time-out fires although
    // the wall clock may now read a time before the last reception.
    rig.clock.setSecondsSinceBoot(rig.clock.secondsSinceBoot() + 601);
    station.Timer4Timer();
    EXPECT_EQ(imageOf(station, 1, 1), 8);
}

TEST(DayChange, MidnightStartsNewCsvAndSystemLogFiles) {
    Rig rig;
    DeviceConfigLines device;
    device.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(1));
    device.logFlags = QStringLiteral("10000000");
    rig.writeRegistry({{1, device}});
    rig.writeSettings();
    Station &station = rig.boot();
    rig.clock.setNow(QDateTime(QDate(2024, 1, 1), QTime(23, 59, 59)));
    ASSERT_TRUE(station.OwlStart());
    DeviceStatus status = fourOutletStatus(1);
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(status)));

    rig.clock.advanceSeconds(2);
    status.outlets[0].power = 0;
    status.ping.outlets[0].words[PingRecord::Power] = 0;
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(status)));

    EXPECT_EQ(rig.fileLines(QStringLiteral("d00101240101.csv")).size(), 1);
    EXPECT_EQ(rig.fileLines(QStringLiteral("d00101240102.csv")).size(), 1);
    const QStringList newDay = rig.fileLines(QStringLiteral("syslog240102.log"));
    ASSERT_EQ(newDay.size(), 1);
    EXPECT_EQ(newDay.first(), QStringLiteral("(0200) 2024/01/02 00:00:01 ID001 Outlet1 電源 OFF"));
    EXPECT_EQ(rig.fileLines(QStringLiteral("syslog240101.log")).filter(QStringLiteral("ID001 Outlet1")),
              QStringList{QStringLiteral("(0200) 2024/01/01 23:59:59 ID001 Outlet1 電源 ON")});
}

} // namespace
