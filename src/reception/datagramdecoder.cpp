/*
 * Builds the received record straight from a datagram's bytes, following recorddecoder's text
 * rules with byte offsets. A block byte at offset k stands for transcription characters 2k+1 and
 * 2k+2, so text position 13 becomes offset 6 and a record of 36 + 8wp characters becomes 18 + 4wp
 * bytes. decode copies the four reception lines, wraps each accepted span in a Block and picks a
 * line writer by the block's first two bytes. Each writer appends fields to the same list, in
 * block order. Block's bounded reads give the empty or zero results that the text decoder gets
 * past a line's end.
 */
#include "reception/datagramdecoder.h"

#include "reception/recorddecoder.h"

#include <algorithm>

namespace datagramdecoder {

namespace {

// Each byte becomes two of these characters, high nibble first, so 0x3C gives "3C".
constexpr char16_t HexDigits[] = u"0123456789ABCDEF";

// One block's bytes. Reads past its end see nothing, as positions past the end of a
// transcription line read as empty text.
class Block {
public:
    // The block keeps a pointer into the datagram's bytes, so the QByteArray must outlive it and
    // the span must lie inside it.
    Block(const QByteArray &datagram, const transcription::BlockSpan &span)
        : m_data(reinterpret_cast<const quint8 *>(datagram.constData()) + span.offset), m_size(span.length) {}

    qsizetype size() const { return m_size; }
    // Bytes of [offset, offset + count) that lie inside the block.
    qsizetype available(qsizetype offset, qsizetype count) const {
        // Example: for a 10-byte block, offset 9 with count 2 gives 1 and offset 10 gives 0, which
        // callers treat like text past a line's end.
        return offset >= m_size ? 0 : std::min(count, m_size - offset);
    }
    quint8 at(qsizetype offset) const { return m_data[offset]; }

    // Big-endian, so bytes 08 02 give 0x0802.
    int type() const { return (at(0) << 8) | at(1); }

    // The hexadecimal text of count bytes from offset.
    void appendHex(QString &out, qsizetype offset, qsizetype count) const {
        const qsizetype n = available(offset, count);
        for (qsizetype i = 0; i < n; ++i) {
            out += QChar(HexDigits[at(offset + i) >> 4]);
            out += QChar(HexDigits[at(offset + i) & 0xF]);
        }
    }
    QString hex(qsizetype offset, qsizetype count) const {
        QString text;
        text.reserve(2 * count);
        appendHex(text, offset, count);
        return text;
    }

    // A word's hexadecimal digits read as decimal ("0008" gives 8); a letter or no digits give 0.
    int decimalWord(qsizetype offset) const {
        const qsizetype n = available(offset, 2);
        if (n == 0)
            return 0;
        int value = 0;
        for (qsizetype i = 0; i < n; ++i) {
            // Each nibble is one decimal digit, high nibble first: bytes 12 34 give 1234, and a
            // lone last byte 08 gives 8.
            for (const int digit : {at(offset + i) >> 4, at(offset + i) & 0xF}) {
                if (digit > 9)
                    return 0;
                value = value * 10 + digit;
            }
        }
        return value;
    }

    // The word as a signed 16-bit value; a lone last byte counts on its own, nothing counts as 0.
    qint16 signedWord(qsizetype offset) const {
        switch (available(offset, 2)) {
        case 0:
            return 0;
        case 1:
            // A one-byte remnant is read like the two-character text word "FF", so a lone 0xFF
            // gives 255, not -1.
            return qint16(at(offset));
        default:
            return qint16((at(offset) << 8) | at(offset + 1));
        }
    }

