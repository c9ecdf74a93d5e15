#pragma once

#include <QString>

#include <optional>

// Text a controller sends about itself (over telnet: its name, description and outlet names),
// made fit to offer to the user and to store. Control characters (C0, DEL and C1) are removed,
// a terminal escape sequence (ESC "[" ... final character) whole, so "\x1b[31m電源" reads "電源".
// Text that did not arrive as valid Shift-JIS (the decoder put U+FFFD in it) or holds a
// character Shift-JIS has no form for is refused: no value.
std::optional<QString> cleanDeviceText(const QString &text);
