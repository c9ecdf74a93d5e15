// The whole road of a notification through a station listening on a real loopback port.

#include "data/devicetables.h"
#include "evaluation/evaluator.h"
#include "evaluation/systemlog.h"
#include "models/grouptreemodel.h"
#include "models/iconlistmodel.h"
#include "reception/receptionhandler.h"
#include "support/stationrig.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>

using namespace stationrig;

namespace {

// MAC address of the device that the RegisteredDevice fixture writes into the registry.
const QString Mac1 = QStringLiteral("02:A7:C4:00:00:01");

// Looks the icon up by row and outlet. Returns -1 when there is none, so a missing icon fails the
// comparison instead of reading a bad index.
int imageOf(Station &station, int row, int outlet) {
    const int index = station.icons().indexOfKey(IconListModel::keyOf(row, outlet));
    return index < 0 ? -1 : station.icons().at(index).image;
}

// Substring match, so the text may sit anywhere in a line.
QStringList linesContaining(const QStringList &lines, const QString &text) {
    QStringList found;
    for (const QString &line : lines) {
        if (line.contains(text))
            found << line;
    }
    return found;
}

TEST(StationE2e, TwoDatagramsFromOneSenderMakeOneCandidate) {
    Rig rig;
    Station &station = rig.boot();
    ASSERT_TRUE(station.OwlStart());

    // The same datagram twice from one address, sent in a single call.
    const QByteArray datagram = DatagramBuilder::notification(fourOutletStatus(5));
    ASSERT_TRUE(rig.send({datagram, datagram}));

    const DeviceTables &tables = station.tables();
    // Row 0 is the header, row 1 the candidate and row 2 the spare row, so the duplicate datagram
    // added no row.
    EXPECT_EQ(tables.StringGrid2.rowCount(), 3); // one candidate and the spare row
    // fourOutletStatus(5) gives the MAC that ends in 05.
    EXPECT_EQ(tables.StringGrid2.cell(RecordField::RxMac, 1), QStringLiteral("02:A7:C4:00:00:05"));
    EXPECT_EQ(tables.StringGrid2.cell(RecordField::RxIp, 1), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(tables.StringGrid2.cell(RecordField::RxMac, 2), QString());

    QStandardItem *g000 = station.tree().unregisteredGroupNode();
    ASSERT_NE(g000, nullptr);
    ASSERT_EQ(g000->rowCount(), 1);
    EXPECT_EQ(g000->child(0)->text(), QStringLiteral("[02:A7:C4:00:00:05] 127.0.0.1 未登録"));
    // The group's text ends with its child count.
    EXPECT_TRUE(g000->text().endsWith(QStringLiteral("(1)"))) << g000->text().toStdString();

    const QStringList lines = rig.receptionLines();
    // Each datagram still gets its own reception line, even though both fed one candidate.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("2024/01/01 12:00:00 DATAを受信しました。[127.0.0.1]      未登録"));
    // No device is registered, so there are no icons.
    EXPECT_EQ(station.icons().count(), 0);
}

class RegisteredDevice : public ::testing::Test {
protected:
    // Registers one device as ID 1 with Mac1 and boots with TEMP=1 and LTIME=10. The time-out
    // tests below reach their deadline after 10 * 60 seconds.
    void SetUp() override {
        DeviceConfigLines device;
        device.mac = Mac1;
        rig.writeRegistry({{1, device}});
        rig.writeSettings({QStringLiteral("TEMP=1"), QStringLiteral("LTIME=10")});
        rig.boot();
    }

    Station &station() { return *rig.station; }
    // Only the (0200) lines of the system log file count as announcements.
    QStringList announcements() const {
        return linesContaining(rig.fileLines(QStringLiteral("syslog240101.log")), QStringLiteral("(0200)"));
    }

    Rig rig;
};

TEST_F(RegisteredDevice, ReceptionRefreshesTheRowEvaluatesAndLogs) {
    // The registered row has three icons before any datagram arrives: outlets 1 to 3, which are
    // looked up below.
    ASSERT_EQ(station().icons().count(), 3);
    ASSERT_TRUE(station().OwlStart());
    QSignalSpy history(&station().reception(), &ReceptionHandler::tempHistoryChanged);

    ASSERT_TRUE(rig.send(DatagramBuilder::notification(fourOutletStatus(1))));

    const CellTable &grid = station().tables().StringGrid1;
    // LastTick holds the rig clock's seconds since boot. It is 1000 here, 1030 after the 30-second
    // advance below, and 4600 after the hour's pause in PauseOfMonitoringCountsNoTimeOut.
    EXPECT_EQ(grid.cell(DeviceColumn::LastTick, 1), QStringLiteral("1000"));
    // Before any earlier reception, the previous-time column holds a lone comma, with the date and
    // time on either side of it left empty.
    EXPECT_EQ(grid.cell(DeviceColumn::PrevReceived, 1), QStringLiteral(","));
    EXPECT_EQ(grid.cell(DeviceTables::StatusBase + RecordField::RxMac, 1), Mac1);
    EXPECT_EQ(grid.cell(DeviceTables::StatusBase + RecordField::OutletCount, 1), QStringLiteral("4"));
    EXPECT_EQ(grid.cell(DeviceTables::StatusBase + RecordField::Temperature, 1), QStringLiteral("24.5"));
    EXPECT_EQ(grid.cell(DeviceColumn::TempActions, 1), QStringLiteral("00 00 01 00"));
    EXPECT_EQ(grid.cell(DeviceColumn::IpAddress, 1), QStringLiteral("127.0.0.1"));

    EXPECT_EQ(imageOf(station(), 1, 1), 7); // power on
    EXPECT_EQ(imageOf(station(), 1, 2), 0); // PING normal
    EXPECT_EQ(imageOf(station(), 1, 3), 3); // temperature normal
    EXPECT_EQ(announcements(), (QStringList{
                                   QStringLiteral("(0200) 2024/01/01 12:00:00 ID001 Outlet1 電源 ON"),
                                   QStringLiteral("(0200) 2024/01/01 12:00:00 ID001 Outlet2 PING 正常"),
                                   QStringLiteral("(0200) 2024/01/01 12:00:00 ID001 Outlet3 温度 正常 (24.5℃)"),
                               }));

    // Outlets 1 and 3 are logged; outlet 2 and 4 are not.
    const QStringList csv1 = rig.fileLines(QStringLiteral("d00101240101.csv"));
    // One CSV line per logged outlet per reception, so the second reception below makes it two.
    ASSERT_EQ(csv1.size(), 1);
    EXPECT_TRUE(csv1[0].startsWith(QStringLiteral("2024/01/01,12:00:00,1,1,0,"))) << csv1[0].toStdString();
    EXPECT_EQ(rig.fileLines(QStringLiteral("d00103240101.csv")).size(), 1);
    EXPECT_FALSE(QFile::exists(rig.path(QStringLiteral("d00102240101.csv"))));
    EXPECT_FALSE(QFile::exists(rig.path(QStringLiteral("d00104240101.csv"))));

    // The handler's reference time, temperature label and temperature history all follow the first
    // reception.
    EXPECT_EQ(station().reception().refTimeText(), QStringLiteral("2024/01/01 12:00:00"));
    EXPECT_EQ(station().reception().tempLabelText(), QStringLiteral("24.5"));
    EXPECT_EQ(station().reception().TempHistory().value(0), QStringLiteral("2024/01/01,12:00:00,24.5"));
    EXPECT_EQ(history.count(), 1);
    EXPECT_EQ(rig.receptionLines().value(0),
              QStringLiteral("2024/01/01 12:00:00 DATAを受信しました。[127.0.0.1]      ID001"));

    // The next reception: outlet 1 switched off, PING abnormal; the previous time goes to column 19.
    rig.clock.advanceSeconds(30);
    // Clears outlet 1's power word and its PING record's power word, and gives PING outlet 2 the
    // abnormal verdict.
    DeviceStatus status = fourOutletStatus(1);
    status.outlets[0].power = 0;
    status.ping.outlets[0].words[PingRecord::Power] = 0;
    status.ping.outlets[1].words[PingRecord::Verdict] = VerdictAbnormal;
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(status)));

