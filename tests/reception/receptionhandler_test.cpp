// The receive road driven directly through the datagram event, without sockets.

#include "data/devicetables.h"
#include "models/grouptreemodel.h"
#include "models/iconlistmodel.h"
#include "reception/receptionhandler.h"
#include "reception/transcription.h"
#include "support/receptionfixture.h"
#include "support/stationrig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

using namespace stationrig;

namespace {

// Tests that feed datagrams straight into the reception handler through the fixture's receive()
// and then inspect the shared device tables. Memo1 holds the transcription lines, Memo2 the
// decoded record, StringGridBuff a cycling buffer of records, StringGrid2 the table of
// unregistered candidates, and StringGrid1 the registered device rows. The rig supplies a settable
// clock, the station with its tree, icons and settings, a scratch directory, and the captured
// reception log and errors. The RegisteredReception fixture has a device on row 3, which the log
// shows as ID003.
TEST_F(Reception, TranscriptionLinesOfAnAcceptedDatagram) {
    rig.clock.setNow(QDateTime(QDate(2010, 5, 27), QTime(8, 9, 10)));
    const QByteArray datagram = datagramOf(1);
    receive(datagram);
    const QStringList &memo1 = tables().Memo1();
    // Four reception lines (date, time, sender address, port), the header line, the identity block
    // line, and then one line for each further block.
    ASSERT_EQ(memo1.size(), 11);
    EXPECT_EQ(memo1.mid(0, 4), (QStringList{QStringLiteral("2010/05/27"), QStringLiteral("08:09:10"),
                                            QStringLiteral("192.0.2.7"), QStringLiteral("2100")}));
    EXPECT_EQ(memo1[4], QStringLiteral("0100010E00000000"));
    EXPECT_EQ(memo1[5], QStringLiteral("0001000C000602A7C4000001"));
    // Bytes 0 to 19 are the 8-byte header and the 12-byte identity block. The later lines, joined
    // and followed by the "0000" end mark, give back the rest of the datagram, so the end mark
    // gets no line of its own.
    EXPECT_EQ(memo1.mid(6).join(QString()) + QStringLiteral("0000"), transcription::hexText(datagram.mid(20)));
    EXPECT_EQ(tables().LastMac, QStringLiteral("02:A7:C4:00:00:01"));
    EXPECT_EQ(tables().Memo2.value(4), QStringLiteral("02:A7:C4:00:00:01"));
}

TEST_F(Reception, ATranscriptionWithoutIdentityBlockKeepsTheLastMac) {
    // The first reception sets LastMac, so the identity-less rerun below has an earlier MAC that
    // it can keep.
    receive(datagramOf(1));
    tables().setMemo1({QStringLiteral("2010/05/27"), QStringLiteral("08:09:10"), QStringLiteral("192.0.2.9"),
                       QStringLiteral("2100"), QStringLiteral("0100010E00000000")});
    // RevDataLoging is called directly to decode the Memo1 that was just set, without going
    // through a datagram.
    handler().RevDataLoging();
    EXPECT_EQ(tables().LastMac, QStringLiteral("02:A7:C4:00:00:01"));
    // With no identity block the record stops after its four reception fields, so there is no MAC
    // field at index 4.
    EXPECT_EQ(tables().Memo2, (QStringList{QStringLiteral("2010/05/27"), QStringLiteral("08:09:10"),
                                           QStringLiteral("192.0.2.9"), QStringLiteral("2100")}));
    EXPECT_EQ(tables().StringGridBuff.cell(RecordField::RxIp, tables().BufferSlot), QStringLiteral("192.0.2.9"));
    EXPECT_TRUE(tables().StringGridBuff.cell(RecordField::RxMac, tables().BufferSlot).isEmpty());
}

TEST_F(Reception, LegacyAndBlockPathsAreToldApartByTheExactSize) {
    // Checks that the datagram's exact length alone picks the path, whatever its content.
    DeviceStatus status = fourOutletStatus(0xBEEF);
    receive(DatagramBuilder::legacyNotification(status));
    // A legacy datagram leaves Memo1 empty, yet Memo2 still gets a MAC built from FF:FF:FF:00 and
    // the status's 16-bit terminal number, here BE:EF.
    EXPECT_TRUE(tables().Memo1().isEmpty());
    EXPECT_EQ(tables().Memo2.value(4), QStringLiteral("FF:FF:FF:00:BE:EF"));
    EXPECT_EQ(tables().RevCount, 1);

    // A block datagram that happens to be 182 bytes long is still taken as legacy.
    DeviceStatus small;
    small.mac = DatagramBuilder::simulatedMac(3);
    small.outlets.resize(1);
    small.pingForm = DeviceStatus::PingForm::None;
    small.trailerBlocks = false;
    QByteArray block = DatagramBuilder::notification(small);
    // Pads the block datagram with zero bytes to exactly 182 bytes, so it is routed as legacy even
    // though it holds blocks.
    block.append(QByteArray(182 - block.size(), '\0'));
    receive(block);
    EXPECT_TRUE(tables().Memo1().isEmpty());
    EXPECT_TRUE(tables().Memo2.value(4).startsWith(QStringLiteral("FF:FF:FF:00:")))
        << tables().Memo2.value(4).toStdString();

    // At 183 bytes the same bytes take the block path, and the identity block's real MAC ending in
    // 03 is used.
    block.append('\0');
    receive(block);
    EXPECT_EQ(tables().Memo1().value(5), QStringLiteral("0001000C000602A7C4000003"));
    EXPECT_EQ(tables().Memo2.value(4), QStringLiteral("02:A7:C4:00:00:03"));
}

TEST_F(Reception, RevCountAndBufferSlotCycle) {
    for (int i = 1; i <= 21; ++i) {
        receive(datagramOf(quint32(i)));
        // RevCount runs 1 to 9 and BufferSlot runs 1 to 20. For example, i = 10 gives count 1 in
        // slot 10, and i = 21 gives count 3 in slot 1.
        const int expectedCount = (i - 1) % 9 + 1;
        const int expectedSlot = (i - 1) % 20 + 1;
        ASSERT_EQ(tables().RevCount, expectedCount) << i;
        ASSERT_EQ(tables().BufferSlot, expectedSlot) << i;
        EXPECT_EQ(tables().StringGridBuff.cell(0, expectedSlot), QString::number(expectedCount)) << i;
        EXPECT_EQ(tables().StringGridBuff.cell(RecordField::RxMac, expectedSlot),
                  DatagramBuilder::macText(DatagramBuilder::simulatedMac(quint32(i))));
    }
    // Column 0 of a buffer slot holds the RevCount that was in force when the record was stored.
    EXPECT_EQ(tables().StringGridBuff.cell(0, 10), QStringLiteral("1")); // the 10th after RevCount 9
    // Slot 2 was written only by reception 2. Slot 1 was overwritten by reception 21.
    EXPECT_EQ(tables().StringGridBuff.cell(RecordField::RxMac, 2),
              DatagramBuilder::macText(DatagramBuilder::simulatedMac(2)));
    // Fields past the record's end are written empty.
    EXPECT_EQ(tables().StringGridBuff.cell(44, 1), QString());
}

TEST_F(Reception, ClosedCandidateGateKeepsTheRecordOutOfTheReceiveTable) {
    // With the gate closed, an unknown sender is logged but gets no candidate row and no tree
    // node.
    tables().CandidateGate = false;
    receive(datagramOf(4));
    // The table keeps only the two rows it had before the reception.
    EXPECT_EQ(tables().StringGrid2.rowCount(), 2);
    EXPECT_EQ(tables().StringGrid2.cell(RecordField::RxMac, 1), QString());
    EXPECT_EQ(rig.station->tree().unregisteredGroupNode()->rowCount(), 0);
    EXPECT_EQ(rig.receptionLines().size(), 1);
    // The log line still ends with the bracketed sender address and the marker text.
    EXPECT_TRUE(rig.receptionLines()[0].endsWith(QStringLiteral("[192.0.2.7]      未登録")));
}

TEST_F(Reception, FullReceiveTableReusesTheSpareRowWithoutANode) {
    // Starts the candidate table at its row limit.
    tables().StringGrid2.setRowCount(DeviceTables::ReceiveRowLimit);
    receive(datagramOf(50));
    receive(datagramOf(51));
    // No row is added past the limit. The last row, 99, is overwritten by each new candidate, so
    // it ends up holding the MAC of datagram 51 (0x33).
    EXPECT_EQ(tables().StringGrid2.rowCount(), 100);
    EXPECT_EQ(tables().StringGrid2.cell(RecordField::RxMac, 99), QStringLiteral("02:A7:C4:00:00:33"));
    EXPECT_EQ(rig.station->tree().unregisteredGroupNode()->rowCount(), 0);
}

TEST_F(Reception, TestDataFilesInTheCurrentDirectory) {
    // Restores the working directory on scope exit, because the test files are written relative to
    // it.
    struct CurrentDirectory {
        QString previous = QDir::currentPath();
        ~CurrentDirectory() { QDir::setCurrent(previous); }
    } restore;
    ASSERT_TRUE(QDir::setCurrent(rig.dir.path()));
    rig.station->settings().saveTestData = true;
    QSignalSpy errors(&handler(), &ReceptionHandler::errorRaised);
    receive(datagramOf(1));

    // The file name is "a" followed by the MAC's last five bytes. The "b" file is named the same
    // way.
    QFile transcriptionFile(rig.path(QStringLiteral("aA7C4000001.txt")));
    ASSERT_TRUE(transcriptionFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = transcriptionFile.readAll();
    // The transcription file holds one CRLF-ended line per Memo1 entry, stamped with the fixture
    // clock's time.
    EXPECT_TRUE(bytes.startsWith("2024/01/01\r\n12:00:00\r\n192.0.2.7\r\n2100\r\n0100010E00000000\r\n"));
    const QStringList record = rig.fileLines(QStringLiteral("bA7C4000001.txt"));
    EXPECT_EQ(record, tables().Memo2);
    EXPECT_EQ(errors.count(), 0);

    // A name taken by a folder cannot be written: reported after the reception went through.
    ASSERT_TRUE(QDir(rig.dir.path()).mkdir(QStringLiteral("aA7C4000002.txt")));
    receive(datagramOf(2));
    // The failure is raised once after the reception is logged, and the record file is still
    // written.
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors[0][0].toString().contains(QStringLiteral("aA7C4000002.txt に書き込めません")));
    EXPECT_EQ(rig.receptionLines().size(), 2);
    EXPECT_TRUE(QFile::exists(rig.path(QStringLiteral("bA7C4000002.txt"))));
    EXPECT_EQ(rig.errors.size(), 1); // the station passes it on
}

TEST_F(RegisteredReception, DeviceWithoutOutletCountIsRefreshedButNotEvaluated) {
    rig.station->settings().logDir = rig.dir.path();
    const QByteArray header = QByteArray::fromHex("0100010E00000000");
    // A datagram with only a header, an identity block and an end mark, so the record has no
    // outlet count.
    receive(header + DatagramBuilder::identityBlock(DatagramBuilder::simulatedMac(1)) + DatagramBuilder::endMark());
    const CellTable &grid = tables().StringGrid1;
    // Row 3 of the device table gets its tick and status date refreshed, but no outlet count and
    // no log file.
    EXPECT_EQ(grid.cell(DeviceColumn::LastTick, 3), QStringLiteral("1000"));
    EXPECT_EQ(grid.cell(DeviceTables::StatusBase + RecordField::RxDate, 3), QStringLiteral("2024/01/01"));
    EXPECT_EQ(grid.cell(DeviceTables::StatusBase + RecordField::OutletCount, 3), QString());
    EXPECT_EQ(rig.station->icons().at(0).image, 9);
    EXPECT_FALSE(QFile::exists(rig.path(QStringLiteral("d00301240101.csv"))));
    EXPECT_TRUE(rig.receptionLines().value(0).endsWith(QStringLiteral("ID003")));

    // A full datagram from the same device creates the log file and changes the icon image.
    receive(datagramOf(1));
    EXPECT_TRUE(QFile::exists(rig.path(QStringLiteral("d00301240101.csv"))));
    EXPECT_EQ(rig.station->icons().at(0).image, 7);
}

TEST_F(RegisteredReception, EachRegisteredDevicesRecordIsAnnouncedWithItsRowOnceTakenIn) {
    const auto outlet1Picture = [this] {
        return rig.station->icons().at(rig.station->icons().indexOfKey(IconListModel::keyOf(3, 1))).image;
    };
    // What the row holds when it is announced: the new record, its outlets already evaluated.
    QStringList seen;
    // Records each announced row with its stored receive time and its outlet-1 icon image at the
    // moment of the signal.
    QObject::connect(&handler(), &ReceptionHandler::deviceRecordTaken, &handler(), [&](int row) {
        seen << QStringLiteral("%1 %2 %3")
                    .arg(row)
                    .arg(tables().StringGrid1.cell(DeviceTables::StatusBase + RecordField::RxTime, row))
                    .arg(outlet1Picture());
    });
    const int silentPicture = outlet1Picture();
    // Records are announced at 12:00:00 and at 12:00:05. Device 2 is not registered, so it is not
    // announced.
    receive(datagramOf(1));
    rig.clock.advanceSeconds(5);
    receive(datagramOf(2)); // not registered: a candidate, no announcement
    receive(datagramOf(1));
    const int heardPicture = outlet1Picture();
    ASSERT_NE(heardPicture, silentPicture);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("3 12:00:00 %1").arg(heardPicture),
                                 QStringLiteral("3 12:00:05 %1").arg(heardPicture)}));
}

