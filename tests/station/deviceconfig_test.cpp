/*
 * Tests of DeviceConfig: EditDataGet turns one StringGrid1 row into dialog fields, EditDataPut
 * writes the fields back and refreshes the columns derived from the row's status record, and a
 * second EditDataGet/EditDataPut pair registers a new device from a candidate record in
 * StringGrid2. The row fixture fills every column of one row, so each check can trace one cell
 * through get and put. The candidate fixture leaves a gap in the used rows, which lets the store
 * show where it places a new device. The plain tests cover the notify flags, the kind choices and
 * the file name and port rules.
 */
#include "../models/treetestutil.h"

#include "data/passcodec.h"
#include "station/deviceconfig.h"

#include <gtest/gtest.h>

namespace {

// One fully filled row 12. LastRow is set to it so that the row counts as used.
class DeviceConfigRow : public ::testing::Test {
protected:
    DeviceTables tables;
    CellTable &grid = tables.StringGrid1;
    static constexpr int Row = 12;

    void SetUp() override {
        grid.setCell(DeviceColumn::MacAddress, Row, QStringLiteral("00:80:87:12:34:56"));
        grid.setCell(DeviceColumn::StatusBaseText, Row, QStringLiteral("20"));
        grid.setCell(DeviceColumn::OutletPingCount, Row, QStringLiteral("4,2"));
        // Connect setting fields in order: method, address, port, encoded password, telnet port,
        // connect-to-received flag, direct power flag.
        grid.setCell(DeviceColumn::ConnectSetting, Row,
                     QStringLiteral("telnet,192.168.1.50,8080,") + PassEncode(QStringLiteral("秘密pw")) +
                         QStringLiteral(",0023,0,1"));
        grid.setCell(DeviceColumn::IpAddress, Row, QStringLiteral("192.168.1.60"));
        grid.setCell(DeviceColumn::LogFlags, Row, QStringLiteral("10100000"));
        grid.setCell(DeviceColumn::IconFlags, Row, QStringLiteral("11010000"));
        // One digit per outlet: 0 is Power, 1 is Ping and 2 is Temperature, as the load test reads
        // them.
        grid.setCell(DeviceColumn::MonitorKinds, Row, QStringLiteral("01200000"));
        grid.setCell(DeviceColumn::DeviceName, Row, QStringLiteral("ラック上段"));
        grid.setCell(DeviceColumn::OutletNames, Row, QStringLiteral("ルータ,スイッチ,NAS,空き,O5,O6,O7,O8,"));
        grid.setCell(DeviceColumn::GroupText, Row, QStringLiteral("G002 サーバ室"));
        grid.setCell(DeviceColumn::MemoText, Row, QStringLiteral("保守契約あり"));
        grid.setCell(DeviceColumn::DeviceInfo, Row, QStringLiteral("Model X v1.2"));
        grid.setCell(DeviceColumn::NotifyFlags, Row, QStringLiteral("10000000 00100000"));
        grid.setCell(DeviceColumn::TempActions, Row, QStringLiteral("00 01 00 00"));
        grid.setCell(DeviceColumn::IconStates, Row, QStringLiteral("0000 0002 0000 0000 0009 0009 0009 0009 "));
        tables.LastRow = Row;
    }

