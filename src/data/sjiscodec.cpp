/*
 * Converts between Qt's UTF-16 strings and code page 932 bytes through iconv, one character at a
 * time, so a character that cannot be converted costs only itself: '?' when encoding, U+FFFD when
 * decoding. Each direction keeps one iconv descriptor per thread, and the descriptor is reset
 * before every character so no conversion state carries over. The byte-width helpers build on
 * encode and on the lead-byte ranges. readLines chains file bytes through decode and splitLines,
 * and writeLinesAtomically chains encode and CR LF endings into atomicfile::replaceFile.
 */
#include "data/sjiscodec.h"

#include "data/atomicfile.h"

#include <QFile>

#include <cerrno>
#include <iconv.h>

namespace sjis {
namespace {

constexpr const char *kCodePage = "CP932";

// iconv descriptors are cheap to keep; one per direction per thread.
struct Converter {
    // Holds what iconv_open returned, which is (iconv_t)-1 when the conversion could not be
    // opened; the destructor closes only a real descriptor.
    iconv_t handle;
    Converter(const char *to, const char *from) : handle(iconv_open(to, from)) {}
    ~Converter() {
        if (handle != reinterpret_cast<iconv_t>(-1))
            iconv_close(handle);
    }
    // Copying is deleted so each descriptor is closed by exactly one object.
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
    // An iconv call with null buffers returns the descriptor to its initial conversion state.
    void reset() const { iconv(handle, nullptr, nullptr, nullptr, nullptr); }
};

const Converter &toSjis() {
    // thread_local gives each thread its own descriptor, opened on the thread's first call and
    // closed when the thread ends.
    thread_local Converter c(kCodePage, "UTF-16LE");
    return c;
}

const Converter &fromSjis() {
    thread_local Converter c("UTF-16LE", kCodePage);
    return c;
}

// Converts one UTF-16 unit sequence (a character, possibly a surrogate pair).
bool encodeChar(const char16_t *units, int count, QByteArray &out) {
    const Converter &c = toSjis();
    c.reset();
    char *in = const_cast<char *>(reinterpret_cast<const char *>(units));
    // count is 1 unit, or 2 for a surrogate pair, so 2 or 4 bytes of UTF-16LE go in; the 8-byte
    // buffer has room for one converted character.
    size_t inLeft = size_t(count) * 2;
    char buffer[8];
    char *outPtr = buffer;
    size_t outLeft = sizeof buffer;
    if (iconv(c.handle, &in, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0)
        return false;
    out.append(buffer, int(outPtr - buffer));
    return true;
}

// 0x81–0x9F and 0xE0–0xFC start a two-byte character; every other byte at or above 0x80
// (half-width katakana among them) is treated as a single byte.
bool isLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

} // namespace

QByteArray encode(const QString &text, bool *ok) {
    QByteArray out;
    // Reserves the worst case of two bytes per UTF-16 unit.
    out.reserve(text.size() * 2);
    bool allEncoded = true;
    const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
    const int size = int(text.size());
    for (int i = 0; i < size;) {
        const char16_t u = units[i];
        if (u < 0x80) {
            out.append(char(u));
            ++i;
            continue;
        }
        // A high surrogate followed by another unit is converted as a pair. A high surrogate in
        // the last position goes alone, fails and becomes one '?'.
        const int count = (QChar::isHighSurrogate(u) && i + 1 < size) ? 2 : 1;
        if (!encodeChar(units + i, count, out)) {
            out.append('?');
            allEncoded = false;
        }
        i += count;
    }
    if (ok)
        *ok = allEncoded;
    return out;
}

QString decode(const QByteArray &bytes, bool *ok) {
    bool allDecoded = true;
    QString out;
    out.reserve(bytes.size());
    const Converter &c = fromSjis();
    const int size = int(bytes.size());
    for (int i = 0; i < size;) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out.append(QChar(b));
            ++i;
            continue;
        }
        // A lead byte with a byte after it is converted as a pair. A lead byte in the last
        // position is tried alone and fails.
        const int count = (isLeadByte(b) && i + 1 < size) ? 2 : 1;
        c.reset();
        char *in = const_cast<char *>(bytes.constData() + i);
        size_t inLeft = size_t(count);
        char16_t buffer[4];
        char *outPtr = reinterpret_cast<char *>(buffer);
        size_t outLeft = sizeof buffer;
        if (iconv(c.handle, &in, &inLeft, &outPtr, &outLeft) != size_t(-1) && inLeft == 0) {
            // The number of UTF-16 units written, taken from how far outPtr advanced.
            const int units = int((reinterpret_cast<char16_t *>(outPtr) - buffer));
            out.append(QStringView(buffer, units));
            i += count;
        } else {
            out.append(QChar(QChar::ReplacementCharacter));
            allDecoded = false;
            ++i;
        }
    }
    if (ok)
        *ok = allDecoded;
    return out;
}

bool canEncode(const QString &text) { return firstUnencodable(text).isNull(); }

// Walks the text like encode but stops at the first failure. For a surrogate pair it returns only
// the high surrogate. scratch receives converted bytes that are never used.
QChar firstUnencodable(const QString &text) {
    QByteArray scratch;
    const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
    const int size = int(text.size());
    for (int i = 0; i < size;) {
        const int count = (QChar::isHighSurrogate(units[i]) && i + 1 < size) ? 2 : 1;
        if (units[i] >= 0x80 && !encodeChar(units + i, count, scratch))
            return QChar(units[i]);
        i += count;
    }
    return {};
}

// A character that cannot be converted counts as one byte, the length of its '?'.
int byteLength(const QString &text) { return int(encode(text).size()); }

QString leftBytes(const QString &text, int maxBytes) {
    if (maxBytes <= 0)
        return {};
    const QByteArray bytes = encode(text);
    // When everything fits, the original text is returned unchanged, so unconvertible characters
    // survive only on this path.
    if (bytes.size() <= maxBytes)
        return text;
    // Steps through whole characters until the next one would pass the limit. For example, "あいう"
    // is 6 bytes; with maxBytes 5 the cut stops at 4, giving "あい".
    int cut = 0;
    while (cut < maxBytes) {
        const int width = isLeadByte(static_cast<unsigned char>(bytes[cut])) ? 2 : 1;
        if (cut + width > maxBytes)
            break;
        cut += width;
    }
    return decode(bytes.left(cut));
}

QString padToBytes(const QString &text, int width) {
    const QString cut = leftBytes(text, width);
    // For example, "あいう" at width 5 becomes "あい" plus one space.
    return cut + QString(width - byteLength(cut), QLatin1Char(' '));
}

// Each CR or LF ends a line, and CR LF ends only one. For example, "a\r\nb\n" gives ["a","b"] and
// "a\n\nb" gives ["a","","b"].
QStringList splitLines(const QString &text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar ch = text[i];
        if (ch != QLatin1Char('\r') && ch != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (ch == QLatin1Char('\r') && i + 1 < size && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

QStringList readLines(const QString &path, bool *exists) {
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (exists)
        *exists = opened;
    if (!opened)
        return {};
    // The whole file is read and decoded at once; bytes that are not valid decode as U+FFFD rather
    // than failing.
    return splitLines(decode(file.readAll()));
}

// Every line, the last included, ends with CR LF. encode's ok flag is not checked here, so an
// unconvertible character is written as '?'.
bool writeLinesAtomically(const QString &path, const QStringList &lines) {
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += encode(line);
        bytes += "\r\n";
    }
    return writeFileAtomically(path, bytes);
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes) {
    return atomicfile::replaceFile(path, bytes);
}

} // namespace sjis
