#include "reception/recorddecoder.h"

#include "data/texthelpers.h"

#include <algorithm>

namespace recorddecoder {

namespace {

const QString FourZeroWords = QStringLiteral("0000 0000 0000 0000");

// Characters of a transcription line by 1-based position, empty past the end.
QString at(const QString &line, qsizetype position, qsizetype count) {
    // mid gives empty text when the start lies past the end, and a shorter tail near the end.
    return line.mid(position - 1, count);
}

bool isHexText(const QString &text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar ch) {
        const char16_t c = ch.unicode();
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    });
}

qint16 signedWord(const QString &word) {
    if (word.isEmpty() || !isHexText(word))
        return 0;
    // Four hex digits wrap to a signed 16-bit value: "FF38" gives -200, and empty or non-hex text
    // gives 0.
    return static_cast<qint16>(word.toUInt(nullptr, 16));
}

// A list whose first entry is always taken, so a count of 0 or 1 gives one entry.
template <typename EntryAt> QString listFromFirst(int count, EntryAt entryAt) {
    QString list = entryAt(0);
    for (int i = 1; i < count; ++i)
        list += QLatin1Char(' ') + entryAt(i);
    return list;
}

// A list of exactly count entries.
template <typename EntryAt> QString listOfExactly(int count, EntryAt entryAt) {
    QStringList entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i)
        entries << entryAt(i);
    return entries.join(QLatin1Char(' '));
}

QString identityLines(const QString &line) {
    QString mac = at(line, 13, 2);
    for (int position = 15; position <= 23; position += 2)
        mac += QLatin1Char(':') + at(line, position, 2);
    // Pairs at positions 13 to 23 are joined by colons and uppercased; missing pairs leave empty
    // slots between the colons.
    return mac.toUpper();
}

void outletLines(const QString &line, QStringList &out) {
    const int n = decimalWord(at(line, 9, 4));
    out << QString::number(n);
    for (int word = 0; word < 3; ++word)
        out << listFromFirst(n, [&](int g) { return at(line, 13 + 4 * word + 12 * g, 4); });
}

void shortPingLines(const QString &line, QStringList &out) {
    const int n = decimalWord(at(line, 9, 4));
    // Field 7 of what has been written so far, or empty if there is none yet.
    const QString outletWord2 = out.value(7);
    out << QString::number(n) << QStringLiteral("1") << outletWord2;
    const auto stateAt = [&](int e) { return decimalWord(at(line, 13 + 8 * e, 4)); };
    out << listOfExactly(n, [&](int e) { return ZeroPad(stateAt(e), 4); });
    out << FourZeroWords << FourZeroWords << FourZeroWords;
    out << listOfExactly(n, [&](int e) { return ZeroPad(stateAt(e) > 0 ? 9 : 0, 4); });
    out << FourZeroWords << FourZeroWords;
    out << listOfExactly(n, [&](int e) { return ZeroPad(decimalWord(at(line, 17 + 8 * e, 4)), 4); });
    out << QString() << QString();
}

// Address-major: all outlets of address 0, then of address 1, ... Exactly n x p entries, empty
// past the end of the line; only a product larger than any datagram could hold (absurd counts
// such as 9999 x 9999) stops at the end of the line.
QString pingAddressList(const QString &line, int n, int p, int w, qsizetype recordChars) {
    const bool bounded = qint64(n) * p > MaxPingAddresses;
    QString addresses;
    for (int a = 0; a < p; ++a) {
        for (int r = 0; r < n; ++r) {
            // Example: w = 1 and recordChars 60 put address 1 of record 2 at 57 + 8 + 120 = 185.
            const qsizetype position = 57 + qsizetype(8) * w * a + recordChars * r;
            if (bounded && position > line.size())
                return addresses;
            if (a > 0 || r > 0)
                addresses += QLatin1Char(' ');
            addresses += at(line, position, 4);
        }
    }
    return addresses;
}

