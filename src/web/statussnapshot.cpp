#include "web/statussnapshot.h"

#include "alerting/alertforwarder.h"

#include "data/devicetables.h"
#include "data/texthelpers.h"
#include "evaluation/evaluator.h"
#include "evaluation/logfiles.h"
#include "evaluation/mailsend.h"
#include "evaluation/statecode.h"
#include "models/grouptreemodel.h"
#include "models/iconlistmodel.h"
#include "platform/clock.h"
#include "reception/receptionhandler.h"
#include "station/acknowledgements.h"
#include "station/maintenanceschedule.h"
#include "station/station.h"

#include <QHash>

#include <algorithm>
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

// A device's part of the pages, all but the seconds since its last notification.
WebDevice deviceStatus(Station &station, int row, const std::array<int, 8> &shown) {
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
    if (!rxDate.isEmpty())
        device.lastNotification = rxDate + QLatin1Char(' ') + recordField(grid, row, RecordField::RxTime);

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
        outlet.acknowledged = station.acknowledgements().isAcknowledged(row, o);
        outlet.maintenance = station.maintenance().isInMaintenance(row, o);
        device.outlets << outlet;
    }
    return device;
}

// The LastTick of a row that has received, else 0.
qint64 lastTickOf(const CellTable &grid, int row) {
    if (recordField(grid, row, RecordField::RxDate).isEmpty())
        return 0;
    bool ok = false;
    const qint64 lastTick = grid.cell(DeviceColumn::LastTick, row).toLongLong(&ok);
    return ok && lastTick > 0 ? lastTick : 0;
}

// Seconds from a row's LastTick (0: never heard) to now.
std::optional<qint64> secondsSince(qint64 lastTick, qint64 now) {
    if (lastTick <= 0)
        return std::nullopt;
    return std::max<qint64>(0, now - lastTick);
}

} // namespace

int StatusSnapshot::deviceCount() const {
    int count = 0;
    for (const WebGroup &group : groups)
        count += int(group.devices.size());
    return count;
}

StatusCache::StatusCache(Station &station)
    : m_station(station), m_entries(size_t(DeviceTables::MaxDevices + 1)) {}

void StatusCache::refresh() {
    const IconListModel &icons = m_station.icons();
    if (icons.revision() != m_iconRevision) {
        m_shown = shownImages(icons, DeviceTables::MaxDevices + 1);
        m_iconRevision = icons.revision();
    }
    const CellTable &grid = m_station.tables().StringGrid1;
    const Evaluator &evaluator = m_station.evaluator();
    const Acknowledgements &acknowledgements = m_station.acknowledgements();
    // A change of the open windows may touch any row.
    const quint64 maintenanceRevision = m_station.maintenance().revision();
    for (int row = 1; row <= DeviceTables::MaxDevices; ++row) {
        Entry &entry = m_entries[size_t(row)];
        const quint64 revision = grid.rowRevision(row);
        if (entry.valid && entry.rowRevision == revision && !entry.registered)
            continue;
        const std::array<int, 8> &shown = m_shown[size_t(row)];
        const bool silent = evaluator.deviceSilent(row);
        const quint64 acknowledgementRevision = acknowledgements.rowRevision(row);
        if (entry.valid && entry.rowRevision == revision && entry.shown == shown && entry.silent == silent &&
            entry.acknowledgementRevision == acknowledgementRevision && entry.maintenanceRevision == maintenanceRevision)
            continue;
        entry.valid = true;
        entry.rowRevision = revision;
        // The icon list's rule for a registered row.
        const bool registered = grid.cell(DeviceColumn::MacAddress, row).size() > 8;
        if (registered != entry.registered ||
            (registered && grid.cell(DeviceColumn::GroupText, row) != entry.device.group))
            m_orderStale = true;
        entry.registered = registered;
        if (!entry.registered) {
            entry.device = WebDevice();
            entry.lines = statuspages::DeviceMetricLines();
            continue;
        }
        entry.shown = shown;
        entry.silent = silent;
        entry.acknowledgementRevision = acknowledgementRevision;
        entry.maintenanceRevision = maintenanceRevision;
        entry.lastTick = lastTickOf(grid, row);
        entry.device = deviceStatus(m_station, row, shown);
        entry.lines = statuspages::deviceMetricLines(entry.device);
    }
}

