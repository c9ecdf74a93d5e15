#include "presenters/scopechoices.h"

#include "data/devicetables.h"
#include "data/texthelpers.h"
#include "models/grouptreemodel.h"
#include "station/station.h"

namespace scopechoices {

namespace {

const QString UnregisteredGroup = QStringLiteral("G000");

} // namespace

QList<std::pair<int, QString>> devices(Station &station) {
    QList<std::pair<int, QString>> devices;
    const DeviceTables &tables = station.tables();
    for (int row = 1; row <= DeviceTables::MaxDevices; ++row) {
        if (tables.rowInUse(row))
            devices.append({row, QStringLiteral("ID") + ZeroPad(row, 3) + QLatin1Char(' ') +
                                     tables.StringGrid1.cell(DeviceColumn::DeviceName, row)});
    }
    return devices;
}

QList<std::pair<QString, QString>> groups(Station &station) {
    QList<std::pair<QString, QString>> groups;
    for (const QString &text : station.tree().groups()) {
        const QString code = text.left(4);
        if (code != UnregisteredGroup)
            groups.append({code, GroupTreeModel::withoutCount(text)});
    }
    return groups;
}

QString caption(Station &station, MaintenanceScope scope, int row, int outlet, const QString &group) {
    const QString text = MaintenanceSchedule::scopeText(scope, row, outlet, group);
    QString name;
    if (scope == MaintenanceScope::Group) {
        for (const auto &[code, groupText] : groups(station)) {
            if (code == group)
                name = groupText.mid(code.size()).trimmed();
        }
    } else if (row >= 1 && row <= DeviceTables::MaxDevices && station.tables().rowInUse(row)) {
        name = station.tables().StringGrid1.cell(DeviceColumn::DeviceName, row);
    }
    return name.isEmpty() ? text : text + QLatin1Char(' ') + name;
}

QString outletCaption(Station &station, int row, int outlet) {
    const QString text = caption(station, MaintenanceScope::Outlet, row, outlet, {});
    if (row < 1 || row > DeviceTables::MaxDevices || !station.tables().rowInUse(row))
        return text;
    const QString name = CsvField(station.tables().StringGrid1.cell(DeviceColumn::OutletNames, row), outlet).trimmed();
    return name.isEmpty() ? text : text + QStringLiteral(" 「") + name + QStringLiteral("」");
}

} // namespace scopechoices
