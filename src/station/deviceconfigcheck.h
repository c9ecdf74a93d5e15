#pragma once

#include "station/deviceconfig.h"

#include <QString>

// What the registration dialog refuses to store. Rows are kept as one line per column and some
// columns as comma fields, so a "," in a comma field or a line break anywhere would shift the
// stored values on the next load; names and memo hold at most 20 Shift-JIS bytes; every text
// must have a Shift-JIS form, since the files are Shift-JIS.
namespace DeviceConfigCheck {

inline constexpr int TextMaxBytes = 20;

// Empty when the values may be stored, else the message naming the box and the reason.
QString inputError(const DeviceConfig &config);

// The message for one box's text, empty when it may be stored. commaField: the text is stored
// as a comma field; maxBytes 0: no length limit.
QString textError(const QString &label, const QString &text, bool commaField, int maxBytes);

} // namespace DeviceConfigCheck
