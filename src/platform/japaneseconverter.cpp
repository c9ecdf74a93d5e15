#include "platform/japaneseconverter.h"

#include "platform/sjisbytes.h"

#include <array>
#include <vector>

namespace {

constexpr char kEsc = '\x1B';
constexpr char kToJisX0208[] = "\x1B$B";
constexpr char kToJisRoman[] = "\x1B(J";
constexpr char kToAscii[] = "\x1B(B";

// The substitution mark for a character ISO-2022-JP cannot carry, so the output stays 7-bit.
constexpr quint16 kGeta = 0x222E;

// JIS X 0208 codes of the half-width katakana 0xA1..0xDF, in order.
constexpr std::array<quint16, 63> kWideKana{
    0x2123, 0x2156, 0x2157, 0x2122, 0x2126, 0x2572, 0x2521, 0x2523, //
    0x2525, 0x2527, 0x2529, 0x2563, 0x2565, 0x2567, 0x2543, 0x213C, //
    0x2522, 0x2524, 0x2526, 0x2528, 0x252A, 0x252B, 0x252D, 0x252F, //
    0x2531, 0x2533, 0x2535, 0x2537, 0x2539, 0x253B, 0x253D, 0x253F, //
    0x2541, 0x2544, 0x2546, 0x2548, 0x254A, 0x254B, 0x254C, 0x254D, //
    0x254E, 0x254F, 0x2552, 0x2555, 0x2558, 0x255B, 0x255E, 0x255F, //
    0x2560, 0x2561, 0x2562, 0x2564, 0x2566, 0x2568, 0x2569, 0x256A, //
    0x256B, 0x256C, 0x256D, 0x256F, 0x2573, 0x212B, 0x212C,
};

constexpr quint8 kVoicedMark = 0xDE;
constexpr quint8 kSemiVoicedMark = 0xDF;
constexpr quint16 kWideVu = 0x2574;

// One character of the source: a single byte, or a JIS X 0208 code.
struct Token {
    quint16 value;
    bool wide;
};

bool isEucByte(quint8 b) {
    return b >= 0xA1 && b <= 0xFE;
}

bool isBinaryByte(quint8 b) {
    if (b == 0x7F)
        return true;
    if (b >= 0x20)
        return false;
    return b != '\t' && b != '\n' && b != '\f' && b != '\r' && b != quint8(kEsc);
}

bool isValidJis(quint16 code) {
    const int hi = code >> 8, lo = code & 0xFF;
    return hi >= 0x21 && hi <= 0x7E && lo >= 0x21 && lo <= 0x7E;
}

// Full-width form of a half-width kana, merged with the sound mark that follows it when the
// pair has a full-width form of its own. `next` is the following kana byte, 0 when none.
// Returns the code and whether the mark was used.
std::pair<quint16, bool> widenKana(quint8 kana, quint8 next) {
    const quint16 base = kWideKana[kana - 0xA1];
    const bool voiceable = (kana >= 0xB6 && kana <= 0xC4) || (kana >= 0xCA && kana <= 0xCE); // ｶ..ﾄ, ﾊ..ﾎ
    if (next == kVoicedMark) {
        if (voiceable)
            return {quint16(base + 1), true};
        if (kana == 0xB3) // ｳ
            return {kWideVu, true};
    }
    if (next == kSemiVoicedMark && kana >= 0xCA && kana <= 0xCE)
        return {quint16(base + 2), true};
    return {base, false};
}

quint16 sjisToJis(quint8 lead, quint8 trail) {
    const int adjust = trail < 0x9F ? 1 : 0;
    const int rowOffset = lead < 0xA0 ? 0x70 : 0xB0;
    const int cellOffset = adjust ? (trail > 0x7F ? 0x20 : 0x1F) : 0x7E;
    const quint16 code = quint16((((lead - rowOffset) << 1) - adjust) << 8 | (trail - cellOffset));
    return isValidJis(code) ? code : kGeta;
}

std::vector<Token> tokensFromShiftJis(const QByteArray &text) {
    std::vector<Token> tokens;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const quint8 b = quint8(text[i]);
        if (b < 0x80) {
            tokens.push_back({b, false});
        } else if (sjisbytes::isHalfWidthKana(b)) {
            const quint8 next = i + 1 < n ? quint8(text[i + 1]) : 0;
            const auto [code, merged] = widenKana(b, next);
            tokens.push_back({code, true});
            if (merged)
                ++i;
        } else if (sjisbytes::isLead(b) && i + 1 < n && sjisbytes::isTrail(quint8(text[i + 1]))) {
            tokens.push_back({sjisToJis(b, quint8(text[i + 1])), true});
            ++i;
        } else {
            tokens.push_back({kGeta, true});
        }
    }
    return tokens;
}

std::vector<Token> tokensFromEucJp(const QByteArray &text) {
    std::vector<Token> tokens;
    const qsizetype n = text.size();
    auto at = [&](qsizetype i) { return i < n ? quint8(text[i]) : quint8(0); };
    for (qsizetype i = 0; i < n; ++i) {
        const quint8 b = at(i);
        if (b < 0x80) {
            tokens.push_back({b, false});
        } else if (b == 0x8E && sjisbytes::isHalfWidthKana(at(i + 1))) {
            const quint8 next = at(i + 2) == 0x8E ? at(i + 3) : 0;
            const auto [code, merged] = widenKana(at(i + 1), next);
            tokens.push_back({code, true});
            i += merged ? 3 : 1;
        } else if (b == 0x8F && isEucByte(at(i + 1)) && isEucByte(at(i + 2))) {
            tokens.push_back({kGeta, true}); // JIS X 0212 has no place in ISO-2022-JP
            i += 2;
        } else if (isEucByte(b) && isEucByte(at(i + 1))) {
            const quint16 code = quint16((b - 0x80) << 8 | (at(i + 1) - 0x80));
            tokens.push_back({isValidJis(code) ? code : kGeta, true});
            ++i;
        } else {
            tokens.push_back({kGeta, true});
        }
    }
    return tokens;
}

