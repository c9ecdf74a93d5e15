#include "widgetkit/windowplacement.h"

#include <QRect>
#include <QScreen>
#include <QWidget>

void centreOnScreen(QWidget &window, const QScreen *screen) {
    if (!screen)
        return;
    QRect frame(QPoint(0, 0), window.size());
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}
