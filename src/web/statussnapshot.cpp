/*
 * Keeps a per-row cache of each device's page data and Prometheus lines and assembles it into a
 * StatusSnapshot or MetricsInput on the calling thread. refresh rebuilds a row only when its
 * directory revision, shown icons, silence, acknowledgement revision or the maintenance revision
 * moved, and marks the page order stale when a row's registration or group changed. pageOrder
 * regroups registered rows only when stale or when the tree's group list changed. snapshot and
 * metricsInput both refresh first, then add the totals and values read fresh on each call: the
 * seconds since each row's last tick and its datagrams cut.
 */
#include "web/statussnapshot.h"

#include "alerting/alertforwarder.h"

#include "evaluation/evaluator.h"
#include "evaluation/logfiles.h"
#include "evaluation/mailsend.h"
#include "evaluation/statecode.h"
#include "models/grouptreemodel.h"
#include "models/iconlistmodel.h"
#include "platform/clock.h"
#include "reception/receptionhandler.h"
#include "station/acknowledgements.h"
#include "station/devicedirectory.h"
#include "station/maintenanceschedule.h"
#include "station/station.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The pictures the icon list shows, per device row and outlet (99: not in the list).
using ShownImages = std::vector<std::array<int, 8>>;

// An icon for row 3, outlet 2, image 5 sets images[3][1] to 5; icons with a row or outlet out of
// range are ignored, and a later icon for the same place overwrites an earlier one.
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
WebDevice deviceStatus(Station &station, const DeviceInfo &info, const std::array<int, 8> &shown) {
    Evaluator &evaluator = station.evaluator();

    WebDevice device;
    device.row = info.id;
    device.id = info.idText();
    device.name = info.name;
    device.group = info.group;
    device.mac = info.mac;
    device.address = info.address;
    // Without a received date, lastNotification keeps its default.
    if (!info.receivedDate.isEmpty())
        device.lastNotification = info.receivedDate + QLatin1Char(' ') + info.receivedTime;

    for (const OutletInfo &outletInfo : info.outlets) {
        const int o = outletInfo.id.outlet;
        // Outlets listed after one numbered above 8 are not looked at.
        if (o > 8)
            break;
        // device.outlets holds monitored outlets only, so the page and the metrics never show the
        // others.
        if (!outletInfo.monitored)
            continue;
        WebOutlet outlet;
        outlet.number = o;
        outlet.name = outletInfo.name;
        outlet.code = evaluator.OutletStateCode(info.id, o);
        outlet.kind = statecode::codeDigit(outlet.code, 0);
        // The picture the icon list shows; an outlet a filter hides gets it from its code.
        const int image = shown[size_t(o - 1)];
        // Shown image 99 means the icon list has no entry, so the image is derived from the code
        // with 99 as its fallback.
        outlet.image = image != 99 ? image : statecode::imageFor(outlet.code, 99);
        outlet.stateText = statecode::iconStateText(outlet.image, info.temperature);
        // Kind 2 is the only one that carries the device's temperature.
        if (outlet.kind == 2)
            outlet.temperature = info.temperature;
        outlet.acknowledged = station.acknowledgements().isAcknowledged(info.id, o);
        outlet.maintenance = station.maintenance().isInMaintenance(info.id, o);
        device.outlets << outlet;
    }
    return device;
}

// Seconds from a row's LastTick (0: never heard) to now.
std::optional<qint64> secondsSince(qint64 lastTick, qint64 now) {
    // lastTick 0 gives no value; lastTick 1200 with now 1190 gives 0, not -10.
    if (lastTick <= 0)
        return std::nullopt;
    return std::max<qint64>(0, now - lastTick);
}

} // namespace

// Sums the devices of all groups.
int StatusSnapshot::deviceCount() const {
    int count = 0;
    for (const WebGroup &group : groups)
        count += int(group.devices.size());
    return count;
}

// One entry per possible row plus index 0, so row numbers index directly; the loops start at row 1
// and leave entry 0 unused.
StatusCache::StatusCache(Station &station) : m_station(station), m_entries(size_t(OutletId::MaxDevice + 1)) {}

