/*
 * Creates a push button owned by parent, with the object name set and the caption reused as its
 * accessible name.
 */
#include "widgetkit/namedbutton.h"

#include <QPushButton>

QPushButton *namedButton(QWidget *parent, const QString &objectName, const QString &caption) {
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(caption);
    return button;
}
