#pragma once

#include "domain/outletid.h"

#include <QString>

// Which outlets something applies to: every outlet, the devices of one group, one device, or one
// outlet. Maintenance windows and power schedules both say "which outlets" with it.
struct OutletScope {
    enum class Kind { Outlet, Device, Group, All };

    Kind kind = Kind::Device;
    int device = 0; // Outlet, Device
    int outlet = 0; // Outlet
    QString group;  // Group: the group code, "G001"

    static OutletScope ofOutlet(OutletId id) { return {Kind::Outlet, id.device, id.outlet, {}}; }
    static OutletScope ofDevice(int device) { return {Kind::Device, device, 0, {}}; }
    static OutletScope ofGroup(const QString &group) { return {Kind::Group, 0, 0, group}; }
    static OutletScope everything() { return {Kind::All, 0, 0, {}}; }

    // True when the outlet, whose device belongs to deviceGroup (a group text beginning with its
    // code, or the code alone), is in the scope.
    bool covers(OutletId id, const QString &deviceGroup) const;
    // "ID007 Outlet3", "ID007", "グループ G001", "全機器".
    QString text() const;

    bool operator==(const OutletScope &other) const = default;
};
