/*
 * Checks the station's device directory, which is built at boot from the registry, group list and
 * settings files that the rig writes. It checks that the directory reports registered devices as
 * value snapshots and gives nothing for free rows or ids out of range. It also finds ids by MAC
 * and by group code, and follows outlet states from received datagrams with a revision counter for
 * the whole directory and one for each device. The fixture registers two devices, one with a
 * telnet connect line and an encoded password and one plain, then boots.
 */
#include "support/stationrig.h"

#include "data/passcodec.h"
#include "station/devicedirectory.h"

#include <gtest/gtest.h>

using namespace stationrig;

namespace {

// Heard is the device a status datagram is sent for in the state test. Quiet never receives one,
// so its revision must stay where it was.
constexpr int Heard = 3;
constexpr int Quiet = 7;

// The MAC comes from the rig's simulated MAC for the same number, so a test can rebuild it with
// DatagramBuilder and look the device up with idOfMac.
DeviceConfigLines deviceLines(int number, const QString &group) {
    DeviceConfigLines lines;
    lines.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(quint32(number)));
    lines.group = group;
    lines.name = QStringLiteral("機器%1").arg(number);
    return lines;
}

class DeviceDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceConfigLines heard = deviceLines(Heard, QStringLiteral("G001 グループ1"));
        // The password goes in through PassEncode, and the test expects device() to hand back the
        // plain text, so the directory decodes it when reading the registry.
        heard.connect =
            QStringLiteral("telnet,10.0.0.9,8080,") + PassEncode(QStringLiteral("秘密")) + QStringLiteral(",2323,1,1");
        rig.writeRegistry({{Heard, heard}, {Quiet, deviceLines(Quiet, QStringLiteral("G002 倉庫"))}});
        // The group list includes the G000 group, although no device is registered in it.
        sjis::writeLinesAtomically(
            rig.path(QStringLiteral("zotowl.lst")),
            {QStringLiteral("G001 グループ1"), QStringLiteral("G002 倉庫"), QStringLiteral("G000 未登録グループ")});
        rig.writeSettings({}, {QStringLiteral("[START]"), QStringLiteral("AUTO=1")});
        // Booting comes after every file is written, so the station starts from exactly these
        // files.
        rig.boot();
    }
    // This returns a reference into the running station, so it is valid only while rig.station
    // exists.
    const DeviceDirectory &directory() { return rig.station->directory(); }

    Rig rig;
};

