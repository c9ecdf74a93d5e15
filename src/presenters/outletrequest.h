#pragma once

#include <QMetaType>
#include <QString>

// What the main window asks the outlet window to show: a device row, one of its outlets and the
// picture index of that outlet's icon. The device part alone (the tree's device node) is the row
// with outlet 0 and picture 0, as the row digits alone always read: no outlet name, state or power
// picture then.
struct OutletRequest {
    int row = 0;
    int outlet = 0;
    int image = 0; // the icon's picture index (0..9, 99 none); names the state text

    // An icon of the icon list: row and outlet read from its key "RRRR OOOO" as every reader of
    // keys does (a part that is no number counts as 0), the picture index as the icon has it.
    static OutletRequest ofIcon(const QString &iconKey, int image);
    static OutletRequest devicePart(int row) { return {row, 0, 0}; }

    bool operator==(const OutletRequest &) const = default;
};

Q_DECLARE_METATYPE(OutletRequest)
