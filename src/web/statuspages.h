#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

struct StatusSnapshot;
struct WebDevice;

// The three read-only answers of the status server, built from a snapshot of the core.
namespace statuspages {

constexpr int RefreshSeconds = 5;

// `<`, `>`, `&`, `"` and `'` as character references; control characters other than tab, line feed
// and carriage return left out.
QString htmlEscaped(const QString &text);
// A Prometheus label value: backslash, double quote and line feed escaped.
QString labelEscaped(const QString &text);
// "power", "ping", "temperature" or "unknown".
QString kindName(int kind);

// The Japanese status page (UTF-8), refreshing itself every RefreshSeconds.
QByteArray html(const StatusSnapshot &snapshot);
// Every registered device with its displayed outlets, and the counters (UTF-8 JSON).
QByteArray json(const StatusSnapshot &snapshot);
// The status page's Content-Security-Policy: nothing may load or run but its own style element,
// named by its hash, and no other site may frame it.
QByteArray contentSecurityPolicy();
// A device's lines of the Prometheus families that change only with its row, icons or silence.
struct DeviceMetricLines {
    QByteArray labels;       // id, device and group, escaped (UTF-8)
    QByteArray state;        // its zotowl_outlet_state lines
    QByteArray timeout;      // its zotowl_outlet_timeout lines
    QByteArray acknowledged; // its zotowl_outlet_acknowledged lines
    QByteArray maintenance;  // its zotowl_outlet_maintenance lines
    QByteArray temperature;  // its zotowl_temperature_celsius line, empty without a temperature

    // The outlet part's lines (not the temperature) are the same.
    bool sameOutletLines(const DeviceMetricLines &other) const {
        return labels == other.labels && state == other.state && timeout == other.timeout &&
               acknowledged == other.acknowledged && maintenance == other.maintenance;
    }
};
DeviceMetricLines deviceMetricLines(const WebDevice &device);

// The Prometheus text exposition.
QByteArray metrics(const StatusSnapshot &snapshot);

// The exposition comes in two parts, one after the other. The outlet part (the outlet state,
// time-out, acknowledged and maintenance families) changes only with the devices' outlet lines, given in page order.
void writeOutletFamilies(const std::vector<const DeviceMetricLines *> &lines, QByteArray &out);
// The live part: each device's temperature line and the seconds since its last notification (in
// page order), the totals and the monitoring state of `totals` (its groups are not read).
struct LiveDevice {
    QByteArrayView labels;      // the device's DeviceMetricLines::labels
    QByteArrayView temperature; // its DeviceMetricLines::temperature
    std::optional<qint64> lastSeenSeconds;
    quint64 datagramsCut = 0;
};
void writeLiveFamilies(const StatusSnapshot &totals, const std::vector<LiveDevice> &devices, QByteArray &out);

} // namespace statuspages
