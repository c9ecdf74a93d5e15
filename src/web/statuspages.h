#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

struct StatusSnapshot;
struct WebDevice;

// The three read-only answers of the status server, built from a snapshot of the core.
namespace statuspages {

constexpr int RefreshSeconds = 5;

// `<`, `>`, `&`, `"` and `'` as character references.
QString htmlEscaped(const QString &text);
// A Prometheus label value: backslash, double quote and line feed escaped.
QString labelEscaped(const QString &text);
// "power", "ping", "temperature" or "unknown".
QString kindName(int kind);

// The Japanese status page (UTF-8), refreshing itself every RefreshSeconds.
QByteArray html(const StatusSnapshot &snapshot);
// Every registered device with its displayed outlets, and the counters (UTF-8 JSON).
QByteArray json(const StatusSnapshot &snapshot);
// A device's lines of the Prometheus families that change only with its row, icons or silence.
struct DeviceMetricLines {
    QByteArray labels;      // id, device and group, escaped (UTF-8)
    QByteArray state;       // its zotowl_outlet_state lines
    QByteArray timeout;     // its zotowl_outlet_timeout lines
    QByteArray temperature; // its zotowl_temperature_celsius line, empty without a temperature
};
DeviceMetricLines deviceMetricLines(const WebDevice &device);

// The Prometheus text exposition.
QByteArray metrics(const StatusSnapshot &snapshot);

// The exposition comes in two parts, one after the other. The outlet part (the outlet state,
// time-out and temperature families) changes only with the devices' lines, given in page order.
void writeOutletFamilies(const std::vector<const DeviceMetricLines *> &lines, QByteArray &out);
// The live part: the seconds since each heard device's last notification (in page order), the
// totals and the monitoring state of `totals` (its groups are not read).
struct LastSeen {
    QByteArrayView labels; // the device's DeviceMetricLines::labels
    qint64 seconds = 0;
};
void writeLiveFamilies(const StatusSnapshot &totals, const std::vector<LastSeen> &lastSeen, QByteArray &out);

} // namespace statuspages
