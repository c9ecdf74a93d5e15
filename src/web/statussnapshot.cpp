#include "web/statussnapshot.h"

#include "data/devicetables.h"
#include "data/texthelpers.h"
#include "evaluation/evaluator.h"
#include "evaluation/mailsend.h"
#include "evaluation/statecode.h"
#include "models/grouptreemodel.h"
#include "models/iconlistmodel.h"
#include "platform/clock.h"
#include "reception/receptionhandler.h"
#include "reception/station.h"

#include <array>
#include <vector>

namespace {

QString recordField(const CellTable &grid, int row, int field) {
    return grid.cell(DeviceTables::StatusBase + field, row);
}

// The pictures the icon list shows, per device row and outlet (99: not in the list).
using ShownImages = std::vector<std::array<int, 8>>;

ShownImages shownImages(const IconListModel &icons, int rows) {
    std::array<int, 8> none;
    none.fill(99);
    ShownImages images(size_t(rows), none);
    for (const IconItem &icon : icons.items()) {
        if (icon.row >= 0 && icon.row < rows && icon.outlet >= 1 && icon.outlet <= 8)
            images[size_t(icon.row)][size_t(icon.outlet - 1)] = icon.image;
    }
    return images;
}

WebDevice deviceStatus(Station &station, int row, qint64 now, const std::array<int, 8> &shown) {
    const CellTable &grid = station.tables().StringGrid1;
    Evaluator &evaluator = station.evaluator();

    WebDevice device;
    device.row = row;
    device.id = QStringLiteral("ID") + ZeroPad(row, 3);
    device.name = grid.cell(DeviceColumn::DeviceName, row);
    device.group = grid.cell(DeviceColumn::GroupText, row);
    device.mac = grid.cell(DeviceColumn::MacAddress, row);
    device.address = grid.cell(DeviceColumn::IpAddress, row);
    const QString rxDate = recordField(grid, row, RecordField::RxDate);
    if (!rxDate.isEmpty()) {
        device.lastNotification = rxDate + QLatin1Char(' ') + recordField(grid, row, RecordField::RxTime);
        bool ok = false;
        const qint64 lastTick = grid.cell(DeviceColumn::LastTick, row).toLongLong(&ok);
        if (ok && lastTick > 0)
            device.lastSeenSeconds = std::max<qint64>(0, now - lastTick);
    }

    const QString temperature = recordField(grid, row, RecordField::Temperature);
    const int outlets = std::min(statecode::outletCount(grid, row), 8);
    const QString &iconFlags = grid.cell(DeviceColumn::IconFlags, row);
    const QStringList names = grid.cell(DeviceColumn::OutletNames, row).split(QLatin1Char(','));
    for (int o = 1; o <= outlets; ++o) {
        if (iconFlags.mid(o - 1, 1) != QLatin1String("1"))
            continue;
        WebOutlet outlet;
        outlet.number = o;
        outlet.name = names.value(o - 1);
        outlet.code = evaluator.OutletStateCode(row, o);
        outlet.kind = statecode::codeDigit(outlet.code, 0);
        // The picture the icon list shows; an outlet a filter hides gets it from its code.
        const int image = shown[size_t(o - 1)];
        outlet.image = image != 99 ? image : statecode::imageFor(outlet.code, 99);
        outlet.stateText = evaluator.IconStateText(outlet.image, row);
        if (outlet.kind == 2)
            outlet.temperature = temperature;
        device.outlets << outlet;
    }
    return device;
}

} // namespace

int StatusSnapshot::deviceCount() const {
    int count = 0;
    for (const WebGroup &group : groups)
        count += int(group.devices.size());
    return count;
}

StatusSnapshot takeStatusSnapshot(Station &station) {
    StatusSnapshot snapshot;
    const Clock &clock = station.clock();
    const qint64 now = clock.secondsSinceBoot();
    snapshot.monitoring = station.monitoring();
    snapshot.generatedAt = clock.now().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    snapshot.lastReception = station.reception().refTimeText();

    const IconListModel &icons = station.icons();
    snapshot.counters = station.evaluator().iconCounts();

    snapshot.datagramsReceived = station.reception().datagramsReceived();
    snapshot.datagramsDropped = station.reception().datagramsDropped();
    snapshot.mailsSent = station.mailSend().mailsSent();
    snapshot.mailsFailed = station.mailSend().mailsFailed();

    for (const QString &group : station.tree().groups())
        snapshot.groups << WebGroup{group, {}};
    const auto groupNamed = [&snapshot](const QString &text) -> WebGroup & {
        for (WebGroup &group : snapshot.groups) {
            if (group.text == text)
                return group;
        }
        snapshot.groups << WebGroup{text, {}};
        return snapshot.groups.last();
    };

    const DeviceTables &tables = station.tables();
    const ShownImages images = shownImages(icons, DeviceTables::MaxDevices + 1);
    for (int row = 1; row <= DeviceTables::MaxDevices; ++row) {
        // The icon list's rule for a registered row.
        if (tables.StringGrid1.cell(DeviceColumn::MacAddress, row).size() <= 8)
            continue;
        WebDevice device = deviceStatus(station, row, now, images[size_t(row)]);
        groupNamed(device.group).devices << device;
    }
    return snapshot;
}
