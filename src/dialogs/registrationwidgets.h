#pragma once

#include <QString>

class QLabel;
class QWidget;

// Widgets the registration dialog's tabs share.
namespace Form5Widgets {

// A sunken display panel named for accessibility after the label beside it.
QLabel *panel(const QString &objectName, const QString &accessibleName, QWidget *parent);

} // namespace Form5Widgets