    // The first reception's date and time move into PrevReceived, and LastTick becomes 1000 + 30 =
    // 1030.
    EXPECT_EQ(grid.cell(DeviceColumn::PrevReceived, 1), QStringLiteral("2024/01/01,12:00:00"));
    EXPECT_EQ(grid.cell(DeviceColumn::LastTick, 1), QStringLiteral("1030"));
    EXPECT_EQ(imageOf(station(), 1, 1), 6);
    EXPECT_EQ(imageOf(station(), 1, 2), 2);
    const QStringList lines = announcements();
    // Three lines from the first reception plus one per changed outlet. The unchanged temperature
    // is not announced again.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[3], QStringLiteral("(0200) 2024/01/01 12:00:30 ID001 Outlet1 電源 OFF"));
    EXPECT_EQ(lines[4], QStringLiteral("(0200) 2024/01/01 12:00:30 ID001 Outlet2 PING 異常"));
    EXPECT_EQ(rig.fileLines(QStringLiteral("d00101240101.csv")).size(), 2);
    // The first entry now sits at index 1, so each new entry goes in front.
    EXPECT_EQ(station().reception().TempHistory().value(1), QStringLiteral("2024/01/01,12:00:00,24.5"));
}

TEST_F(RegisteredDevice, NothingIsAnnouncedWhileMonitoringIsStopped) {
    // Stopped, nothing listens; the handler still works when handed a datagram.
    station().reception().NMUDP1DataReceived(DatagramBuilder::notification(fourOutletStatus(1)),
                                             QStringLiteral("127.0.0.1"), 2100);
    // The handler was called directly because no socket listens while the station is stopped. The
    // icon still follows the datagram even though nothing is announced.
    EXPECT_EQ(imageOf(station(), 1, 1), 7);
    EXPECT_TRUE(announcements().isEmpty());

    ASSERT_TRUE(station().OwlStart());
    DeviceStatus status = fourOutletStatus(1);
    status.ping.outlets[0].words[PingRecord::Power] = 0;
    // Only the PING record's power word is cleared here. Both expected lines carry 12:00:00
    // because the clock never moved.
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(status)));
    // The rebuild before the new record announces the state last seen, which was never announced.
    EXPECT_EQ(linesContaining(announcements(), QStringLiteral("Outlet1")),
              (QStringList{QStringLiteral("(0200) 2024/01/01 12:00:00 ID001 Outlet1 電源 ON"),
                           QStringLiteral("(0200) 2024/01/01 12:00:00 ID001 Outlet1 電源 OFF")}));

    // After stopping, a datagram handed in directly still sets the icon back to 7 but adds no
    // announcement.
    station().stopMonitoring();
    const int linesWhenStopped = int(announcements().size());
    station().reception().NMUDP1DataReceived(DatagramBuilder::notification(fourOutletStatus(1)),
                                             QStringLiteral("127.0.0.1"), 2100);
    EXPECT_EQ(imageOf(station(), 1, 1), 7);
    EXPECT_EQ(announcements().size(), linesWhenStopped);
}

