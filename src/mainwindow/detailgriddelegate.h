#pragma once

#include <QStyledItemDelegate>

// Draws a detail grid cell the way the grid always has: its background (the selection's when the
// row is selected), then its text 2 pixels right of and below the cell's corner, clipped to the
// cell, in the cell's state colour when it has one, even on a selected row.
class DetailGridDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailGridDelegate)

public:
    static constexpr int TextOffset = 2;

    explicit DetailGridDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
