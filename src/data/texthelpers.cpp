/*
 * Parses and formats the fixed-layout text cells used across the station: zero-padded numbers,
 * comma fields, hexadecimal values, fixed-stride outlet lists and flag strings. It also quotes
 * file lines for messages and builds status-page anchors. Each function stands alone and returns
 * empty text, false or a fallback value instead of failing.
 */
#include "data/texthelpers.h"

QString ZeroPad(long long n, int width) {
    QString text = QString::number(n);
    // For example, 7 at width 3 gives "007".
    if (text.size() < width)
        text.prepend(QString(width - text.size(), QLatin1Char('0')));
    return text;
}

QString CsvField(const QString &s, int k) {
    if (k < 1)
        return {};
    // The added comma lets the last field end at a comma like the others. For example, "a,b" with
    // k=2 gives "b", and k=3 gives empty.
    const QString text = s + QLatin1Char(',');
    qsizetype start = 0;
    for (int field = 1;; ++field) {
        const qsizetype comma = text.indexOf(QLatin1Char(','), start);
        if (comma < 0)
            return {};
        if (field == k)
            return text.mid(start, comma - start);
        start = comma + 1;
    }
}

// For example, "1F" gives 31, and "FFFFFFFF" gives -1 after the cast.
int32_t HexToInt(const QString &s) {
    uint32_t value = 0;
    uint32_t weight = 1;
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        const char16_t ch = s[i].unicode();
        uint32_t digit;
        if (ch >= u'0' && ch <= u'9')
            digit = ch - u'0';
        else if (ch >= u'A' && ch <= u'F')
            digit = ch - u'A' + 10;
        else if (ch >= u'a' && ch <= u'f')
            digit = ch - u'a' + 10;
        else
            continue;
        value += digit * weight; // unsigned arithmetic wraps without undefined behaviour
        weight *= 16;
    }
    return static_cast<int32_t>(value);
}

QString wordListEntry(const QString &list, int outlet) {
    if (outlet < 1)
        return {};
    // Entries are four characters plus one separator. For example, "0001,0002" with outlet 2 gives
    // "0002".
    return list.mid(qsizetype(outlet - 1) * 5, 4);
}

QString byteListEntry(const QString &list, int outlet) {
    if (outlet < 1)
        return {};
    // Entries are two characters plus one separator. For example, "01,02" with outlet 2 gives
    // "02".
    return list.mid(qsizetype(outlet - 1) * 3, 2);
}

int decimalOr(const QString &text, int fallback) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

bool flagAt(const QString &flags, int c) {
    return c >= 1 && c <= flags.size() && flags[c - 1] == QLatin1Char('1');
}

QString quotedLine(const QString &line, int maxChars) {
    QString quoted;
    const qsizetype shown = qMin<qsizetype>(line.size(), maxChars);
    for (qsizetype i = 0; i < shown; ++i) {
        const char16_t c = line.at(i).unicode();
        // Escapes C0 and C1 control characters (0x00–0x1F and 0x7F–0x9F) as two hex digits, so
        // escape becomes \x1b.
        if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            quoted += QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
        else
            quoted += line.at(i);
    }
    if (shown < line.size())
        quoted += QStringLiteral("…");
    return quoted;
}

QString outletAnchor(int row, int outlet) {
    // For example, row 1 and outlet 2 give "ID001-2".
    return QStringLiteral("ID") + ZeroPad(row, 3) + QLatin1Char('-') + QString::number(outlet);
}