TEST_F(RegisteredDevice, SilentDeviceTimesOutAndRecoversOnTheNextDatagram) {
    ASSERT_TRUE(station().OwlStart());
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(fourOutletStatus(1))));
    ASSERT_EQ(imageOf(station(), 1, 1), 7);

    rig.clock.advanceSeconds(10 * 60); // exactly the time-out: not yet
    station().Timer4Timer();
    EXPECT_EQ(imageOf(station(), 1, 1), 7);

    // One second past the deadline, the sweep times out outlets 1 to 3, each with its own TimeOut
    // line.
    rig.clock.advanceSeconds(1);
    station().Timer4Timer();
    for (int o = 1; o <= 3; ++o)
        EXPECT_EQ(imageOf(station(), 1, o), 8) << o;
    EXPECT_EQ(linesContaining(announcements(), QStringLiteral("TimeOut")).size(), 3);

    // The next datagram brings every icon back and announces each outlet again. The last
    // announcement carries 12:10:01, which is 601 seconds after 12:00:00.
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(fourOutletStatus(1))));
    EXPECT_EQ(imageOf(station(), 1, 1), 7);
    EXPECT_EQ(imageOf(station(), 1, 2), 0);
    EXPECT_EQ(imageOf(station(), 1, 3), 3);
    EXPECT_EQ(announcements().last(), QStringLiteral("(0200) 2024/01/01 12:10:01 ID001 Outlet3 温度 正常 (24.5℃)"));
}

