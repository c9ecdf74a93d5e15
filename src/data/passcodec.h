#pragma once

#include <QByteArray>
#include <QString>

// Keyless, reversible obscuring of stored passwords and mail settings, with a one-byte
// checksum. Not a protection: anyone who knows the rule can reverse it.

// The one routine behind both directions, over Shift-JIS bytes: direction 1 encodes plain
// bytes into upper-case hexadecimal text, 0 decodes such text back to at most 255 bytes
// (empty when it does not decode); any other direction gives an empty result.
QByteArray passCodeBytes(const QByteArray &text, int direction);

// Encodes the Shift-JIS bytes of text; n bytes give 2n + 4 hexadecimal digits, empty stays empty.
QString PassEncode(const QString &text);

// Decodes an encoded text; a text that fails the checksum (changed, cut, typed in plain)
// gives an empty text. Lower-case digits are accepted; an odd last character is ignored.
QString PassDecode(const QString &text);
