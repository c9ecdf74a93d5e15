#pragma once

#include "domain/deviceinfo.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class DeviceTables;

// The registered devices as typed values: the read side of the device table for everything above
// the core. Look-ups by id (the device-table row) or MAC, the devices of a group, a device's
// outlets with their states, and revisions that tell what changed since the last look.
class DeviceDirectory final {
public:
    // The state code of an outlet now ("07", "18", ...), the time-out included: the evaluator's.
    using StateCode = std::function<QString(int id, int outlet)>;

    // Without a state code every outlet reads as Unknown.
    explicit DeviceDirectory(const DeviceTables &tables, StateCode stateCode = {});

    // A row that holds a device (its MAC is set).
    bool contains(int id) const;
    // The device of that id; nothing for a free row or an id outside 1..999.
    std::optional<DeviceInfo> device(int id) const;
    std::optional<OutletInfo> outlet(OutletId id) const;
    // The device registered under mac; 0 when none.
    int idOfMac(const QString &mac) const;
    // The ids of every device, ascending.
    QList<int> ids() const;
    // The ids of the devices in the group of that code ("G001"), ascending.
    QList<int> idsInGroup(const QString &groupCode) const;

    // Short look-ups that build no DeviceInfo, empty for a free row.
    QString name(int id) const;
    QString group(int id) const;
    QString outletName(OutletId id) const;
    // The state an outlet shows now, the time-out included.
    OutletState state(OutletId id) const;

    // Moves whenever any device changes; revision(id) whenever that device's row does.
    quint64 revision() const;
    quint64 revision(int id) const;

private:
    const QString &cell(int column, int id) const;

    const DeviceTables &m_tables;
    StateCode m_stateCode;
};
