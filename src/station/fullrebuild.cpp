#include "station/fullrebuild.h"

#include "data/devicetables.h"
#include "data/texthelpers.h"
#include "evaluation/evaluator.h"
#include "station/deviceconfig.h"
#include "models/grouptreemodel.h"
#include "models/iconlistmodel.h"

#include <QStandardItem>

void ReStetingData(GroupTreeModel &tree, DeviceTables &tables, Evaluator &evaluator, IconListModel &icons) {
    tree.clearTree();
    icons.clear();

    const QStringList groups = tree.groups();
    for (auto group = groups.crbegin(); group != groups.crend(); ++group)
        tree.prependGroupNode(*group);

    CellTable &devices = tables.StringGrid1;
    for (int row = 1; row <= DeviceTables::MaxDevices; ++row) {
        if (devices.cell(DeviceColumn::MacAddress, row).size() <= 8)
            continue;
        QStandardItem *group = tree.groupNode(devices.cell(DeviceColumn::GroupText, row).left(4));
        if (!group)
            continue; // a device of a vanished group gets neither node nor icons
        tree.TreeNewDataSet(group, QStringLiteral("ID") + ZeroPad(row, 3), devices.cell(DeviceColumn::DeviceName, row));
        tree.TreeNodeRef();

        // The store gives the node the name it already has, so only the row and the icons change.
        const DeviceConfig config = DeviceConfig::EditDataGet(tables, row);
        const DeviceConfig::PutResult stored = DeviceConfig::EditDataPut(tables, row, config);
        const int outlets = qMin(stored.outletCount, DeviceConfig::Outlets);
        for (int o = 1; o <= outlets; ++o) {
            evaluator.ListDataDel(row, o);
            if (config.iconFlags[size_t(o - 1)])
                evaluator.ListDataNew(row, o);
        }
    }

    const CellTable &receive = tables.StringGrid2;
    if (receive.rowCount() > 2) {
        for (int row = 1; row < receive.rowCount(); ++row) {
            const QString &mac = receive.cell(RecordField::RxMac, row);
            if (!mac.isEmpty())
                tree.TreeUnRegData(QLatin1Char('[') + mac + QStringLiteral("] ") + receive.cell(RecordField::RxIp, row), 0);
        }
    }

    tree.applyGroupImages();
    // Groups that received no device would otherwise keep their texts without a count, and the
    // deletion check, which looks for "(0)", would then refuse to delete an empty group.
    tree.TreeNodeRef();
    if (tree.rowCount() > 0)
        emit tree.selectionRequested(tree.index(0, 0));
}
