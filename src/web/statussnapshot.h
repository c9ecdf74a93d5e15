#pragma once

#include "evaluation/evaluator.h"
#include "station/powercommandaudit.h"
#include "web/statuspages.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class AlertForwarder;
class Station;

// One displayed outlet of a registered device as the icon list shows it.
struct WebOutlet {
    int number = 0;
    QString name;          // comma field `number` of OutletNames
    int kind = 99;         // 0 power, 1 PING, 2 temperature, 99 unknown
    QString code;          // OutletStateCode
    int image = 9;         // icon state 0..9 (99 no picture)
    QString stateText;     // IconStateText of the image
    QString temperature;   // the row's temperature text for temperature outlets, else empty
    bool acknowledged = false; // an operator acknowledged the outlet's trouble
    bool maintenance = false;  // a maintenance window holds the outlet's notifications back
    bool timedOut() const { return image == 8; }
};

// A registered device with its displayed outlets.
struct WebDevice {
    int row = 0;
    QString id;            // "ID" + three digits
    QString name;
    QString group;         // group text "G001 ..."
    QString mac;
    QString address;
    QString lastNotification; // "yyyy/MM/dd hh:mm:ss", empty when nothing was received yet
    // Seconds since the device's last notification by the station's clock; none before the first.
    std::optional<qint64> lastSeenSeconds;
    quint64 datagramsCut = 0; // datagrams taken though they end inside a block
    QList<WebOutlet> outlets;
};

struct WebGroup {
    QString text;
    QList<WebDevice> devices;
};

// Everything the read-only pages show, copied out of the core in one pass on the UI thread.
struct StatusSnapshot {
    QList<WebGroup> groups; // in the order of the group list, empty groups kept
    IconCounts counters; // the six counters of the top bar
    bool monitoring = false;
    QString generatedAt;       // "yyyy/MM/dd hh:mm:ss" of the station's clock
    QString lastReception;     // the reception time panel's text
    quint64 datagramsReceived = 0;
    quint64 datagramsDropped = 0;
    quint64 mailsSent = 0;
    quint64 mailsFailed = 0;
    // Outgoing alerts: attempts that ended taken or not, and what waits in the delivery queue.
    quint64 alertmanagerDeliveriesOk = 0;
    quint64 alertmanagerDeliveriesFailed = 0;
    quint64 webhookDeliveriesOk = 0;
    quint64 webhookDeliveriesFailed = 0;
    quint64 alertQueueLength = 0;
    // Power commands by action and result, as PowerCommandAudit counts them.
    std::array<std::array<quint64, PowerCommandAudit::ResultCount>, PowerCommandAudit::ActionCount> powerCommands{};
    // The log files' outage figures: whether lines are being kept because the folder takes none,
    // how many are kept now, and since start how many were given up and how many outages began.
    bool logWriteFailing = false;
    quint64 logLinesQueued = 0;
    quint64 logLinesDropped = 0;
    quint64 logWriteOutages = 0;

    int deviceCount() const;
};

// What the Prometheus exposition is written from, copied out of the core on the UI thread. The
// byte arrays are shared with the cache, so a copy costs a few counters, and another thread may
// write the text from it while the station goes on.
struct MetricsInput {
    StatusSnapshot totals; // without its groups
    std::vector<statuspages::DeviceMetricLines> lines; // in page order
    std::vector<std::optional<qint64>> lastSeenSeconds; // the same devices' seconds since their last notification
    std::vector<quint64> datagramsCut;                  // the same devices' cut datagrams
};

// Takes snapshots of the station's tables, icon list and counters, changing nothing. Between two
// requests it keeps each device's part and its metric lines, and builds them again only for the
// devices whose row was written, whose icons changed or which fell silent or spoke again since.
class StatusCache {
public:
    explicit StatusCache(Station &station);
    // Where the alert delivery figures come from; none while outgoing alerts are off.
    void setAlertForwarder(AlertForwarder *forwarder) { m_alerts = forwarder; }

    StatusSnapshot snapshot();
    MetricsInput metricsInput();

private:
    // What a device's part is built from besides its row: its pictures in the icon list (99: not
    // listed) and whether it is silent.
    struct Entry {
        bool valid = false;
        bool registered = false;
        quint64 rowRevision = 0;
        std::array<int, 8> shown{};
        quint64 acknowledgementRevision = 0;
        quint64 maintenanceRevision = 0;
        bool silent = false;
        qint64 lastTick = 0; // 0 before the first notification
        WebDevice device;
        statuspages::DeviceMetricLines lines;
    };
    // The groups of the page (the group list's, then any a device names that the list lacks) and
    // the registered rows in page order, each with the index of its group.
    struct PageOrder {
        QStringList groups;
        std::vector<std::pair<int, int>> rows; // (group index, row)
    };

    // Brings every entry up to date.
    void refresh();
    const PageOrder &pageOrder();
    // The snapshot without its groups.
    StatusSnapshot totals() const;

    Station &m_station;
    AlertForwarder *m_alerts = nullptr;
    std::vector<Entry> m_entries;
    quint64 m_iconRevision = ~quint64(0);
    std::vector<std::array<int, 8>> m_shown; // per row, from the icon list of m_iconRevision
    // The page order as last worked out, for the group list m_orderGroupList; stale once a row's
    // registration or group changed.
    PageOrder m_order;
    QStringList m_orderGroupList;
    bool m_orderStale = true;
};
