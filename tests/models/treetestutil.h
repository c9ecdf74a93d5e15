#pragma once

#include "data/devicetables.h"
#include "data/texthelpers.h"
#include "models/grouptreemodel.h"

#include <QStandardItem>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

// Writes a registered device into row `row` of the device table, as a registration leaves it.
inline void putDevice(DeviceTables &tables, int row, const QString &name, const QString &groupText,
                      const QString &mac = QString()) {
    CellTable &grid = tables.StringGrid1;
    const QString address = mac.isEmpty() ? QStringLiteral("00:11:22:33:44:%1").arg(row, 2, 16, QLatin1Char('0')).toUpper()
                                          : mac;
    grid.setCell(DeviceColumn::MacAddress, row, address);
    grid.setCell(DeviceColumn::DeviceName, row, name);
    grid.setCell(DeviceColumn::GroupText, row, groupText);
    grid.setCell(DeviceColumn::OutletPingCount, row, QStringLiteral("2,1"));
    grid.setCell(DeviceColumn::IconFlags, row, QStringLiteral("11000000"));
    grid.setCell(DeviceColumn::MonitorKinds, row, QStringLiteral("00000000"));
    grid.setCell(DeviceColumn::OutletNames, row, QStringLiteral("A,B,Outlet3,Outlet4,Outlet5,Outlet6,Outlet7,Outlet8,"));
    grid.setCell(DeviceColumn::IconStates, row, QStringLiteral("0009 ").repeated(8));
}

// A new sender as the reception leaves it: written into the spare row of the receive table.
inline int putCandidateRecord(DeviceTables &tables, const QString &mac, const QString &ip) {
    CellTable &receive = tables.StringGrid2;
    const int spare = receive.rowCount() - 1;
    receive.setCell(RecordField::RxMac, spare, mac);
    receive.setCell(RecordField::RxIp, spare, ip);
    receive.setCell(RecordField::OutletCount, spare, QStringLiteral("2"));
    return spare;
}

inline QString candidateText(const QString &mac, const QString &ip) {
    return QLatin1Char('[') + mac + QStringLiteral("] ") + ip;
}

// Texts of the tree, one line per node, indented by level.
inline QStringList treeLines(const QStandardItemModel &model) {
    QStringList lines;
    const std::function<void(const QStandardItem *, int)> walk = [&](const QStandardItem *parent, int level) {
        for (int r = 0; r < parent->rowCount(); ++r) {
            const QStandardItem *child = parent->child(r);
            lines.append(QString(level * 2, QLatin1Char(' ')) + child->text());
            walk(child, level + 1);
        }
    };
    walk(model.invisibleRootItem(), 0);
    return lines;
}

inline int imageOf(const QStandardItem *item) { return item->data(GroupTreeModel::ImageRole).toInt(); }
