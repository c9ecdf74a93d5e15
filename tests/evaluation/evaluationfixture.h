/*
 * Writes device rows straight into DeviceTables in the form registration and reception leave them,
 * so the evaluation tests can set up state without either of those. registerDevice fills a row's
 * configuration and sets column 18 to state 9 for all eight outlets. receive then writes the clock
 * tick and a status record built from a Reception, copying the IP and MAC addresses from the row,
 * so registerDevice must come first. setField places a record field at its offset from StatusBase,
 * and wordList formats integer lists for those fields.
 */
#pragma once

// Device rows written the way reception and registration leave them, for the evaluation tests.

#include "data/devicetables.h"
#include "data/texthelpers.h"

#include <QStringList>

#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace evaltest {

// The record field number is added to DeviceTables::StatusBase to find the column.
inline void setField(DeviceTables &tables, int row, int recordField, const QString &text) {
    tables.StringGrid1.setCell(DeviceTables::StatusBase + recordField, row, text);
}

// Each value goes through ZeroPad with width 4, and the entries are joined by single spaces.
inline QString wordList(const QList<int> &values) {
    QStringList entries;
    for (int v : values)
        entries.append(ZeroPad(v, 4));
    return entries.join(QLatin1Char(' '));
}

// A registered device with eight outlets and four PING addresses each, every outlet shown,
// its configuration as registration writes it and no reception yet.
inline void registerDevice(DeviceTables &tables, int row, const QString &kinds,
                           const QString &notifyFlags = QStringLiteral("00000000 00000000")) {
    CellTable &grid = tables.StringGrid1;
    // The last two bytes come from the row in upper-case hex, for example row 300 gives
    // 00:0C:06:00:01:2C, so rows up to 65535 get distinct addresses.
    grid.setCell(DeviceColumn::MacAddress, row, QStringLiteral("00:0C:06:00:%1:%2")
                                                    .arg(row / 256, 2, 16, QLatin1Char('0'))
                                                    .arg(row % 256, 2, 16, QLatin1Char('0'))
                                                    .toUpper());
    grid.setCell(DeviceColumn::StatusBaseText, row, QStringLiteral("20"));
    grid.setCell(DeviceColumn::OutletPingCount, row, QStringLiteral("8,4"));
    grid.setCell(DeviceColumn::IpAddress, row, QStringLiteral("192.168.0.%1").arg(row % 250));
    grid.setCell(DeviceColumn::LogFlags, row, QStringLiteral("00000000"));
    grid.setCell(DeviceColumn::IconFlags, row, QStringLiteral("11111111"));
    grid.setCell(DeviceColumn::MonitorKinds, row, kinds);
    grid.setCell(DeviceColumn::DeviceName, row, QStringLiteral("リモートパワー"));
    grid.setCell(DeviceColumn::OutletNames, row,
                 QStringLiteral("Outlet1,Outlet2,Outlet3,Outlet4,Outlet5,Outlet6,Outlet7,Outlet8,"));
    grid.setCell(DeviceColumn::GroupText, row, QStringLiteral("G001 グループ1"));
    grid.setCell(DeviceColumn::NotifyFlags, row, notifyFlags);
    // Every outlet starts in state 9 (undetermined), so its first report is only noted.
    grid.setCell(DeviceColumn::IconStates, row, QStringLiteral("0009 ").repeated(8));
}

// What a reception writes into a device row: the time-out clock and a healthy status record
// (power on, PING normal with actions, temperature normal with upper-limit actions).
struct Reception {
    QList<int> power{1, 1, 1, 1, 1, 1, 1, 1};
    QList<int> pingJudge{0, 0, 0, 0, 0, 0, 0, 0};
    QList<int> pingAction{1, 1, 1, 1, 1, 1, 1, 1};
    // Thirty-two no-response counts, all zero.
    QList<int> noResponse = QList<int>(32, 0);
    QString tempActions = QStringLiteral("01 01 01 01 01 01 01 01");
    QString status = QStringLiteral("00");
    QString temperature = QStringLiteral("21.5");
    QString date = QStringLiteral("2024/01/01");
    QString time = QStringLiteral("12:00:00");
};

// The tick goes into the time-out clock column. The same counts fill both no-response fields, and
// the power list fills both the outlet and PING power fields.
inline void receive(DeviceTables &tables, int row, qint64 tick, const Reception &r = Reception()) {
    CellTable &grid = tables.StringGrid1;
    grid.setCell(DeviceColumn::LastTick, row, QString::number(tick));
    setField(tables, row, RecordField::RxDate, r.date);
    setField(tables, row, RecordField::RxTime, r.time);
    setField(tables, row, RecordField::RxIp, grid.cell(DeviceColumn::IpAddress, row));
    setField(tables, row, RecordField::RxMac, grid.cell(DeviceColumn::MacAddress, row));
    setField(tables, row, RecordField::OutletCount, QStringLiteral("8"));
    setField(tables, row, RecordField::OutletPower, wordList(r.power));
    setField(tables, row, RecordField::PingOutletCount, QStringLiteral("8"));
    setField(tables, row, RecordField::PingIpCount, QStringLiteral("4"));
    setField(tables, row, RecordField::PingPower, wordList(r.power));
    setField(tables, row, RecordField::PingJudge, wordList(r.pingJudge));
    setField(tables, row, RecordField::PingAction, wordList(r.pingAction));
    setField(tables, row, RecordField::IpNoResp, wordList(r.noResponse));
    setField(tables, row, RecordField::IpNoResp2, wordList(r.noResponse));
    setField(tables, row, RecordField::TempActionList, r.tempActions);
    setField(tables, row, RecordField::Status, r.status);
    setField(tables, row, RecordField::Temperature, r.temperature);
}

} // namespace evaltest
