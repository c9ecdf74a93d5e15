#pragma once

#include <QStyledItemDelegate>

// Draws items as the style does, but keeps each drawn cell as a picture per text, icon, font and
// look, so a repaint of unchanged items (a list scrolling by one line, icons around a changed
// one) copies pixels instead of shaping and laying out the text again.
class CachedItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CachedItemDelegate)

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
