/*
 * Paints a detail cell by hand: it fills the background, picks a pen from the cell's own colour or
 * the palette, and draws one line of text at a small offset, all within a saved and restored
 * painter state.
 */
#include "mainwindow/detailgriddelegate.h"

#include <QColor>
#include <QPainter>

DetailGridDelegate::DetailGridDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void DetailGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const {
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // Inactive palette colours apply when the view's window is not the active one.
    const QPalette::ColorGroup group =
        option.state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;

    painter->save();
    // Clipping keeps long text inside the cell; save and restore stop this cell's clip, pen and
    // font from leaking into the next cell.
    painter->setClipRect(option.rect);
    painter->fillRect(option.rect, option.palette.brush(group, selected ? QPalette::Highlight : QPalette::Base));

    const QVariant foreground = index.data(Qt::ForegroundRole);
    QColor colour = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    // A valid ForegroundRole colour wins over the highlighted-text colour, so state colours stay
    // visible on a selected row.
    if (foreground.canConvert<QColor>() && foreground.value<QColor>().isValid())
        colour = foreground.value<QColor>();
    painter->setPen(colour);
    painter->setFont(option.font);
    // Only the left and top edges move in, which matches the top alignment used below.
    const QRect textRect = option.rect.adjusted(TextOffset, TextOffset, 0, 0);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());
    painter->restore();
}
