#pragma once

class DeviceTables;

// Enabled states of the outlet window's four command buttons after it is loaded for a device
// row; the main window's menus copy them onto their own items.
struct OutletButtons {
    bool details = false; // "詳細(&S)": the device has sent a notification since start-up
    bool connect = false; // "接続(&C)": the connection method is not "なし"
    bool edit = false;    // "編集(&E)": monitoring is stopped
    bool close = true;    // "閉じる(&X)"

    // Row 0 (nothing loaded) offers no device command.
    static OutletButtons of(const DeviceTables &tables, int row, bool monitoringStopped);

    bool operator==(const OutletButtons &) const = default;
};
