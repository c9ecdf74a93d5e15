#pragma once

class QLabel;
class QString;

// Makes a label that shows a read-only value (a panel, a counter, a clock) readable on the
// accessibility bus: it is named after its caption and gives the value it shows, whatever text
// it holds now, as its description and value, so a screen reader reads "機器名称 テスト電源".
void nameValuePanel(QLabel *label, const QString &caption);
