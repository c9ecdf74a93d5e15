#include "widgetkit/windowplacement.h"

#include <QEvent>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <array>
#include <limits>

void centreOnScreen(QWidget &window, const QScreen *screen) {
    if (!screen)
        return;
    QRect frame(QPoint(0, 0), window.size());
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

namespace windowplacement {

namespace {

// Between a window and the one it opens beside.
constexpr int Gap = 8;

QPointer<QWidget> &keptClearArea() {
    static QPointer<QWidget> area;
    return area;
}

// Where the user left each kind of window this run, by object name.
QHash<QString, QPoint> &places() {
    static QHash<QString, QPoint> remembered;
    return remembered;
}

// Notes where its window is each time it is hidden (closed, or its editor done).
class PlaceMemory final : public QObject {
public:
    static constexpr char Name[] = "zotPlaceMemory";

    explicit PlaceMemory(QWidget *window) : QObject(window) {
        setObjectName(QLatin1String(Name));
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Hide && watched == parent()) {
            auto *window = static_cast<QWidget *>(watched);
            if (!window->objectName().isEmpty() && !window->isMinimized())
                places().insert(window->objectName(), window->pos());
        }
        return false;
    }
};

qint64 overlap(const QRect &a, const QRect &b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

// The point moved as little as needed for a frame of `size` to lie within `available` (its top
// left corner wins when the frame is larger).
QPoint keptOn(QPoint at, const QSize &size, const QRect &available) {
    at.setX(std::max(available.left(), std::min(at.x(), available.right() + 1 - size.width())));
    at.setY(std::max(available.top(), std::min(at.y(), available.bottom() + 1 - size.height())));
    return at;
}

} // namespace

void keepClear(QWidget *area) {
    keptClearArea() = area;
}

QPoint besidePosition(const QSize &size, const QRect &anchor, const QRect &available, const QRect &keepClear) {
    const std::array<QPoint, 4> beside{
        QPoint(anchor.right() + 1 + Gap, anchor.top()),
        QPoint(anchor.left() - Gap - size.width(), anchor.top()),
        QPoint(anchor.left(), anchor.bottom() + 1 + Gap),
        QPoint(anchor.left(), anchor.top() - Gap - size.height()),
    };
    QList<QPoint> candidates;
    for (size_t i = 0; i < beside.size(); ++i) {
        const QPoint &at = beside[i];
        // Sliding along the anchor's side keeps it beside; sliding across would cover it.
        const QPoint kept = keptOn(at, size, available);
        const QRect frame(kept, size);
        const bool stillBeside = i < 2 ? kept.x() == at.x() : kept.y() == at.y();
        if (stillBeside && available.contains(frame) && !frame.intersects(keepClear))
            return kept;
        candidates << kept;
    }
    candidates << available.topLeft() << QPoint(available.right() + 1 - size.width(), available.top())
               << QPoint(available.left(), available.bottom() + 1 - size.height())
               << QPoint(available.right() + 1 - size.width(), available.bottom() + 1 - size.height());
    QPoint best = candidates.first();
    std::pair<qint64, qint64> least{std::numeric_limits<qint64>::max(), 0};
    for (const QPoint &candidate : candidates) {
        const QPoint kept = keptOn(candidate, size, available);
        const QRect frame(kept, size);
        const std::pair<qint64, qint64> covered{overlap(frame, keepClear), overlap(frame, anchor)};
        if (covered < least) {
            least = covered;
            best = kept;
        }
    }
    return best;
}

void placeBeside(QWidget &window, const QWidget *anchor) {
    if (window.isVisible())
        return;
    if (!window.findChild<QObject *>(QLatin1String(PlaceMemory::Name), Qt::FindDirectChildrenOnly))
        new PlaceMemory(&window);
    if (!anchor && window.parentWidget())
        anchor = window.parentWidget()->window();
    const QWidget *area = keptClearArea().data();
    if (!anchor && area)
        anchor = area->window();
    const QScreen *screen = anchor ? anchor->screen() : window.screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    if (!window.testAttribute(Qt::WA_Resized))
        window.adjustSize();
    // Before its first showing a window has no frame yet: the anchor's tells how large it will be.
    const QSize frameExtra = anchor ? anchor->frameGeometry().size() - anchor->size() : QSize();
    const QSize size = window.size() + frameExtra;

    const auto remembered = places().constFind(window.objectName());
    if (remembered != places().constEnd()) {
        window.move(keptOn(*remembered, size, available));
        return;
    }
    if (!anchor || !anchor->isVisible())
        return;
    const QRect keepClearRect =
        area && area->isVisible() ? QRect(area->mapToGlobal(QPoint(0, 0)), area->size()) : QRect();
    window.move(besidePosition(size, anchor->frameGeometry(), available, keepClearRect));
}

void forgetPlaces() {
    places().clear();
}

} // namespace windowplacement
