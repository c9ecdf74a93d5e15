/*
 * Decides whether a save from the registration dialog may go ahead and, when it may, carries it
 * out on the station's tables, tree and files. refusal() runs every check before BitBtn1Click
 * touches anything, so a refused save leaves all state as it was.
 */
#include "station/deviceregistration.h"

#include "data/devicetables.h"
#include "data/texthelpers.h"
#include "station/deviceconfig.h"
#include "station/deviceconfigcheck.h"
#include "models/grouptreemodel.h"
#include "station/station.h"

namespace DeviceRegistration {

namespace {

const QString Cr = QStringLiteral("\r");

// An edited row keeps its count as field 1 of its OutletPingCount column; a new registration takes
// it from the candidate's receive row. A value that is not decimal counts as 1.
int outletCountOf(const DeviceTables &tables, int editRow, const QString &mac) {
    if (editRow > 0)
        return decimalOr(CsvField(tables.StringGrid1.cell(DeviceColumn::OutletPingCount, editRow), 1), 1);
    return decimalOr(tables.StringGrid2.cell(RecordField::OutletCount, tables.candidateRow(mac)), 1);
}

} // namespace

QString refusal(Station &station, int editRow, const DeviceConfig &config) {
    if (const QString error = DeviceConfigCheck::inputError(config); !error.isEmpty())
        return error;
    DeviceTables &tables = station.tables();
    if (editRow == 0) {
        QStringList groups = station.tree().groups();
        // The unregistered group is taken out so no device can be registered into it; the chosen
        // group must also still have a node under its four-character code.
        groups.removeAll(GroupTreeModel::UnregisteredGroupText);
        if (!groups.contains(config.groupText) || !station.tree().groupNode(config.groupText.left(4)))
            return QStringLiteral("登録するグループ「") + config.groupText + QStringLiteral("」がありません。") + Cr +
                   QStringLiteral("一覧からグループを選んでください。");
        if (config.macAddress.isEmpty() || tables.candidateRow(config.macAddress) == 0)
            return QStringLiteral("登録候補 ") + config.macAddress + QStringLiteral(" の受信データがありません。") + Cr +
                   QStringLiteral("登録できませんでした。");
        if (tables.freeRow() == 0)
            return QStringLiteral("これ以上、登録できません。");
    } else if (editRow < 0 || editRow > DeviceTables::MaxDevices || !tables.rowInUse(editRow)) {
        return QStringLiteral("ID") + ZeroPad(editRow, 3) + QStringLiteral(" は登録されていません。") + Cr +
               QStringLiteral("保存できませんでした。");
    }
    // Checked for edits and new registrations alike: a count outside 1..DeviceConfig::Outlets is
    // refused.
    const int outlets = outletCountOf(tables, editRow, config.macAddress);
    if (outlets < 1 || outlets > DeviceConfig::Outlets)
        return QStringLiteral("アウトレット数 ") + QString::number(outlets) +
               QStringLiteral(" の機器は登録できません。（1～8）");
    return {};
}

Outcome BitBtn1Click(Station &station, int editRow, const DeviceConfig &config) {
    if (QString error = refusal(station, editRow, config); !error.isEmpty())
        return {0, error};
    station.ButtonPushMode();
    DeviceTables &tables = station.tables();
    const DeviceConfig::PutResult stored = DeviceConfig::EditDataPut(tables, editRow, config);
    // The rebuild follows the store so the tree and icons show the new row, and the recount comes
    // last so that it includes that row.
    station.rebuildAndSave();
    tables.LastDataCnt();
    return {stored.row, {}};
}

} // namespace DeviceRegistration
