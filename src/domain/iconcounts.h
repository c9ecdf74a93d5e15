#pragma once

#include "domain/outletstate.h"

#include <QMetaType>

#include <array>

// The six counters of the top bar, as numbers: how many listed outlets show each kind of state.
struct IconCounts {
    int ok = 0;      // Panel12: images 0, 3
    int caution = 0; // Panel13: images 1, 4
    int ng = 0;      // Panel14: images 2, 5
    int unknown = 0; // Panel15: images 8, 9
    int on = 0;      // Panel17: image 7
    int off = 0;     // Panel19: image 6

    // The counters of the icons shown per picture number (index = picture, value = icons).
    static IconCounts ofPictures(const std::array<int, outletstate::Count> &iconsPerPicture);
    void add(OutletState state, int icons = 1);
    int total() const { return ok + caution + ng + unknown + on + off; }

    bool operator==(const IconCounts &other) const = default;
};
Q_DECLARE_METATYPE(IconCounts)
