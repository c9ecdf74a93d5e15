/*
 * Paints each outlet-grid cell from the roles OlGridModel supplies, using one of three layouts: a
 * painted cell, a two-line split at the first '/', or a single centred line. The painter is saved,
 * clipped to the cell and restored around all drawing, so font, pen and clip changes stay inside
 * the cell.
 */
#include "dialogs/olgriddelegate.h"

#include "dialogs/olgridmodel.h"

#include <QFontMetrics>
#include <QPainter>

OlGridDelegate::OlGridDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void OlGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const QRect cell = option.rect;
    const QVariant background = index.data(Qt::BackgroundRole);
    const QVariant foreground = index.data(Qt::ForegroundRole);
    const QVariant font = index.data(Qt::FontRole);
    const QString text = index.data(Qt::DisplayRole).toString();

    painter->save();
    painter->setClipRect(cell);
    // Only a valid colour from the model is used; an empty or invalid value falls back to the
    // palette's Window brush, so every cell is filled.
    painter->fillRect(cell, background.canConvert<QColor>() && background.value<QColor>().isValid()
                                ? QBrush(background.value<QColor>())
                                : option.palette.brush(QPalette::Window));
    painter->setFont(font.canConvert<QFont>() ? font.value<QFont>() : option.font);
    painter->setPen(foreground.canConvert<QColor>() ? foreground.value<QColor>() : QColor(Qt::black));
    const QFontMetrics metrics(painter->font());

    if (index.data(OlGridModel::PaintedRole).toBool()) {
        const QRect box = cell.adjusted(0, 4, 0, 0);
        // Column 1 text starts 16 pixels in from the left edge; painted cells in other columns are
        // centred horizontally.
        if (index.column() == 1)
            painter->drawText(box.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
        else
            painter->drawText(box, Qt::AlignHCenter | Qt::AlignTop, text);
    } else if (const qsizetype slash = text.indexOf(QLatin1Char('/')); slash >= 0) {
        // y is the top of a single centred line; the halves are drawn 8 pixels above and below it.
        // Only the first '/' splits, so "a/b/c" becomes "a" over "b/c", and the second part is cut
        // to 100 characters.
        const int y = cell.top() + (cell.height() - metrics.height()) / 2;
        const int x = cell.left() + 4;
        painter->drawText(QPoint(x, y - 8 + metrics.ascent()), text.left(slash));
        painter->drawText(QPoint(x, y + 8 + metrics.ascent()), text.mid(slash + 1, 100));
    } else {
        const int x = cell.left() + (cell.width() - metrics.horizontalAdvance(text)) / 2;
        const int y = cell.top() + (cell.height() - metrics.height()) / 2;
        painter->drawText(QPoint(x, y + metrics.ascent()), text);
    }
    painter->restore();
}
