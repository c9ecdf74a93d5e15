#pragma once

#include "domain/outletid.h"
#include "domain/outletstate.h"

#include <QList>
#include <QString>

// One outlet of a registered device, as the windows and the status page know it.
struct OutletInfo {
    OutletId id;
    QString name;
    OutletKind kind = OutletKind::Power;
    bool monitored = false; // shown in the icon list and watched
    bool logged = false;    // written to the outlet's CSV log
    OutletState state = OutletState::Unknown;

    bool operator==(const OutletInfo &other) const = default;
};

// What a registered device is: its id (device-table row), names, group, addresses, how to reach
// it, and its outlets.
struct DeviceInfo {
    int id = 0;
    QString name;
    QString group; // the group text "G001 name"
    QString mac;
    QString address; // the address its datagrams come from
    QString memo;
    // The registration dialog's connection settings.
    QString connectMethod; // "なし", "WEB", "TELNET"
    QString connectHost;   // the received address when the device is reached there
    QString connectPort;
    int telnetPort = 23;
    QString telnetPassword;    // decoded
    bool powerControl = false; // power commands allowed from the outlet window
    QList<OutletInfo> outlets; // 1..outletCount, in order
    // What its last datagram said: when (the station's date and time texts; empty before the
    // first), its temperature text, and the second since boot it arrived (0 before the first).
    QString receivedDate;
    QString receivedTime;
    QString temperature;
    qint64 lastTick = 0;

    bool isValid() const { return id >= 1 && id <= OutletId::MaxDevice; }
    // Shown in the icon list and on the status page: a device whose MAC is a whole address.
    bool isListed() const { return mac.size() > 8; }
    // The group's code, "G001".
    QString groupCode() const { return group.left(4); }
    // "ID007".
    QString idText() const { return OutletId::deviceText(id); }
    // The outlet of that number, or nullptr.
    const OutletInfo *outlet(int number) const;

    bool operator==(const DeviceInfo &other) const = default;
};