    // Writes field k of the copy of the status record that starts at column StatusBase.
    void setField(int k, const QString &text) { grid.setCell(DeviceTables::StatusBase + k, Row, text); }
    QString column(int c) const { return grid.cell(c, Row); }
};

TEST_F(DeviceConfigRow, LoadReadsEveryDialogField) {
    // std::as_const calls the read-only overload, so loading cannot change the grid.
    const DeviceConfig c = DeviceConfig::EditDataGet(std::as_const(tables), Row);
    EXPECT_EQ(c.macAddress, QStringLiteral("00:80:87:12:34:56"));
    EXPECT_EQ(c.outletCount, 4);
    EXPECT_EQ(c.receivedIp, QStringLiteral("192.168.1.60"));
    EXPECT_EQ(c.deviceName, QStringLiteral("ラック上段"));
    EXPECT_EQ(c.outletNames[0], QStringLiteral("ルータ"));
    EXPECT_EQ(c.outletNames[3], QStringLiteral("空き"));
    EXPECT_EQ(c.iconFlags, (std::array<bool, 8>{true, true, false, true, false, false, false, false}));
    EXPECT_EQ(c.iconKinds[1], IconKind::Ping);
    EXPECT_EQ(c.iconKinds[2], IconKind::Temperature);
    EXPECT_EQ(c.iconKinds[0], IconKind::Power);
    EXPECT_EQ(c.logFlags, (std::array<bool, 8>{true, false, true, false, false, false, false, false}));
    EXPECT_EQ(c.connectMethod, QStringLiteral("telnet"));
    EXPECT_EQ(c.connectIp, QStringLiteral("192.168.1.50"));
    EXPECT_EQ(c.connectPort, QStringLiteral("8080"));
    EXPECT_EQ(c.telnetPassword, QStringLiteral("秘密pw"));
    // The stored "0023" is read as a number and comes back as "23".
    EXPECT_EQ(c.telnetPort, QStringLiteral("23"));
    EXPECT_FALSE(c.connectToReceivedIp);
    EXPECT_TRUE(c.directPowerControl);
    EXPECT_EQ(c.groupText, QStringLiteral("G002 サーバ室"));
    EXPECT_EQ(c.memo, QStringLiteral("保守契約あり"));
    EXPECT_EQ(c.deviceInfo, QStringLiteral("Model X v1.2"));
    EXPECT_EQ(c.tempActions, QStringLiteral("00 01 00 00"));
    EXPECT_TRUE(c.canQueryDevice());
}

TEST_F(DeviceConfigRow, RoundTripKeepsTheUsersSettingsAndRefreshesTheDerivedColumns) {
    // The status record now holds a received MAC, ping counts and temperature actions, all of
    // which the put copies into the derived columns.
    setField(RecordField::RxMac, QStringLiteral("00:80:87:AB:CD:EF"));
    setField(RecordField::PingOutletCount, QStringLiteral("8"));
    setField(RecordField::PingIpCount, QStringLiteral("4"));
    setField(RecordField::TempActionList, QStringLiteral("01 00 00 00 00 00 00 00"));
    QStringList before;
    for (int c = 5; c <= 16; ++c)
        before.append(column(c));

    const DeviceConfig loaded = DeviceConfig::EditDataGet(tables, Row);
    const DeviceConfig::PutResult result = DeviceConfig::EditDataPut(tables, Row, loaded);
    EXPECT_EQ(result.row, Row);
    // The put reports the outlet count from the loaded config ("4,2"), not from the column it
    // rewrites to "8,4".
    EXPECT_EQ(result.outletCount, 4); // read before column 4 is refreshed

    // Only the telnet port loses its leading zeros.
    before[0].replace(QStringLiteral(",0023,"), QStringLiteral(",23,"));
    for (int c = 5; c <= 16; ++c)
        EXPECT_EQ(column(c), before[c - 5]) << "column " << c;
    // Column 0 is rewritten with the row number.
    EXPECT_EQ(column(0), QStringLiteral("12"));
    EXPECT_EQ(column(DeviceColumn::MacAddress), QStringLiteral("00:80:87:AB:CD:EF"));
    EXPECT_EQ(column(DeviceColumn::OutletPingCount), QStringLiteral("8,4"));
    EXPECT_EQ(column(DeviceColumn::StatusBaseText), QStringLiteral("20"));
    EXPECT_EQ(column(DeviceColumn::TempActions), QStringLiteral("01 00 00 00 00 00 00 00"));
    // Icon states are reset to eight "0009 " entries.
    EXPECT_EQ(column(DeviceColumn::IconStates), QStringLiteral("0009 0009 0009 0009 0009 0009 0009 0009 "));
    EXPECT_EQ(DeviceConfig::EditDataGet(tables, Row).telnetPassword, QStringLiteral("秘密pw"));
}

TEST_F(DeviceConfigRow, OutletPingCountIsKeptWhenTheRecordHasNoCounts) {
    struct Case {
        QString outlets;
        QString addresses;
        QString column4;
    };
    // If both counts are empty, column 4 is kept. If only one count is given, that part is written
    // and the other is left empty.
    const QList<Case> cases{
        {QString(), QString(), QStringLiteral("4,2")},
        {QStringLiteral("2"), QString(), QStringLiteral("2,")},
        {QString(), QStringLiteral("1"), QStringLiteral(",1")},
        {QStringLiteral("8"), QStringLiteral("4"), QStringLiteral("8,4")},
    };
    for (const Case &c : cases) {
        grid.setCell(DeviceColumn::OutletPingCount, Row, QStringLiteral("4,2"));
        setField(RecordField::PingOutletCount, c.outlets);
        setField(RecordField::PingIpCount, c.addresses);
        DeviceConfig::EditDataPut(tables, Row, DeviceConfig::EditDataGet(tables, Row));
        EXPECT_EQ(column(DeviceColumn::OutletPingCount), c.column4) << c.column4.toStdString();
    }
}

TEST_F(DeviceConfigRow, MacAddressIsKeptWhenNothingWasReceived) {
    // Nothing is received (no RxMac, no temperature action list), so the MAC and TempActions
    // columns are kept.
    DeviceConfig::EditDataPut(tables, Row, DeviceConfig::EditDataGet(tables, Row));
    EXPECT_EQ(column(DeviceColumn::MacAddress), QStringLiteral("00:80:87:12:34:56"));
    EXPECT_EQ(column(DeviceColumn::TempActions), QStringLiteral("00 01 00 00"));
}

TEST_F(DeviceConfigRow, ConnectingToTheReceivedAddressStoresThatAddress) {
    grid.setCell(DeviceColumn::ConnectSetting, Row, QStringLiteral("http,10.1.1.1,80,,23,1,0"));
    const DeviceConfig c = DeviceConfig::EditDataGet(tables, Row);
    EXPECT_EQ(c.connectIp, QStringLiteral("192.168.1.60"));
    EXPECT_FALSE(c.canQueryDevice());
    DeviceConfig::EditDataPut(tables, Row, c);
    EXPECT_EQ(column(DeviceColumn::ConnectSetting), QStringLiteral("http,192.168.1.60,80,,23,1,0"));
}

TEST_F(DeviceConfigRow, BadNumbersReadAsTheirDefaults) {
    grid.setCell(DeviceColumn::OutletPingCount, Row, QStringLiteral("x,2"));
    grid.setCell(DeviceColumn::ConnectSetting, Row, QStringLiteral("telnet,h,80,,abc,0,0"));
    grid.setCell(DeviceColumn::MonitorKinds, Row, QStringLiteral("9x"));
    const DeviceConfig c = DeviceConfig::EditDataGet(tables, Row);
    // A count that is not a number gives 1 outlet, and a bad telnet port gives 23. The kind digits
    // 9 and x both read as Power, and an empty password field reads as empty.
    EXPECT_EQ(c.outletCount, 1);
    EXPECT_EQ(c.telnetPort, QStringLiteral("23"));
    EXPECT_EQ(c.iconKinds[0], IconKind::Power);
    EXPECT_EQ(c.iconKinds[1], IconKind::Power);
    EXPECT_EQ(c.telnetPassword, QString());
}

TEST(DeviceConfigFlags, NotifyFlagsReadByCharacterAndShortValuesReadAsOff) {
    DeviceConfig c;
    // First group: mail flags for caution, alarm, recovery, time-out and add-addresses. Second
    // group: sound flags for caution, alarm, recovery and time-out. Characters are read by
    // position.
    c.setNotifyFlags(QStringLiteral("10000000 01000000"));
    EXPECT_TRUE(c.mailOnCaution);
    EXPECT_TRUE(c.soundOnAlarm);
    EXPECT_FALSE(c.mailOnAlarm || c.mailOnRecovery || c.mailOnTimeOut || c.mailAddAddresses);
    EXPECT_FALSE(c.soundOnCaution || c.soundOnRecovery || c.soundOnTimeOut);
    EXPECT_EQ(c.notifyFlagsText(), QStringLiteral("10000000 01000000"));

    c.setNotifyFlags(QString());
    EXPECT_EQ(c.notifyFlagsText(), QStringLiteral("00000000 00000000"));
    c.setNotifyFlags(QStringLiteral("1"));
    EXPECT_EQ(c.notifyFlagsText(), QStringLiteral("10000000 00000000"));

    c.setNotifyFlags(QStringLiteral("11111111 11111111"));
    // Only five mail bits and four sound bits are stored, so the rest of the all-ones input is
    // written back as 0.
    EXPECT_EQ(c.notifyFlagsText(), QStringLiteral("11111000 11110000"));
}

TEST(DeviceConfigFlags, KindChoicesFollowTheTemperatureAction) {
    DeviceConfig c;
    // Outlet n reads the n-th token. Only "01" offers temperature; both "00" and "0x" do not.
    c.tempActions = QStringLiteral("01 00 0x");
    EXPECT_EQ(c.kindChoices(1), (QStringList{QStringLiteral("電源状態"), QStringLiteral("温度監視")}));
    EXPECT_EQ(c.kindChoices(2), (QStringList{QStringLiteral("電源状態"), QStringLiteral("死活監視")}));
    EXPECT_EQ(c.kindChoices(3), (QStringList{QStringLiteral("電源状態"), QStringLiteral("死活監視")}));
    EXPECT_EQ(DeviceConfig::kindFromText(QStringLiteral("温度監視")), IconKind::Temperature);
    EXPECT_EQ(DeviceConfig::kindFromText(QStringLiteral("何か")), IconKind::Power);
}

TEST(DeviceConfigFlags, SmallDialogRules) {
    // The name is "d", the row in three digits, the outlet in two digits, the date as yyMMdd, then
    // ".csv". For example, 12, 3 and 2025-01-15 give d012 03 250115.
    EXPECT_EQ(DeviceConfig::logFileName(12, 3, QDate(2025, 1, 15)), QStringLiteral("d01203250115.csv"));
    EXPECT_EQ(DeviceConfig::logFileName(0, 8, QDate(2025, 1, 15)), QStringLiteral("d00008250115.csv"));
    EXPECT_EQ(DeviceConfig::portForMethod(QStringLiteral("telnet")), QStringLiteral("23"));
    EXPECT_EQ(DeviceConfig::portForMethod(QStringLiteral("http")), QStringLiteral("80"));
    EXPECT_EQ(DeviceConfig::portForMethod(QStringLiteral("なし")), QStringLiteral("80"));
    DeviceConfig c;
    c.outletCount = 2;
    EXPECT_TRUE(c.outletVisible(2));
    EXPECT_FALSE(c.outletVisible(3));
}

class NewRegistration : public ::testing::Test {
protected:
    DeviceTables tables;
    const QString mac = QStringLiteral("00:80:87:00:00:42");
    int candidate = 0;

