#pragma once

#include <QString>

class QWidget;

// What every control of the settings pages gets: its object name after the original form and
// the accessible name of its visible label or caption.
namespace SettingsPages {

template <typename W> W *named(W *widget, const char *objectName, const QString &accessibleName) {
    widget->setObjectName(QString::fromLatin1(objectName));
    widget->setAccessibleName(accessibleName);
    return widget;
}

} // namespace SettingsPages