void pingLines(const QString &line, QStringList &out) {
    const int length = HexToInt(at(line, 5, 4));
    const int n = decimalWord(at(line, 9, 4));
    const int p = decimalWord(at(line, 13, 4));
    out << QString::number(n) << QString::number(p);
    if (n == 0 || p == 0) {
        // No outlet records: the width rule would divide by zero.
        for (int k = 0; k < 9 + 2; ++k)
            out << QString();
        return;
    }
    const int w = pingWidthFactor(length, n, p);
    // Example: w = 2 and p = 3 give 84 characters per record, so word k of record r starts at 13 +
    // 4k + 84r.
    const qsizetype recordChars = 36 + 8 * w * p;
    for (int k = 1; k <= 9; ++k)
        out << listFromFirst(n, [&](int r) { return at(line, 13 + 4 * k + recordChars * r, 4); });

    const QString addressList = pingAddressList(line, n, p, w, recordChars);
    out << addressList << addressList;
}

void temperatureLines(const QString &line, QStringList &out) {
    const int n = decimalWord(at(line, 9, 4));
    out << QString::number(n);
    for (int position = 13; position <= 19; position += 2)
        out << at(line, position, 2);
    out << listFromFirst(n, [&](int i) { return at(line, 21 + 2 * i, 2); });
    // The per-entry list spans 2n characters and shifts every later field; with n = 3 the first
    // whole-degrees word is at 27.
    const qsizetype b = 2 * qsizetype(n);
    for (int position : {21, 25, 29})
        out << wholeDegrees(at(line, position + b, 4));
    for (int position : {33, 35})
        out << at(line, position + b, 2);
    for (int position : {37, 41, 45})
        out << wholeDegrees(at(line, position + b, 4));
    for (int position : {49, 51, 53, 55})
        out << at(line, position + b, 2);
    const QString temperature = at(line, 57 + b, 4);
    // Only the exact text "7FFF" gives an empty field; any other text is decoded.
    out << (temperature == QLatin1String("7FFF") ? QString() : temperatureText(temperature));
}

} // namespace

int decimalWord(const QString &chars) {
    if (chars.isEmpty())
        return 0;
    int value = 0;
    for (const QChar ch : chars) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return 0;
        // "0008" gives 8, and any non-digit, as in "00A8", makes the whole word 0.
        value = value * 10 + (ch.unicode() - u'0');
    }
    return value;
}

QString wholeDegrees(const QString &word) {
    return QString::number(signedWord(word) / 100);
}

QString temperatureText(const QString &word) {
    const int v = signedWord(word);
    const int magnitude = v < 0 ? -v : v;
    // One decimal place, truncated, with the sign written separately: "FB2E" is -1234 and gives
    // "-12.3".
    return (v < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + QLatin1Char('.') +
           QString::number((magnitude % 100) / 10);
}

int pingWidthFactor(int length, int outlets, int addresses) {
    // A length that is exactly one layout's names its width; the averaging rule below confuses
    // 4-byte entries with 1 or 2 addresses, and 8-byte entries with 5 to 7 outlets.
    for (int width : {1, 2}) {
        // Example: n = 2, p = 3 and length 68 match width 1, since 8 + 2 * (18 + 12) = 68.
        if (qint64(length) == 8 + qint64(outlets) * (18 + 4 * width * qint64(addresses)))
            return width;
    }
    // Example: length 100 with n = 3 and p = 2 matches neither layout (86 or 110) and averages 16,
    // giving width 2; a length of 0 or less gives width 1.
    int reduced = length;
    if (outlets == 8)
        reduced = length + 8;
    else if (outlets == 2)
        reduced = length - 2;
    if (reduced > 0)
        reduced = reduced / outlets / addresses;
    return reduced <= 12 ? 1 : 2;
}

ReceivedRecord decode(const QStringList &transcription) {
    ReceivedRecord record;
    QStringList &out = record.fields;
    out = transcription.mid(0, 4);
    // Missing reception lines are padded, so block fields always start at index 4.
    while (out.size() < 4)
        out << QString();
    for (qsizetype i = 5; i < transcription.size(); ++i) {
        const QString &line = transcription.at(i);
        const QString type = line.left(4);
        if (type == QLatin1String("0001")) {
            record.identityMac = identityLines(line);
            out << *record.identityMac;
        } else if (type == QLatin1String("0110")) {
            outletLines(line, out);
        } else if (type == QLatin1String("0300")) {
            shortPingLines(line, out);
        } else if (type == QLatin1String("0801")) {
            pingLines(line, out);
        } else if (type == QLatin1String("0802")) {
            temperatureLines(line, out);
        }
    }
    return record;
}

} // namespace recorddecoder
