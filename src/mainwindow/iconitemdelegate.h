#pragma once

#include "mainwindow/cacheditemdelegate.h"

// Draws the icons of the icon list in cells of one fixed size, tall enough for a caption on two
// lines: with uniform item sizes the view would otherwise size every cell after the first
// caption and cut longer ones, such as a temperature outlet's name with its reading.
// Drawn cells are kept as pictures (see CachedItemDelegate).
class IconItemDelegate final : public CachedItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IconItemDelegate)

public:
    static constexpr QSize CellSize{88, 66};

    using CachedItemDelegate::CachedItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
