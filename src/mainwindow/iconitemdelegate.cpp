#include "mainwindow/iconitemdelegate.h"

#include <QPainter>
#include <QPixmapCache>

QSize IconItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const { return CellSize; }

void IconItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QStyleOptionViewItem look = option;
    initStyleOption(&look, index);
    const qreal ratio = painter->device()->devicePixelRatioF();
    const QString key = QStringLiteral("zotowl-icon:%1:%2:%3:%4x%5:%6:%7")
                            .arg(look.icon.cacheKey())
                            .arg(uint(look.state))
                            .arg(look.palette.cacheKey())
                            .arg(option.rect.width())
                            .arg(option.rect.height())
                            .arg(ratio)
                            .arg(look.text);
    QPixmap cell;
    if (!QPixmapCache::find(key, &cell)) {
        cell = QPixmap(option.rect.size() * ratio);
        cell.setDevicePixelRatio(ratio);
        cell.fill(Qt::transparent);
        QPainter cellPainter(&cell);
        QStyleOptionViewItem atOrigin = option;
        atOrigin.rect = QRect(QPoint(0, 0), option.rect.size());
        QStyledItemDelegate::paint(&cellPainter, atOrigin, index);
        cellPainter.end();
        QPixmapCache::insert(key, cell);
    }
    painter->drawPixmap(option.rect.topLeft(), cell);
}
