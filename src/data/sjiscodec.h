#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The one Shift-JIS (code page 932) codec of the station. Every file the station reads or
// writes goes through it, and every count of "positions" in a text that may hold Japanese
// is a count of Shift-JIS bytes, as the files and the controllers see them.
namespace sjis {

// Encodes text as code page 932. A character the code page cannot hold becomes '?' and
// clears *ok (when given); callers that must not lose text refuse such input first.
QByteArray encode(const QString &text, bool *ok = nullptr);

// Decodes code page 932 bytes. Invalid or unmapped bytes read as U+FFFD, never fail; *ok
// (when given) is false when any byte had to be replaced so.
QString decode(const QByteArray &bytes, bool *ok = nullptr);

// True when every character of the text has a code page 932 form.
bool canEncode(const QString &text);

// The first character of the text that code page 932 cannot hold, or a null QChar.
QChar firstUnencodable(const QString &text);

// Number of Shift-JIS bytes of the text (1 for ASCII and half-width katakana, 2 otherwise).
int byteLength(const QString &text);

// The longest start of the text that fits in maxBytes Shift-JIS bytes; a double-byte
// character that would straddle the limit is left out whole.
QString leftBytes(const QString &text, int maxBytes);

// The text cut to width bytes and padded with spaces up to width bytes.
QString padToBytes(const QString &text, int width);

// Splits file text into lines at CR LF, lone LF or lone CR; a missing final line end is fine.
QStringList splitLines(const QString &text);

// Reads a whole Shift-JIS text file into lines. A missing or unreadable file gives
// no lines and *exists false (when given).
QStringList readLines(const QString &path, bool *exists = nullptr);

// Writes the lines as Shift-JIS, each ended by CR LF, replacing the file atomically
// (temporary file, then rename). Returns false and leaves the old file when it fails.
bool writeLinesAtomically(const QString &path, const QStringList &lines);

// Writes the bytes, replacing the file atomically (atomicfile::replaceFile: owner-only
// permissions, temporary file, then rename). Returns false and leaves the old file when it fails.
bool writeFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace sjis
