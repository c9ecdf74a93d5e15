#pragma once

#include <QStyledItemDelegate>

// Draws a cell of the detail dialog's outlet grids: its background (the window colour unless the
// model gives one), then its text centred, or in two lines when it holds "/" (the PING meaning
// above, the temperature meaning below). A painted cell of the power column has its text near its
// left edge, one of the judgement column centred; both 4 pixels below the top.
class OlGridDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OlGridDelegate)

public:
    explicit OlGridDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