const StatusCache::PageOrder &StatusCache::pageOrder() {
    const QStringList groupList = m_station.tree().groups();
    if (!m_orderStale && groupList == m_orderGroupList)
        return m_order;
    PageOrder order;
    QHash<QString, int> groupIndex;
    for (const QString &group : groupList) {
        groupIndex.insert(group, int(order.groups.size()));
        order.groups << group;
    }
    for (int row = 1; row <= DeviceTables::MaxDevices; ++row) {
        const Entry &entry = m_entries[size_t(row)];
        if (!entry.registered)
            continue;
        auto found = groupIndex.constFind(entry.device.group);
        if (found == groupIndex.constEnd()) {
            found = groupIndex.insert(entry.device.group, int(order.groups.size()));
            order.groups << entry.device.group;
        }
        order.rows.emplace_back(*found, row);
    }
    std::stable_sort(order.rows.begin(), order.rows.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    m_order = std::move(order);
    m_orderGroupList = groupList;
    m_orderStale = false;
    return m_order;
}

StatusSnapshot StatusCache::totals() const {
    StatusSnapshot snapshot;
    const Clock &clock = m_station.clock();
    snapshot.monitoring = m_station.monitoring();
    snapshot.generatedAt = clock.now().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    snapshot.lastReception = m_station.reception().refTimeText();
    snapshot.counters = m_station.evaluator().iconCounts();
    snapshot.datagramsReceived = m_station.reception().datagramsReceived();
    snapshot.datagramsDropped = m_station.reception().datagramsDropped();
    snapshot.mailsSent = m_station.mailSend().mailsSent();
    snapshot.mailsFailed = m_station.mailSend().mailsFailed();
    if (m_alerts) {
        const AlertDelivery &delivery = m_alerts->delivery();
        snapshot.alertmanagerDeliveriesOk = delivery.attempts(AlertDelivery::AlertmanagerTarget, true);
        snapshot.alertmanagerDeliveriesFailed = delivery.attempts(AlertDelivery::AlertmanagerTarget, false);
        snapshot.webhookDeliveriesOk = delivery.attempts(AlertDelivery::WebhookTarget, true);
        snapshot.webhookDeliveriesFailed = delivery.attempts(AlertDelivery::WebhookTarget, false);
        snapshot.alertQueueLength = quint64(delivery.queueLength());
    }
    for (int action = 0; action < PowerCommandAudit::ActionCount; ++action)
        for (int result = 0; result < PowerCommandAudit::ResultCount; ++result)
            snapshot.powerCommands[size_t(action)][size_t(result)] =
                m_station.powerCommandAudit().count(PowerAction(action), PowerResult(result));
    const LogFiles &logs = m_station.logFiles();
    snapshot.logWriteFailing = logs.failing();
    snapshot.logLinesQueued = quint64(logs.queuedLines());
    snapshot.logLinesDropped = quint64(logs.droppedLines());
    snapshot.logWriteOutages = quint64(logs.outages());
    return snapshot;
}

StatusSnapshot StatusCache::snapshot() {
    refresh();
    StatusSnapshot snapshot = totals();
    const PageOrder &order = pageOrder();
    for (const QString &group : order.groups)
        snapshot.groups << WebGroup{group, {}};
    const qint64 now = m_station.clock().secondsSinceBoot();
    for (const auto &[group, row] : order.rows) {
        const Entry &entry = m_entries[size_t(row)];
        WebDevice &device = snapshot.groups[group].devices.emplaceBack(entry.device);
        device.lastSeenSeconds = secondsSince(entry.lastTick, now);
        device.datagramsCut = m_station.reception().datagramsCut(row);
    }
    return snapshot;
}

MetricsInput StatusCache::metricsInput() {
    refresh();
    const PageOrder &order = pageOrder();
    MetricsInput input;
    input.totals = totals();
    input.lines.reserve(order.rows.size());
    input.lastSeenSeconds.reserve(order.rows.size());
    input.datagramsCut.reserve(order.rows.size());
    const qint64 now = m_station.clock().secondsSinceBoot();
    for (const auto &[group, row] : order.rows) {
        const Entry &entry = m_entries[size_t(row)];
        input.lines.push_back(entry.lines);
        input.lastSeenSeconds.push_back(secondsSince(entry.lastTick, now));
        input.datagramsCut.push_back(m_station.reception().datagramsCut(row));
    }
    return input;
}