bool isValidShiftJis(const QByteArray &text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const quint8 b = quint8(text[i]);
        if (b < 0x80 || sjisbytes::isHalfWidthKana(b))
            continue;
        if (!sjisbytes::isLead(b) || i + 1 >= n || !sjisbytes::isTrail(quint8(text[i + 1])))
            return false;
        ++i;
    }
    return true;
}

bool isValidEucJp(const QByteArray &text) {
    const qsizetype n = text.size();
    auto at = [&](qsizetype i) { return i < n ? quint8(text[i]) : quint8(0); };
    for (qsizetype i = 0; i < n; ++i) {
        const quint8 b = at(i);
        if (b < 0x80)
            continue;
        if (b == 0x8E && sjisbytes::isHalfWidthKana(at(i + 1))) {
            ++i;
        } else if (b == 0x8F && isEucByte(at(i + 1)) && isEucByte(at(i + 2))) {
            i += 2;
        } else if (isEucByte(b) && isEucByte(at(i + 1))) {
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

bool hasIso2022JpEscape(const QByteArray &text) {
    return text.contains("\x1B$B") || text.contains("\x1B$@") || text.contains("\x1B(B") || text.contains("\x1B(J");
}

void appendJis(QByteArray &out, quint16 code) {
    out.append(char(code >> 8));
    out.append(char(code & 0xFF));
}

// The body rule: ESC $ B before the first double-byte character of a run, ESC ( J before the
// next single-byte character and before every line break (CR, LF or CR LF); a text that would
// end in JIS X 0208 is closed with ESC ( B so whatever follows it reads as ASCII.
QByteArray encodeTokens(const std::vector<Token> &tokens) {
    QByteArray out;
    out.reserve(qsizetype(tokens.size()) * 2);
    bool inJisX0208 = false;
    bool previousWasCr = false;
    for (const Token &t : tokens) {
        if (t.wide) {
            if (!inJisX0208)
                out.append(kToJisX0208);
            inJisX0208 = true;
            previousWasCr = false;
            appendJis(out, t.value);
            continue;
        }
        const bool lineBreak = t.value == '\r' || t.value == '\n';
        // A CR LF pair is one line break: an escape between its halves would split the line twice.
        if (inJisX0208 || (lineBreak && !(t.value == '\n' && previousWasCr)))
            out.append(kToJisRoman);
        inJisX0208 = false;
        previousWasCr = t.value == '\r';
        out.append(char(t.value));
    }
    if (inJisX0208)
        out.append(kToAscii);
    return out;
}

QByteArray convert(const QByteArray &text, JapaneseConverter::Code code) {
    switch (code) {
    case JapaneseConverter::Code::ShiftJis:
        return encodeTokens(tokensFromShiftJis(text));
    case JapaneseConverter::Code::EucJp:
        return encodeTokens(tokensFromEucJp(text));
    default:
        return text;
    }
}

// An encoded word of at most 15 characters is 66 long (16 for "=?ISO-2022-JP?B?", 2 for "?=",
// 48 of Base64 carrying 6 bytes of escapes and 30 of text): within the 75 RFC 2047 allows, and
// short enough that "Subject: " and one word fit in a 78-character header line.
constexpr std::size_t kCharactersPerWord = 15;

} // namespace

JapaneseConverter::Code JapaneseConverter::detect(const QByteArray &text) {
    bool sevenBit = true;
    for (const char c : text) {
        const quint8 b = quint8(c);
        if (isBinaryByte(b))
            return Code::Binary;
        if (b >= 0x80)
            sevenBit = false;
    }
    if (sevenBit)
        return hasIso2022JpEscape(text) ? Code::Iso2022Jp : Code::Ascii;
    const bool sjis = isValidShiftJis(text);
    const bool euc = isValidEucJp(text);
    if (sjis && euc)
        return Code::Undecidable;
    if (sjis)
        return Code::ShiftJis;
    if (euc)
        return Code::EucJp;
    return Code::Binary;
}

QByteArray JapaneseConverter::toIso2022Jp(const QByteArray &text) {
    return convert(text, detect(text));
}

QByteArray JapaneseConverter::toIso2022Jp(const QByteArray &text, Code source) {
    const Code detected = detect(text);
    if (detected == Code::Undecidable && (source == Code::ShiftJis || source == Code::EucJp))
        return convert(text, source);
    return convert(text, detected);
}

QByteArray JapaneseConverter::encodeHeader(const QByteArray &shiftJisText) {
    const std::vector<Token> tokens = tokensFromShiftJis(shiftJisText);
    QByteArray out;
    std::size_t i = 0;
    while (i < tokens.size()) {
        if (!tokens[i].wide) {
            out.append(char(tokens[i].value));
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < tokens.size() && tokens[end].wide)
            ++end;
        for (bool first = true; i < end; first = false) {
            const std::size_t chunkEnd = std::min(end, i + kCharactersPerWord);
            QByteArray jis(kToJisX0208);
            for (; i < chunkEnd; ++i)
                appendJis(jis, tokens[i].value);
            jis.append(kToAscii);
            if (!first)
                out.append(' ');
            out.append("=?ISO-2022-JP?B?").append(jis.toBase64()).append("?=");
        }
    }
    return out;
}
