/*
 * Derives the outlet window's button states from one row of the device table; a row outside
 * 1..MaxDevices keeps the defaults, with only close enabled.
 */
#include "presenters/outletbuttons.h"

#include "data/devicetables.h"
#include "data/texthelpers.h"

OutletButtons OutletButtons::of(const DeviceTables &tables, int row, bool monitoringStopped) {
    OutletButtons buttons;
    if (row < 1 || row > DeviceTables::MaxDevices)
        return buttons;
    const CellTable &devices = tables.StringGrid1;
    const QString updated = devices.cell(DeviceTables::StatusBase + RecordField::RxDate, row) + QLatin1Char(' ') +
                            devices.cell(DeviceTables::StatusBase + RecordField::RxTime, row);
    // An empty date and time join into a lone space, which marks a device with no notification
    // yet.
    buttons.details = updated != QLatin1String(" ");
    buttons.connect = CsvField(devices.cell(DeviceColumn::ConnectSetting, row), 1) != QStringLiteral("なし");
    buttons.edit = monitoringStopped;
    return buttons;
}