// Sweeps with nothing to do are skipped, and datagrams keep them skipped; a device heard for the
// first time after such a sweep must still time out when it falls silent.
TEST_F(RegisteredDevice, SkippedSweepsStillTimeOutADeviceThatFallsSilent) {
    ASSERT_TRUE(station().OwlStart());
    station().Timer4Timer(); // nothing heard yet: nothing can time out
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(fourOutletStatus(1))));
    // A datagram arrives at clock minutes 1, 6, ..., 26, so every gap stays under ten minutes. The
    // last one leaves four silent minutes before the loop ends.
    for (int minute = 0; minute < 30; ++minute) {
        rig.clock.advanceSeconds(60);
        if (minute % 5 == 0) {
            ASSERT_TRUE(rig.send(DatagramBuilder::notification(fourOutletStatus(1))));
        }
        station().Timer4Timer();
        ASSERT_EQ(imageOf(station(), 1, 1), 7) << minute;
    }
    // The deadline is taken from LastTick rather than counted, so it lands exactly on the last
    // datagram's time plus 10 * 60 seconds.
    const QString lastHeard = station().tables().StringGrid1.cell(DeviceColumn::LastTick, 1);
    rig.clock.setSecondsSinceBoot(lastHeard.toLongLong() + 10 * 60);
    station().Timer4Timer();
    // Nothing times out on the deadline itself; one second later it does.
    EXPECT_EQ(imageOf(station(), 1, 1), 7);
    rig.clock.advanceSeconds(1);
    station().Timer4Timer();
    EXPECT_EQ(imageOf(station(), 1, 1), 8);
    // Three TimeOut lines, one per outlet, so each outlet timed out only once.
    EXPECT_EQ(linesContaining(announcements(), QStringLiteral("TimeOut")).size(), 3);
}

// Far from every deadline the sweep ticks once a second; from a second before a deadline it
// ticks at the set interval (here 10 ms) until the time-out has been handled.
TEST_F(RegisteredDevice, SweepTicksOnceASecondUnlessADeadlineIsNear) {
    ASSERT_TRUE(station().OwlStart());
    // Before anything is heard, the sweep runs at the set interval of 10 ms.
    ASSERT_EQ(station().sweepIntervalMs(), 10);
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(fourOutletStatus(1))));
    station().Timer4Timer();
    // With one device heard and its deadline ten minutes away, the sweep drops to the calm
    // interval.
    EXPECT_EQ(station().sweepIntervalMs(), Station::CalmSweepIntervalMs);

    const qint64 lastHeard = station().tables().StringGrid1.cell(DeviceColumn::LastTick, 1).toLongLong();
    // At lastHeard + 600 the time-out is one second away, since it only fires past that point, so
    // the tick tightens.
    rig.clock.setSecondsSinceBoot(lastHeard + 10 * 60);
    station().Timer4Timer();
    EXPECT_EQ(station().sweepIntervalMs(), 10) << "a second before the deadline";
    EXPECT_EQ(imageOf(station(), 1, 1), 7);
    rig.clock.advanceSeconds(1);
    station().Timer4Timer();
    EXPECT_EQ(imageOf(station(), 1, 1), 8);
    // A sweep after the time-out finds no deadline left and returns to the calm interval.
    station().Timer4Timer();
    EXPECT_EQ(station().sweepIntervalMs(), Station::CalmSweepIntervalMs) << "nothing left to time out";

    // A datagram while calm brings a new deadline, and the tick tightens when it comes near.
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(fourOutletStatus(1))));
    // The fresh datagram's deadline is ten minutes away, so the sweep stays calm.
    station().Timer4Timer();
    EXPECT_EQ(station().sweepIntervalMs(), Station::CalmSweepIntervalMs);
    // Ten minutes later the new deadline is one second away again.
    rig.clock.advanceSeconds(10 * 60);
    station().Timer4Timer();
    EXPECT_EQ(station().sweepIntervalMs(), 10);
}

TEST_F(RegisteredDevice, PauseOfMonitoringCountsNoTimeOut) {
    ASSERT_TRUE(station().OwlStart());
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(fourOutletStatus(1))));
    // The station stays stopped for one hour, and the restart below must not count this hour
    // toward the time-out.
    station().stopMonitoring();
    rig.clock.advanceSeconds(3600);
    ASSERT_TRUE(station().OwlStart());
    // Restarting resets LastTick to the current clock, 1000 + 3600 = 4600, so the sweep sees a
    // device that was just heard.
    EXPECT_EQ(station().tables().StringGrid1.cell(DeviceColumn::LastTick, 1), QStringLiteral("4600"));
    station().Timer4Timer();
    EXPECT_EQ(imageOf(station(), 1, 1), 7);
}