TEST_F(DeviceDirectoryTest, ReadsARegisteredDeviceAsAValue) {
    // device() returns a copy wrapped in std::optional, so later datagrams do not change this
    // value.
    const std::optional<DeviceInfo> device = directory().device(Heard);
    ASSERT_TRUE(device.has_value());
    EXPECT_EQ(device->id, Heard);
    EXPECT_EQ(device->name, QStringLiteral("機器3"));
    EXPECT_EQ(device->group, QStringLiteral("G001 グループ1"));
    // groupCode() is the text before the space, so "G001 グループ1" gives "G001".
    EXPECT_EQ(device->groupCode(), QStringLiteral("G001"));
    EXPECT_EQ(device->address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(device->connectMethod, QStringLiteral("telnet"));
    EXPECT_EQ(device->connectHost, QStringLiteral("127.0.0.1")); // reached at the received address
    EXPECT_EQ(device->connectPort, QStringLiteral("8080"));
    EXPECT_EQ(device->telnetPort, 2323);
    EXPECT_EQ(device->telnetPassword, QStringLiteral("秘密"));
    EXPECT_TRUE(device->powerControl);

    // Four outlets (OutletPingCount "4,4"): kinds 0 1 2 0, shown 1 1 1 0, logged 1 0 1 0.
    const struct {
        OutletKind kind;
        bool monitored;
        bool logged;
    } outlets[] = {{OutletKind::Power, true, true},
                   {OutletKind::Ping, true, false},
                   {OutletKind::Temperature, true, true},
                   {OutletKind::Power, false, false}};
    // ASSERT_EQ rather than EXPECT_EQ, because the loop below indexes all four entries.
    ASSERT_EQ(device->outlets.size(), 4);
    for (int n = 1; n <= 4; ++n) {
        const OutletInfo &outlet = device->outlets[n - 1];
        // OutletId pairs the device id with an outlet number that counts from 1.
        EXPECT_EQ(outlet.id, (OutletId{Heard, n}));
        EXPECT_EQ(outlet.name, QStringLiteral("Outlet%1").arg(n));
        EXPECT_EQ(outlet.kind, outlets[n - 1].kind) << n;
        EXPECT_EQ(outlet.monitored, outlets[n - 1].monitored) << n;
        EXPECT_EQ(outlet.logged, outlets[n - 1].logged) << n;
    }
    EXPECT_EQ(directory().outletName({Heard, 2}), QStringLiteral("Outlet2"));
    EXPECT_EQ(directory().name(Quiet), QStringLiteral("機器7"));
}

TEST_F(DeviceDirectoryTest, FreeRowsAndIdsOutsideTheTableAreNoDevices) {
    // Ids 1 and 4 are free rows, while 0, -1 and 1000 fall outside the ids. Each query must answer
    // "nothing": false, nullopt, an empty name or Unknown.
    for (int id : {0, 1, 4, 999, 1000, -1}) {
        EXPECT_FALSE(directory().contains(id)) << id;
        EXPECT_FALSE(directory().device(id).has_value()) << id;
        EXPECT_TRUE(directory().name(id).isEmpty()) << id;
        EXPECT_EQ(directory().state({id, 1}), OutletState::Unknown) << id;
    }
    // Outlet numbers run from 1 to the outlet count of 4, so 0 and 5 have no outlet and 4 has one.
    EXPECT_FALSE(directory().outlet({Heard, 5}).has_value());
    EXPECT_FALSE(directory().outlet({Heard, 0}).has_value());
    EXPECT_TRUE(directory().outlet({Heard, 4}).has_value());
}

TEST_F(DeviceDirectoryTest, FindsDevicesByMacAndByGroup) {
    EXPECT_EQ(directory().idOfMac(DatagramBuilder::macText(DatagramBuilder::simulatedMac(Quiet))), Quiet);
    // Both an unregistered MAC and an empty one give 0, the id that means no device.
    EXPECT_EQ(directory().idOfMac(DatagramBuilder::macText(DatagramBuilder::simulatedMac(5))), 0);
    EXPECT_EQ(directory().idOfMac(QString()), 0);
    // ids() lists only registered rows, in ascending order.
    EXPECT_EQ(directory().ids(), (QList<int>{Heard, Quiet}));
    EXPECT_EQ(directory().idsInGroup(QStringLiteral("G001")), QList<int>{Heard});
    EXPECT_EQ(directory().idsInGroup(QStringLiteral("G002")), QList<int>{Quiet});
    EXPECT_TRUE(directory().idsInGroup(QStringLiteral("G003")).isEmpty());
    EXPECT_TRUE(directory().idsInGroup(QString()).isEmpty());
}

TEST_F(DeviceDirectoryTest, StatesFollowTheDatagramsAndTheRevisionsTellWhichDeviceChanged) {
    EXPECT_EQ(directory().state({Heard, 1}), OutletState::Unknown);
    // The directory-wide revision and each device's revision are taken before the datagram, to
    // compare afterwards.
    const quint64 before = directory().revision();
    const quint64 heardBefore = directory().revision(Heard);
    const quint64 quietBefore = directory().revision(Quiet);

    ASSERT_TRUE(rig.send(DatagramBuilder::notification(fourOutletStatus(Heard))));

    const OutletState expected[] = {OutletState::PowerOn, OutletState::PingNormal, OutletState::TemperatureNormal,
                                    OutletState::PowerOff};
    // A snapshot taken after the datagram carries the new outlet states too.
    const std::optional<DeviceInfo> device = directory().device(Heard);
    ASSERT_TRUE(device.has_value());
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(directory().state({Heard, n}), expected[n - 1]) << n;
        EXPECT_EQ(device->outlets[n - 1].state, expected[n - 1]) << n;
    }
    EXPECT_NE(directory().revision(), before);
    EXPECT_NE(directory().revision(Heard), heardBefore);
    // Quiet's revision is unchanged, so a reader can tell that only Heard needs redrawing.
    EXPECT_EQ(directory().revision(Quiet), quietBefore);
    EXPECT_EQ(directory().state({Quiet, 1}), OutletState::Unknown);
}

} // namespace
