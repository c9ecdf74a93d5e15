#pragma once

#include <QHashFunctions>
#include <QString>

#include <compare>

// One outlet of one registered device: the device's id (its device-table row, 1..999) and the
// outlet's number (1..8). The one key every per-outlet record is filed under.
struct OutletId {
    static constexpr int MaxDevice = 999;
    static constexpr int MaxOutlet = 8;

    int device = 0;
    int outlet = 0;

    bool isValid() const { return device >= 1 && device <= MaxDevice && outlet >= 1 && outlet <= MaxOutlet; }
    // "ID007 Outlet3", as the logs and the windows name an outlet.
    QString text() const;
    // The device part alone: "ID007".
    static QString deviceText(int device);

    bool operator==(const OutletId &other) const = default;
    auto operator<=>(const OutletId &other) const = default;
};

inline size_t qHash(const OutletId &id, size_t seed = 0) noexcept {
    return qHashMulti(seed, id.device, id.outlet);
}