TEST(StationE2e, LegacyDatagramIsRewrittenAndDecoded) {
    Rig rig;
    Station &station = rig.boot();
    ASSERT_TRUE(station.OwlStart());

    // No temperature, and the device number 0x1234, which appears in the last two bytes of the
    // legacy MAC.
    DeviceStatus status = fourOutletStatus(0x1234);
    status.temperature.reset();
    const QByteArray legacy = DatagramBuilder::legacyNotification(status);
    // The legacy datagram is exactly 182 bytes. The padded datagram below is one byte longer and
    // is read as blocks.
    ASSERT_EQ(legacy.size(), 182);
    ASSERT_TRUE(rig.send(legacy));

    const CellTable &receive = station.tables().StringGrid2;
    // The legacy form gives the MAC an FF:FF:FF prefix instead of the 02:A7:C4 prefix that
    // simulatedMac produces.
    EXPECT_EQ(receive.cell(RecordField::RxMac, 1), QStringLiteral("FF:FF:FF:00:12:34"));
    EXPECT_EQ(receive.cell(RecordField::OutletCount, 1), QStringLiteral("4"));
    EXPECT_EQ(receive.cell(RecordField::OutletPower, 1), QStringLiteral("0001 0000 0000 0000"));
    EXPECT_EQ(receive.cell(RecordField::PingIpCount, 1), QStringLiteral("4"));
    EXPECT_EQ(receive.cell(RecordField::PingAction, 1), QStringLiteral("0000 0001 0000 0000"));
    // A legacy datagram leaves Memo1 empty, while a block datagram fills it, as the padded one
    // below shows.
    EXPECT_TRUE(station.tables().Memo1().isEmpty());

    // One byte more and it is read as blocks.
    DeviceStatus small;
    small.mac = DatagramBuilder::simulatedMac(7);
    small.outlets.resize(1);
    // One outlet, no PING data and no trailer blocks keep the block datagram small, so zero
    // padding can bring it up to 183 bytes.
    small.pingForm = DeviceStatus::PingForm::None;
    small.trailerBlocks = false;
    QByteArray padded = DatagramBuilder::notification(small);
    padded.append(QByteArray(183 - padded.size(), '\0'));
    ASSERT_EQ(padded.size(), 183);
    ASSERT_TRUE(rig.send(padded));
    EXPECT_EQ(receive.cell(RecordField::RxMac, 2), QStringLiteral("02:A7:C4:00:00:07"));
    // Memo1 now holds the block datagram's lines, and the entry at index 5 is compared as a whole.
    EXPECT_EQ(station.tables().Memo1().value(5), QStringLiteral("0001000C000602A7C4000007"));
}

TEST(StationE2e, DroppedDatagramsLeaveNoTrace) {
    Rig rig;
    Station &station = rig.boot();
    ASSERT_TRUE(station.OwlStart());

    const DeviceStatus status = fourOutletStatus(9);
    const QByteArray good = DatagramBuilder::notification(status);
    // Five datagrams that must all be dropped: a wrong vendor prefix, an identity block that is
    // not first, block 1 with length 2 or with length 0, and only the first 12 bytes.
    ASSERT_TRUE(rig.send({
        DatagramBuilder::brokenNotification(status, DatagramBuilder::Fault::WrongVendorPrefix),
        DatagramBuilder::brokenNotification(status, DatagramBuilder::Fault::IdentityNotFirst),
        DatagramBuilder::withBlockLength(good, 1, 2),
        DatagramBuilder::withBlockLength(good, 1, 0),
        good.left(12),
    }));
    // Nothing is recorded for any of them: no reception line, no Memo1 entry, RevCount 0, and only
    // the header and spare rows.
    EXPECT_TRUE(rig.receptionLines().isEmpty());
    EXPECT_TRUE(station.tables().Memo1().isEmpty());
    EXPECT_EQ(station.tables().RevCount, 0);
    EXPECT_EQ(station.tables().StringGrid2.rowCount(), 2);

    // A broken later block only cuts the datagram short there.
    ASSERT_TRUE(rig.send(DatagramBuilder::brokenNotification(status, DatagramBuilder::Fault::ZeroBlockLength)));
    // Block decoding stops at the zero-length block. The datagram gets its reception line, six
    // Memo1 entries and the MAC, but the outlet count stays empty.
    EXPECT_EQ(rig.receptionLines().size(), 1);
    EXPECT_EQ(station.tables().Memo1().size(), 6); // reception lines, header, identity block
    EXPECT_EQ(station.tables().StringGrid2.cell(RecordField::RxMac, 1), QStringLiteral("02:A7:C4:00:00:09"));
    EXPECT_EQ(station.tables().StringGrid2.cell(RecordField::OutletCount, 1), QString());
}