void StatusCache::refresh() {
    const IconListModel &icons = m_station.icons();
    // The image table is rebuilt only when the icon list's revision moved; otherwise every row
    // compares against the table from before.
    if (icons.revision() != m_iconRevision) {
        m_shown = shownImages(icons, OutletId::MaxDevice + 1);
        m_iconRevision = icons.revision();
    }
    const DeviceDirectory &directory = m_station.directory();
    const Evaluator &evaluator = m_station.evaluator();
    const Acknowledgements &acknowledgements = m_station.acknowledgements();
    // A change of the open windows may touch any row.
    const quint64 maintenanceRevision = m_station.maintenance().revision();
    for (int row = 1; row <= OutletId::MaxDevice; ++row) {
        Entry &entry = m_entries[size_t(row)];
        const quint64 revision = directory.revision(row);
        // An unregistered row whose revision is unchanged is skipped without reading its silence
        // or acknowledgements; registered rows go on to the full comparison, since their icons,
        // silence or marks may change without a new row revision.
        if (entry.valid && entry.rowRevision == revision && !entry.registered)
            continue;
        const std::array<int, 8> &shown = m_shown[size_t(row)];
        const bool silent = evaluator.deviceSilent(row);
        const quint64 acknowledgementRevision = acknowledgements.rowRevision(row);
        if (entry.valid && entry.rowRevision == revision && entry.shown == shown && entry.silent == silent &&
            entry.acknowledgementRevision == acknowledgementRevision &&
            entry.maintenanceRevision == maintenanceRevision)
            continue;
        // Valid and revision are set before the registration test, so an unregistered row takes
        // the fast skip on the next pass.
        entry.valid = true;
        entry.rowRevision = revision;
        const std::optional<DeviceInfo> device = directory.device(row);
        const bool registered = device && device->isListed();
        // Leaving or joining the list, or moving to another group, makes pageOrder regroup the
        // rows.
        if (registered != entry.registered || (registered && device->group != entry.device.group))
            m_orderStale = true;
        entry.registered = registered;
        // Cleared entries keep their old shown, silence and revision marks; those are compared
        // again only once the row is registered again.
        if (!entry.registered) {
            entry.device = WebDevice();
            entry.lines = statuspages::DeviceMetricLines();
            continue;
        }
        entry.shown = shown;
        entry.silent = silent;
        entry.acknowledgementRevision = acknowledgementRevision;
        entry.maintenanceRevision = maintenanceRevision;
        // The tick is copied only when the entry is rebuilt.
        entry.lastTick = device->lastTick;
        entry.device = deviceStatus(m_station, *device, shown);
        entry.lines = statuspages::deviceMetricLines(entry.device);
    }
}

// Groups follow the tree's order, then groups named only by devices in order of their first row;
// rows are stable-sorted by group index, so within a group they stay ascending. Tree [A, B] with
// row 2 in B, row 5 in C and row 7 in A gives groups [A, B, C] and rows (0, 7), (1, 2), (2, 5).
const StatusCache::PageOrder &StatusCache::pageOrder() {
    const QStringList groupList = m_station.tree().groups();
    // Reused while no row's registration or group changed and the tree lists the same groups in
    // the same order.
    if (!m_orderStale && groupList == m_orderGroupList)
        return m_order;
    PageOrder order;
    QHash<QString, int> groupIndex;
    for (const QString &group : groupList) {
        groupIndex.insert(group, int(order.groups.size()));
        order.groups << group;
    }
    for (int row = 1; row <= OutletId::MaxDevice; ++row) {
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
    // Wall-clock time for display; the seconds since last ticks use the boot clock instead.
    snapshot.generatedAt = clock.now().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    snapshot.lastReception = m_station.reception().refTimeText();
    snapshot.counters = m_station.evaluator().iconCounts();
    snapshot.datagramsReceived = m_station.reception().datagramsReceived();
    snapshot.datagramsDropped = m_station.reception().datagramsDropped();
    snapshot.mailsSent = m_station.mailSend().mailsSent();
    snapshot.mailsFailed = m_station.mailSend().mailsFailed();
    // Without a forwarder, the alert figures keep the snapshot's defaults.
    if (m_alerts) {
        const AlertDelivery &delivery = m_alerts->delivery();
        snapshot.alertmanagerDeliveriesOk = delivery.attempts(AlertDelivery::AlertmanagerTarget, true);
        snapshot.alertmanagerDeliveriesFailed = delivery.attempts(AlertDelivery::AlertmanagerTarget, false);
        snapshot.webhookDeliveriesOk = delivery.attempts(AlertDelivery::WebhookTarget, true);
        snapshot.webhookDeliveriesFailed = delivery.attempts(AlertDelivery::WebhookTarget, false);
        snapshot.alertQueueLength = quint64(delivery.queueLength());
    }
    // Fills the table of power command counts, one cell per action and result.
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

// Groups are appended in page order, so the group index stored in each order row indexes
// snapshot.groups directly.
StatusSnapshot StatusCache::snapshot() {
    refresh();
    StatusSnapshot snapshot = totals();
    const PageOrder &order = pageOrder();
    for (const QString &group : order.groups)
        snapshot.groups << WebGroup{group, {}};
    // Read once, so all devices of one snapshot are measured against the same moment.
    const qint64 now = m_station.clock().secondsSinceBoot();
    for (const auto &[group, row] : order.rows) {
        const Entry &entry = m_entries[size_t(row)];
        // The cached device is copied, then given the two values that change without a row
        // revision.
        WebDevice &device = snapshot.groups[group].devices.emplaceBack(entry.device);
        device.lastSeenSeconds = secondsSince(entry.lastTick, now);
        device.datagramsCut = m_station.reception().datagramsCut(row);
    }
    return snapshot;
}

// The three vectors run in page order and in step: index i of each belongs to the same row, the
// order writeOutletFamilies and writeLiveFamilies expect.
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
