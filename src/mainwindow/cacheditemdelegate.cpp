/*
 * Paints each item cell once into an off-screen pixmap held in QPixmapCache, then copies that
 * pixmap into the view. The key is built from the icon, state, palette, cell size, pixel ratio,
 * font and text, so two cells with the same key share one picture.
 */
#include "mainwindow/cacheditemdelegate.h"

#include <QPainter>
#include <QPixmapCache>

void CachedItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QStyleOptionViewItem look = option;
    initStyleOption(&look, index);
    const qreal ratio = painter->device()->devicePixelRatioF();
    const QString key = QStringLiteral("zotowl-item:%1:%2:%3:%4x%5:%6:%7:%8")
                            .arg(look.icon.cacheKey())
                            .arg(uint(look.state))
                            .arg(look.palette.cacheKey())
                            .arg(option.rect.width())
                            .arg(option.rect.height())
                            .arg(ratio)
                            .arg(look.font.key(), look.text);
    QPixmap cell;
    if (!QPixmapCache::find(key, &cell)) {
        // The pixmap is sized in device pixels: a 100×20 cell at ratio 2 gives a 200×40 pixmap,
        // and setDevicePixelRatio makes it draw back at 100×20.
        cell = QPixmap(option.rect.size() * ratio);
        cell.setDevicePixelRatio(ratio);
        cell.fill(Qt::transparent);
        QPainter cellPainter(&cell);
        QStyleOptionViewItem atOrigin = option;
        // The style paints at the origin; the real position is applied only by drawPixmap, so the
        // same picture serves any row.
        atOrigin.rect = QRect(QPoint(0, 0), option.rect.size());
        QStyledItemDelegate::paint(&cellPainter, atOrigin, index);
        // The painter is ended before the pixmap is stored, so the pixmap is not cached while a
        // painter is still active on it.
        cellPainter.end();
        QPixmapCache::insert(key, cell);
    }
    painter->drawPixmap(option.rect.topLeft(), cell);
}