    void SetUp() override {
        // Rows 1 and 3 are used, which leaves row 2 as the lowest free row. LastDataCnt recounts
        // the used rows before the candidate is added.
        putDevice(tables, 1, QStringLiteral("a"), QStringLiteral("G001 グループ1"));
        putDevice(tables, 3, QStringLiteral("c"), QStringLiteral("G001 グループ1"));
        tables.LastDataCnt();
        candidate = putCandidateRecord(tables, mac, QStringLiteral("10.0.0.42"));
        tables.StringGrid2.setCell(RecordField::PingOutletCount, candidate, QStringLiteral("2"));
        tables.StringGrid2.setCell(RecordField::PingIpCount, candidate, QStringLiteral("1"));
        tables.StringGrid2.setCell(RecordField::TempActionList, candidate, QStringLiteral("00 01"));
        tables.StringGrid2.setRowCount(tables.StringGrid2.rowCount() + 1);
    }
};

TEST_F(NewRegistration, LoadOffersDefaultsAndCarriesTheDialogsLastValues) {
    DeviceConfig last;
    last.telnetPassword = QStringLiteral("other");
    last.mailOnAlarm = true;
    last.deviceName = QStringLiteral("前回");
    last.deviceInfo = QStringLiteral("前回の情報");
    last.groupText = QStringLiteral("G001 グループ1");
    // The outlet count, received address and temperature actions come from the candidate record.
    // The password and mail flags are carried from last, but the device information is not.
    const DeviceConfig c = DeviceConfig::EditDataGet(tables, mac, last);
    EXPECT_EQ(c.macAddress, mac);
    EXPECT_EQ(c.outletCount, 2);
    EXPECT_EQ(c.receivedIp, QStringLiteral("10.0.0.42"));
    EXPECT_EQ(c.connectIp, QStringLiteral("10.0.0.42"));
    EXPECT_EQ(c.deviceName, QStringLiteral("リモートパワー"));
    EXPECT_EQ(c.outletNames[7], QStringLiteral("Outlet8"));
    EXPECT_EQ(c.connectMethod, QStringLiteral("なし"));
    EXPECT_EQ(c.connectPort, QStringLiteral("80"));
    EXPECT_EQ(c.tempActions, QStringLiteral("00 01"));
    EXPECT_EQ(c.kindChoices(2).last(), QStringLiteral("温度監視"));
    EXPECT_EQ(c.deviceInfo, QString());
    EXPECT_EQ(c.telnetPassword, QStringLiteral("other"));
    EXPECT_TRUE(c.mailOnAlarm);
    EXPECT_EQ(DeviceConfig().telnetPassword, QStringLiteral("tulip"));
}

TEST_F(NewRegistration, StoreTakesTheLowestFreeRowAndMovesTheCandidatesRecord) {
    DeviceConfig c = DeviceConfig::EditDataGet(tables, mac, DeviceConfig());
    c.groupText = QStringLiteral("G001 グループ1");
    const int receiveRows = tables.StringGrid2.rowCount();
    const DeviceConfig::PutResult result = DeviceConfig::EditDataPut(tables, 0, c);
    // Row 2 is the gap between the two used rows.
    ASSERT_EQ(result.row, 2);
    EXPECT_EQ(result.outletCount, 2);
    const CellTable &grid = tables.StringGrid1;
    EXPECT_EQ(grid.cell(DeviceColumn::MacAddress, 2), mac);
    EXPECT_EQ(grid.cell(DeviceColumn::IconFlags, 2), QStringLiteral("11111111"));
    EXPECT_EQ(grid.cell(DeviceColumn::MonitorKinds, 2), QStringLiteral("00000000"));
    EXPECT_EQ(grid.cell(DeviceColumn::LogFlags, 2), QStringLiteral("00000000"));
    EXPECT_EQ(grid.cell(DeviceColumn::OutletPingCount, 2), QStringLiteral("2,1"));
    EXPECT_EQ(grid.cell(DeviceColumn::OutletNames, 2), QStringLiteral("Outlet1,Outlet2,Outlet3,Outlet4,Outlet5,Outlet6,Outlet7,Outlet8,"));
    EXPECT_EQ(grid.cell(DeviceColumn::ConnectSetting, 2),
              QStringLiteral("なし,10.0.0.42,80,") + PassEncode(QStringLiteral("tulip")) + QStringLiteral(",23,0,0"));
    EXPECT_EQ(grid.cell(DeviceColumn::IpAddress, 2), QStringLiteral("10.0.0.42"));
    EXPECT_EQ(grid.cell(DeviceColumn::GroupText, 2), QStringLiteral("G001 グループ1"));
    EXPECT_EQ(grid.cell(DeviceColumn::NotifyFlags, 2), QStringLiteral("00000000 00000000"));
    EXPECT_EQ(grid.cell(DeviceTables::StatusBase + RecordField::RxIp, 2), QStringLiteral("10.0.0.42"));
    EXPECT_EQ(grid.cell(DeviceTables::StatusBase + RecordField::TempActionList, 2), QStringLiteral("00 01"));
    // The candidate's record leaves StringGrid2, so candidateRow finds nothing. LastRow stays 3
    // because row 2 lies below it.
    EXPECT_EQ(tables.StringGrid2.rowCount(), receiveRows - 1);
    EXPECT_EQ(tables.candidateRow(mac), 0);
    EXPECT_EQ(tables.LastRow, 3);
}

TEST_F(NewRegistration, StoreIsRefusedWhenTheTableIsFullOrTheCandidateIsGone) {
    DeviceConfig c = DeviceConfig::EditDataGet(tables, mac, DeviceConfig());
    DeviceConfig gone = c;
    gone.macAddress = QStringLiteral("00:80:87:99:99:99");
    // With no candidate for the MAC, the store returns row 0 and writes nothing.
    EXPECT_EQ(DeviceConfig::EditDataPut(tables, 0, gone).row, 0);
    EXPECT_TRUE(tables.StringGrid1.cell(DeviceColumn::MacAddress, 2).isEmpty());

    for (int row = 1; row <= DeviceTables::MaxDevices; ++row)
        tables.StringGrid1.setCell(DeviceColumn::MacAddress, row, QStringLiteral("00:00:00:00:00:01"));
    const int receiveRows = tables.StringGrid2.rowCount();
    // Every row up to MaxDevices holds a MAC, so the store is refused and the candidate's record
    // stays where it was.
    EXPECT_EQ(DeviceConfig::EditDataPut(tables, 0, c).row, 0);
    EXPECT_EQ(tables.StringGrid2.rowCount(), receiveRows);
    EXPECT_EQ(tables.candidateRow(mac), candidate);
}

TEST(DeviceConfigRows, RowsOutsideTheDeviceTableAreNeitherReadNorWritten) {
    DeviceTables tables;
    EXPECT_EQ(DeviceConfig::EditDataGet(tables, 1000), DeviceConfig());
    EXPECT_EQ(DeviceConfig::EditDataPut(tables, 1000, DeviceConfig()).row, 0);
    EXPECT_EQ(DeviceConfig::EditDataPut(tables, -1, DeviceConfig()).row, 0);
    // Row 0 keeps the value a fresh table gives it, so the put at -1 did not land on row 0.
    EXPECT_EQ(tables.StringGrid1.cell(DeviceColumn::DeviceName, 0), QStringLiteral("10"));
}

} // namespace
