#pragma once

#include "evaluation/evaluator.h"

#include <QList>
#include <QString>

#include <optional>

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

    int deviceCount() const;
};

// Reads the station's tables, icon list and counters; changes nothing.
StatusSnapshot takeStatusSnapshot(Station &station);
