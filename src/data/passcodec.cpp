/*
 * Reversibly turns Shift-JIS bytes into upper-case hexadecimal text and back. Encoding puts two
 * hex digits of the byte sum in front, adds the total length to every byte, writes each byte as
 * two digits and interleaves those digits. Decoding undoes the steps in reverse order and returns
 * empty unless that prefix matches the sum of the rest.
 */
#include "data/passcodec.h"

#include "data/sjiscodec.h"
#include "data/texthelpers.h"

namespace {

constexpr int EncodeDirection = 1;
constexpr int DecodeDirection = 0;
constexpr int MaxPlainBytes = 255;

QByteArray upperHex(unsigned char byte) {
    return QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
}

unsigned char checksum(const QByteArray &bytes, qsizetype from) {
    unsigned int sum = 0;
    for (qsizetype i = from; i < bytes.size(); ++i)
        sum += static_cast<unsigned char>(bytes[i]);
    return static_cast<unsigned char>(sum % 256);
}

QByteArray encode(const QByteArray &plain) {
    if (plain.isEmpty())
        return {};
    // Example: plain "A" (0x41) sums to "41", so d is "41A", m is 3 and h is "373444"; the
    // interleave then gives "433774", which is 2n + 4 digits.
    const QByteArray d = upperHex(checksum(plain, 0)) + plain;
    const qsizetype m = d.size();
    QByteArray h;
    h.reserve(2 * m);
    for (const char b : d)
        h += upperHex(static_cast<unsigned char>((static_cast<unsigned char>(b) + m) % 256));
    // Interleave the digits: from the back at even positions, from the front at odd ones
    // (positions counted from 1 in h).
    QByteArray t;
    t.reserve(2 * m);
    for (qsizetype a = 0; a < m; ++a) {
        t += h[2 * m - 2 * a - 1];
        t += h[2 * a];
    }
    return t;
}

QByteArray decode(const QByteArray &t) {
    const qsizetype m = t.size() / 2;
    QByteArray h(2 * m, '\0');
    for (qsizetype a = 0; a < m; ++a) {
        h[2 * m - 2 * a - 1] = t[2 * a];
        h[2 * a] = t[2 * a + 1];
    }
    QByteArray d;
    d.reserve(m);
    const qsizetype shift = m % 256;
    for (qsizetype k = 0; k < m; ++k) {
        const int v = HexToInt(QString::fromLatin1(h.mid(2 * k, 2)));
        // Adding 256 before the second modulo keeps a byte below the shift in range: v 2 with
        // shift 3 gives 255.
        d += static_cast<char>(((v - shift) % 256 + 256) % 256);
    }
    // Fewer than two bytes, as from an empty or one-character text, never pass this check.
    const unsigned char sum = d.size() < 3 ? 0 : checksum(d, 2);
    if (d.size() < 2 || d.left(2) != upperHex(sum))
        return {};
    return d.mid(2, MaxPlainBytes);
}

} // namespace

QByteArray passCodeBytes(const QByteArray &text, int direction) {
    switch (direction) {
    case EncodeDirection:
        return encode(text);
    case DecodeDirection:
        return decode(text);
    default:
        return {};
    }
}

QString PassEncode(const QString &text) {
    return QString::fromLatin1(passCodeBytes(sjis::encode(text), EncodeDirection));
}

QString PassDecode(const QString &text) {
    return sjis::decode(passCodeBytes(sjis::encode(text), DecodeDirection));
}