TEST(StationE2e, ReceptionListKeepsTheTwentyNewest) {
    Rig rig;
    Station &station = rig.boot();
    ASSERT_TRUE(station.OwlStart());
    // Twenty-five datagrams one second apart from three senders, fourOutletStatus(100), (101) and
    // (102) in turn.
    for (int i = 0; i < 25; ++i) {
        ASSERT_TRUE(rig.send(DatagramBuilder::notification(fourOutletStatus(100 + i % 3))));
        rig.clock.advanceSeconds(1);
    }
    const QStringList lines = rig.receptionLines();
    // The newest line comes first: i = 24 at 12:00:24. The twentieth line is i = 5 at 12:00:05, so
    // the five oldest were dropped.
    ASSERT_EQ(lines.size(), ReceptionHandler::ReceptionListLimit);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("2024/01/01 12:00:24 "))) << lines.first().toStdString();
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("2024/01/01 12:00:05 "))) << lines.last().toStdString();
    EXPECT_EQ(station.tables().StringGrid2.rowCount(), 5); // header, three candidates, spare row
}

TEST(StationE2e, FailedBindLeavesEverythingStopped) {
    Rig rig;
    Station &station = rig.boot();
    QUdpSocket holder;
    // DontShareAddress keeps the station from binding the same port, so starting fails.
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, rig.port, QAbstractSocket::DontShareAddress));
    QSignalSpy monitoring(&station, &Station::monitoringChanged);
    QSignalSpy debugWindow(&station, &Station::debugWindowRequested);
    // Debug is switched on so that the check that no debug window is requested actually tests
    // something.
    station.settings().debug = true;

    // The start from the tool button reports failure through its return value and through a single
    // error message that names the port.
    EXPECT_FALSE(station.ToolButton1Click());

    ASSERT_EQ(rig.errors.size(), 1);
    EXPECT_TRUE(rig.errors[0].contains(QString::number(rig.port))) << rig.errors[0].toStdString();
    EXPECT_TRUE(rig.errors[0].contains(QStringLiteral("使用中"))) << rig.errors[0].toStdString();
    // Every part of monitoring stays stopped, and neither monitoringChanged nor
    // debugWindowRequested is emitted.
    EXPECT_FALSE(station.monitoring());
    EXPECT_FALSE(station.evaluator().monitoring());
    EXPECT_EQ(station.indicatorText(), QStringLiteral("停止"));
    EXPECT_FALSE(station.sweepRunning());
    EXPECT_EQ(station.listeningPort(), 0);
    EXPECT_EQ(monitoring.count(), 0);
    EXPECT_EQ(debugWindow.count(), 0);
    EXPECT_TRUE(linesContaining(station.systemLog().lines(), QStringLiteral("監視開始")).isEmpty());
    // The blink timer, fired by hand, shows nothing while monitoring is stopped.
    station.Timer5Timer();
    EXPECT_FALSE(station.blinkVisible());

    // Once the port is free, a plain start succeeds, so the failed attempt left nothing behind
    // that blocks a retry.
    holder.close();
    EXPECT_TRUE(station.OwlStart());
    EXPECT_EQ(station.listeningPort(), rig.port);
    EXPECT_EQ(station.indicatorText(), QStringLiteral("監視中"));
}

TEST(StationE2e, SimulatorExecutableFeedsTheStation) {
    Rig rig;
    Station &station = rig.boot();
    ASSERT_TRUE(station.OwlStart());

    QProcess sim;
    // Runs the separate simulator executable against the rig's port while the station listens.
    sim.start(QStringLiteral(ZOT_SIM_EXECUTABLE),
              {QStringLiteral("--port"), QString::number(rig.port), QStringLiteral("--devices"), QStringLiteral("3"),
               QStringLiteral("--first-device"), QStringLiteral("40"), QStringLiteral("--count"), QStringLiteral("2"),
               QStringLiteral("--interval"), QStringLiteral("10"), QStringLiteral("--form"), QStringLiteral("mixed")});
    ASSERT_TRUE(sim.waitForStarted());
    // Six datagrams are awaited, matching the six reception lines checked below.
    ASSERT_TRUE(waitUntil([&] { return rig.datagramsSeen >= 6; }, 30000)) << rig.datagramsSeen;
    sim.waitForFinished();

    QStandardItem *g000 = station.tree().unregisteredGroupNode();
    ASSERT_NE(g000, nullptr);
    // Three senders give three unregistered children and, together with the header and spare row,
    // five rows in StringGrid2.
    EXPECT_EQ(g000->rowCount(), 3);
    EXPECT_EQ(station.tables().StringGrid2.rowCount(), 5);
    EXPECT_EQ(rig.receptionLines().size(), 6);
}

} // namespace