    bool isNoTemperature(qsizetype offset) const {
        return available(offset, 2) == 2 && at(offset) == 0x7F && at(offset + 1) == 0xFF;
    }

private:
    const quint8 *m_data;
    qsizetype m_size;
};

// A list whose first entry is always taken: count bytes at offset + step * i.
QString listFromFirst(const Block &block, int count, qsizetype offset, qsizetype step, qsizetype bytes) {
    // A count of 0 or below still writes one entry; with step 6 and 2 bytes, three entries come
    // from offsets o, o+6 and o+12.
    const int entries = std::max(count, 1);
    QString list;
    list.reserve(entries * (2 * bytes + 1));
    for (int i = 0; i < entries; ++i) {
        if (i > 0)
            list += QLatin1Char(' ');
        block.appendHex(list, offset + step * i, bytes);
    }
    return list;
}

void appendZeroPad4(QString &out, int value) {
    const QString digits = QString::number(value);
    // Pads only up to four digits; values with five or more digits are written whole.
    for (qsizetype i = digits.size(); i < 4; ++i)
        out += QLatin1Char('0');
    out += digits;
}

// A list of exactly count words at offset + 4 * e, each read as decimal and written with four digits.
template <typename Value> QString decimalList(int count, Value value) {
    QString list;
    list.reserve(count * 5);
    // A count of 0 gives empty text, unlike listFromFirst.
    for (int e = 0; e < count; ++e) {
        if (e > 0)
            list += QLatin1Char(' ');
        appendZeroPad4(list, value(e));
    }
    return list;
}

QString identity(const Block &block) {
    QString mac;
    mac.reserve(17);
    // Bytes 6 to 11 become colon-separated pairs; missing bytes leave empty pairs between the
    // colons.
    for (int i = 6; i < 12; ++i) {
        if (i > 6)
            mac += QLatin1Char(':');
        block.appendHex(mac, i, 1);
    }
    return mac;
}

void outletLines(const Block &block, QStringList &out) {
    // Outlet records are 6 bytes apart, and the three words sit at offsets 6, 8 and 10 of the
    // first record.
    const int n = block.decimalWord(4);
    out << QString::number(n);
    for (int word = 0; word < 3; ++word)
        out << listFromFirst(block, n, 6 + 2 * word, 6, 2);
}

void shortPingLines(const Block &block, QStringList &out) {
    static const QString FourZeroWords = QStringLiteral("0000 0000 0000 0000");
    const int n = block.decimalWord(4);
    // Field 7 of the record built so far, or empty if fewer fields have been written.
    const QString outletWord2 = out.value(7);
    out << QString::number(n) << QStringLiteral("1") << outletWord2;
    // Entries are 4 bytes apart: a state word at 6 + 4e and a second word at 8 + 4e.
    const auto stateAt = [&](int e) { return block.decimalWord(6 + 4 * qsizetype(e)); };
    out << decimalList(n, stateAt);
    out << FourZeroWords << FourZeroWords << FourZeroWords;
    // Any nonzero state is written as 0009, and zero as 0000.
    out << decimalList(n, [&](int e) { return stateAt(e) > 0 ? 9 : 0; });
    out << FourZeroWords << FourZeroWords;
    out << decimalList(n, [&](int e) { return block.decimalWord(8 + 4 * qsizetype(e)); });
    out << QString() << QString();
}

void pingLines(const Block &block, QStringList &out) {
    // The block's own length field, not the span size, feeds the width rule.
    const int length = (block.at(2) << 8) | block.at(3);
    const int n = block.decimalWord(4);
    const int p = block.decimalWord(6);
    out << QString::number(n) << QString::number(p);
    // Eleven empty fields (nine lists and two address lists) keep the field count of a full block.
    if (n == 0 || p == 0) {
        for (int k = 0; k < 9 + 2; ++k)
            out << QString();
        return;
    }
    const int w = recorddecoder::pingWidthFactor(length, n, p);
    // Example: w = 1 and p = 3 give 30 bytes per outlet record, so word k of record r is at 6 + 2k
    // + 30r.
    const qsizetype recordBytes = 18 + qsizetype(4) * w * p;
    for (int k = 1; k <= 9; ++k)
        out << listFromFirst(block, n, 6 + 2 * k, recordBytes, 2);

    // Address-major, exactly n x p entries unless the product is absurd (see recorddecoder).
    const bool bounded = qint64(n) * p > recorddecoder::MaxPingAddresses;
    QString addresses;
    if (!bounded)
        addresses.reserve(qsizetype(n) * p * 5);
    bool first = true;
    for (int a = 0; a < p; ++a) {
        for (int r = 0; r < n; ++r) {
            // Example: w = 1 and recordBytes 30 put address 1 of record 2 at 28 + 4 + 60 = 92.
            const qsizetype offset = 28 + qsizetype(4) * w * a + recordBytes * r;
            if (bounded && offset >= block.size()) {
                // Setting a to p makes the break end both loops at once.
                a = p;
                break;
            }
            if (!first)
                addresses += QLatin1Char(' ');
            first = false;
            block.appendHex(addresses, offset, 2);
        }
    }
    out << addresses << addresses;
}

QString wholeDegrees(qint16 value) {
    // Integer division truncates toward zero: 250 gives 2 and -250 gives -2.
    return QString::number(value / 100);
}

void temperatureLines(const Block &block, QStringList &out) {
    const int n = block.decimalWord(4);
    out << QString::number(n);
    for (int offset = 6; offset <= 9; ++offset)
        out << block.hex(offset, 1);
    out << listFromFirst(block, n, 10, 1, 1);
    // The per-entry list is n bytes long and shifts every later field; with n = 2 the first
    // whole-degrees word is read at offset 12.
    const qsizetype b = n;
    for (int offset : {10, 12, 14})
        out << wholeDegrees(block.signedWord(offset + b));
    for (int offset : {16, 17})
        out << block.hex(offset + b, 1);
    for (int offset : {18, 20, 22})
        out << wholeDegrees(block.signedWord(offset + b));
    for (int offset : {24, 25, 26, 27})
        out << block.hex(offset + b, 1);
    // Both bytes must be present for the empty field; a lone 0x7F is decoded as a value.
    if (block.isNoTemperature(28 + b)) {
        out << QString();
        return;
    }
    const int v = block.signedWord(28 + b);
    const int magnitude = v < 0 ? -v : v;
    QString text;
    if (v < 0)
        text += QLatin1Char('-');
    // The sign is written separately, so -1234 gives "-12.3" and -5 still gives "-0.0".
    text += QString::number(magnitude / 100);
    text += QLatin1Char('.');
    text += QChar(u'0' + (magnitude % 100) / 10);
    out << text;
}

} // namespace

ReceivedRecord decode(const QStringList &receptionLines, const QByteArray &datagram, const transcription::Blocks &blocks) {
    ReceivedRecord record;
    QStringList &out = record.fields;
    out.reserve(48);
    for (int line = 0; line < 4; ++line)
        out << receptionLines.value(line);
    // Transcription line 5 onwards: the blocks after the header line.
    for (int i = 0; i < blocks.count; ++i) {
        const Block block(datagram, blocks.spans[size_t(i)]);
        switch (block.type()) {
        case 0x0001: {
            record.identityMac = identity(block);
            out << *record.identityMac;
            break;
        }
        case 0x0110:
            outletLines(block, out);
            break;
        case 0x0300:
            shortPingLines(block, out);
            break;
        case 0x0801:
            pingLines(block, out);
            break;
        case 0x0802:
            temperatureLines(block, out);
            break;
        // Unknown block types add no fields.
        default:
            break;
        }
    }
    return record;
}

} // namespace datagramdecoder