TEST_F(RegisteredReception, TemperatureHistoryOnlyForTheFixedDevice) {
    QSignalSpy history(&handler(), &ReceptionHandler::tempHistoryChanged);
    receive(datagramOf(1));
    EXPECT_EQ(history.count(), 0);
    EXPECT_EQ(handler().TempHistory().value(0), QString());

    // History is kept only once the configured device number matches the registered device, 3.
    rig.station->settings().tempDevice = 3;
    // 101 receptions at 12:00:01 through 12:01:41, each emitting the signal once.
    for (int i = 0; i < 101; ++i) {
        rig.clock.advanceSeconds(1);
        receive(datagramOf(1));
    }
    EXPECT_EQ(history.count(), 101);
    ASSERT_EQ(handler().TempHistory().size(), ReceptionHandler::TempHistorySize);
    // Newest first. The oldest entry, 12:00:01, is the one dropped, so the list holds the last
    // TempHistorySize receptions.
    EXPECT_EQ(handler().TempHistory().first(), QStringLiteral("2024/01/01,12:01:41,24.5"));
    EXPECT_EQ(handler().TempHistory().last(), QStringLiteral("2024/01/01,12:00:02,24.5"));
    EXPECT_EQ(handler().tempLabelText(), QStringLiteral("24.5"));
}

} // namespace
