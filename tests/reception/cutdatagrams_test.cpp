// Datagrams that end inside a block, sent over a real UDP socket to a monitoring station: still
// taken as far as their whole blocks go, counted per device, and told in the system log at most
// once a minute per device, before the state changes they cause.

#include "reception/receptionhandler.h"
#include "support/stationrig.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace stationrig;

namespace {

const QString SystemLogFile = QStringLiteral("syslog240101.log");

class CutDatagrams : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceConfigLines device;
        device.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(1));
        rig.bootMonitoring({{3, device}});
        ASSERT_TRUE(rig.station->monitoring());
        ASSERT_TRUE(rig.send(DatagramBuilder::notification(fourOutletStatus(1))));
    }

    // The datagram of the device, ending six bytes into its PING block.
    static QByteArray cut(quint32 device) {
        return DatagramBuilder::brokenNotification(fourOutletStatus(device), DatagramBuilder::Fault::Truncated);
    }

    QStringList logged(const QString &code) const {
        return rig.fileLines(SystemLogFile).filter(QRegularExpression(QStringLiteral("^\\(%1\\)").arg(code)));
    }

    const ReceptionHandler &reception() const { return rig.station->reception(); }

    Rig rig;
};

TEST_F(CutDatagrams, AreCountedPerDeviceAndToldAtMostOnceAMinuteBeforeTheFlipsTheyCause) {
    const QString mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(1));
    ASSERT_TRUE(rig.send(cut(1)));
    const QStringList systemLog = rig.fileLines(SystemLogFile);
    const qsizetype told = systemLog.indexOf(QRegularExpression(QStringLiteral("\\(0925\\).*")));
    ASSERT_GE(told, 0) << systemLog.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(systemLog[told],
              QStringLiteral("(0925) 2024/01/01 12:00:00 ID003 途中で切れたデータを受信 1 件 (起動後 1 件) ") + mac +
                  QStringLiteral(" [127.0.0.1]"));
    // Without its PING block the record leaves the outlets undetermined: those state changes come after
    // the line. (indexOf matches whole lines.)
    const qsizetype flip = systemLog.indexOf(QRegularExpression(QStringLiteral("\\(0200\\).*ID003 Outlet2 不明")));
    ASSERT_GE(flip, 0) << systemLog.join(QLatin1Char('\n')).toStdString();
    EXPECT_LT(told, flip);

    // Within the minute: counted, not told again.
    ASSERT_TRUE(rig.send({cut(1), cut(1)}));
    rig.clock.advanceSeconds(59);
    ASSERT_TRUE(rig.send({cut(1), DatagramBuilder::notification(fourOutletStatus(1))}));
    EXPECT_EQ(logged(QStringLiteral("0925")).size(), 1);
    EXPECT_EQ(reception().datagramsCut(3), 4u);

    // A minute after the last line: the next cut datagram is told, with those since the line.
    rig.clock.advanceSeconds(1);
    ASSERT_TRUE(rig.send(cut(1)));
    const QStringList lines = logged(QStringLiteral("0925"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1],
              QStringLiteral("(0925) 2024/01/01 12:01:00 ID003 途中で切れたデータを受信 4 件 (起動後 5 件) ") + mac +
                  QStringLiteral(" [127.0.0.1]"));
    EXPECT_EQ(reception().datagramsCut(3), 5u);

    // Whole datagrams are never counted; a sender not registered has its own count and line.
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(fourOutletStatus(1))));
    EXPECT_EQ(reception().datagramsCut(3), 5u);
    ASSERT_TRUE(rig.send(cut(2)));
    EXPECT_EQ(reception().datagramsCut(0), 1u);
    EXPECT_EQ(reception().datagramsCut(3), 5u);
    EXPECT_EQ(logged(QStringLiteral("0925")).size(), 3);
    EXPECT_TRUE(
        logged(QStringLiteral("0925")).last().contains(QStringLiteral(" 未登録 途中で切れたデータを受信 1 件")));
}

TEST_F(CutDatagrams, TheBlocksBeforeTheCutAreTakenAsBefore) {
    DeviceStatus switchedOff = fourOutletStatus(1);
    switchedOff.outlets[0].power = 0;
    const CellTable &devices = rig.station->tables().StringGrid1;
    const auto cell = [&](int field) { return devices.cell(DeviceTables::StatusBase + field, 3); };
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(switchedOff)));
    const QString wholePower = cell(RecordField::OutletPower);
    ASSERT_FALSE(cell(RecordField::PingPower).isEmpty());

    ASSERT_TRUE(rig.send(DatagramBuilder::brokenNotification(switchedOff, DatagramBuilder::Fault::Truncated)));
    EXPECT_EQ(reception().datagramsCut(3), 1u);
    EXPECT_EQ(reception().datagramsDropped(), 0u);
    EXPECT_EQ(cell(RecordField::OutletPower), wholePower);
    EXPECT_TRUE(cell(RecordField::PingPower).isEmpty());
}

} // namespace
