#pragma once

#include <QString>

#include <cstdint>

// Small text helpers every part of the station uses on table cells.

// Decimal text of n with leading zeros up to width characters; longer texts stay as they are.
QString ZeroPad(long long n, int width);

// The k-th comma field of s (counting from 1); empty when k < 1 or s has fewer fields.
QString CsvField(const QString &s, int k);

// Hexadecimal text to a 32-bit integer, read from the last character to the first; characters
// that are not hex digits are skipped without changing the weight. Wraps like a 32-bit integer.
int32_t HexToInt(const QString &s);

// Entry of outlet o (from 1) in a word list: four characters starting at (o-1)*5.
QString wordListEntry(const QString &list, int outlet);

// Entry of outlet o (from 1) in a byte list: two characters starting at (o-1)*3.
QString byteListEntry(const QString &list, int outlet);

// Decimal text to an integer, or fallback when the text is not a decimal number.
int decimalOr(const QString &text, int fallback);

// Character c (from 1) of a flag string such as "01100000", '0' when the string is shorter.
bool flagAt(const QString &flags, int c);

// A line of a file quoted in a message: at most maxChars characters (then "…"), each control
// character (escape, bell, line ends...) shown as \xNN, so the quote cannot drive a terminal or
// flood a notice.
QString quotedLine(const QString &line, int maxChars = 80);
// The status page's anchor of outlet o of device row r, "ID001-2": alerts link to it.
QString outletAnchor(int row, int outlet);
