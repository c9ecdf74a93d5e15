#pragma once

#include <QStyledItemDelegate>

// Draws the icons of the icon list in cells of one fixed size, tall enough for a caption on two
// lines: with uniform item sizes the view would otherwise size every cell after the first
// caption and cut longer ones, such as a temperature outlet's name with its reading.
// A drawn cell is kept as a picture per caption, icon and look, so a repaint of unchanged icons
// copies pixels instead of laying the caption out again. An acknowledged outlet's icon carries a
// small tick mark (top right), an outlet in a maintenance window a striped badge (top left).
class IconItemDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IconItemDelegate)

public:
    static constexpr QSize CellSize{88, 66};
    // The maintenance badge's ground.
    static constexpr QRgb MaintenanceMarkRgb = 0xFFE67E00;

    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
