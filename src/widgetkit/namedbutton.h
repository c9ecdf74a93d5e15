#pragma once

class QPushButton;
class QString;
class QWidget;

// A push button with its object name (what tests find it by) and its caption as accessible name.
QPushButton *namedButton(QWidget *parent, const QString &objectName, const QString &caption);
