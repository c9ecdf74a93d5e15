#pragma once

#include <QStyledItemDelegate>

// Draws the one-line texts of the reception list and the system log list: the text shaped once
// per paint and clipped at the right edge, where the style's item drawing lays every line out
// twice and measures it again to elide it. At a hundred datagrams a second every line on
// screen is new at each repaint, so this is most of what the list costs.
class ListLineDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListLineDelegate)

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    static int textMargin(const QStyleOptionViewItem &option);
};
