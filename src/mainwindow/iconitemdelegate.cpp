/*
 * Paints icon cells through QPixmapCache, caching each rendered cell as a whole. paint builds a
 * key from everything that changes the picture. When the key is missing, it renders the standard
 * item and any acknowledgement or maintenance badge into an off-screen pixmap anchored at the
 * origin. It then copies that pixmap to the cell's position. sizeHint returns CellSize for every
 * item. Both badge helpers draw in cell-local coordinates and restore the painter state they
 * change.
 */
#include "mainwindow/iconitemdelegate.h"

#include "models/iconlistmodel.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace {

// A small green badge with a tick in the cell's top right corner: the operator has seen the trouble.
void paintAcknowledgedMark(QPainter &painter, const QRect &cell) {
    constexpr int Size = 14;
    // The 14-pixel badge sits 2 pixels in from the top and right edges. In an 88-wide cell at the
    // origin, right() is 87, so the badge spans x 71 to 85.
    const QRectF badge(cell.right() - Size - 2, cell.top() + 2, Size, Size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(QColor(0, 128, 0));
    painter.drawEllipse(badge);
    QPainterPath tick;
    tick.moveTo(badge.left() + 3.5, badge.center().y());
    tick.lineTo(badge.left() + 6, badge.bottom() - 4);
    tick.lineTo(badge.right() - 3, badge.top() + 4);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
    painter.restore();
}

// A small orange badge with dark diagonal stripes in the cell's top left corner, as a barrier at
// works: the outlet is in a maintenance window, so its notifications are held back.
void paintMaintenanceMark(QPainter &painter, const QRect &cell) {
    constexpr int Size = 14;
    const QRect badge(cell.left() + 2, cell.top() + 2, Size, Size);
    painter.save();
    // Clipping keeps the diagonal stripes inside the badge square.
    painter.setClipRect(badge);
    painter.fillRect(badge, QColor::fromRgb(IconItemDelegate::MaintenanceMarkRgb));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 2));
    // Each stripe rises 14 pixels over 14 pixels, which is 45 degrees. Offsets -14, -9, -4, 1, 6
    // and 11 give six stripes, and starting below zero lets the first ones enter from the left
    // edge.
    for (int offset = -Size; offset < Size; offset += 5)
        painter.drawLine(QPointF(badge.left() + offset, badge.bottom() + 1), QPointF(badge.left() + offset + Size, badge.top()));
    // Clipping and antialiasing are turned off so the 1-pixel white frame is drawn whole and
    // crisp.
    painter.setClipping(false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(badge);
    painter.restore();
}

} // namespace

QSize IconItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const { return CellSize; }

void IconItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QStyleOptionViewItem look = option;
    initStyleOption(&look, index);
    const qreal ratio = painter->device()->devicePixelRatioF();
    const bool acknowledged = index.data(IconListModel::AcknowledgedRole).toBool();
    const bool inMaintenance = index.data(IconListModel::InMaintenanceRole).toBool();
    // The key holds icon, state (selection, hover), palette, size, pixel ratio, both marks and
    // caption. Any change among these gets a fresh pixmap, and the same look reuses the cached
    // one.
    const QString key = QStringLiteral("zotowl-icon:%1:%2:%3:%4x%5:%6:%7:%8:%9")
                            .arg(look.icon.cacheKey())
                            .arg(uint(look.state))
                            .arg(look.palette.cacheKey())
                            .arg(option.rect.width())
                            .arg(option.rect.height())
                            .arg(ratio)
                            .arg(int(acknowledged))
                            .arg(int(inMaintenance))
                            .arg(look.text);
    QPixmap cell;
    if (!QPixmapCache::find(key, &cell)) {
        // The pixmap is sized in device pixels. For example, an 88×66 cell at ratio 1.5 gives a
        // 132×99 pixmap.
        cell = QPixmap(option.rect.size() * ratio);
        cell.setDevicePixelRatio(ratio);
        cell.fill(Qt::transparent);
        QPainter cellPainter(&cell);
        QStyleOptionViewItem atOrigin = option;
        // The cell is rendered at the origin so the cached pixmap does not depend on where the
        // cell sits in the view.
        atOrigin.rect = QRect(QPoint(0, 0), option.rect.size());
        QStyledItemDelegate::paint(&cellPainter, atOrigin, index);
        if (acknowledged)
            paintAcknowledgedMark(cellPainter, atOrigin.rect);
        if (inMaintenance)
            paintMaintenanceMark(cellPainter, atOrigin.rect);
        // Painting is ended before the pixmap is cached, so the stored copy is complete.
        cellPainter.end();
        QPixmapCache::insert(key, cell);
    }
    painter->drawPixmap(option.rect.topLeft(), cell);
}
