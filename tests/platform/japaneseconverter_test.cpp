#include "data/sjiscodec.h"
#include "platform/japaneseconverter.h"

#include <gtest/gtest.h>

namespace {

using Code = JapaneseConverter::Code;

QByteArray sj(const char16_t *text) {
    return sjis::encode(QString::fromUtf16(text));
}

const char *codeName(Code code) {
    switch (code) {
    case Code::Ascii:
        return "Ascii";
    case Code::Iso2022Jp:
        return "Iso2022Jp";
    case Code::ShiftJis:
        return "ShiftJis";
    case Code::EucJp:
        return "EucJp";
    case Code::Undecidable:
        return "Undecidable";
    case Code::Binary:
        return "Binary";
    }
    return "?";
}

// Bytes shown with escapes, so a failure tells which byte differs.
std::string visible(const QByteArray &bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = quint8(c);
        if (b == 0x1B)
            out += "<ESC>";
        else if (b == '\r')
            out += "<CR>";
        else if (b == '\n')
            out += "<LF>";
        else if (b < 0x20 || b >= 0x7F)
            out += QStringLiteral("<%1>").arg(b, 2, 16, QLatin1Char('0')).toStdString();
        else
            out += char(b);
    }
    return out;
}

struct DetectCase {
    const char *name;
    QByteArray text;
    Code expected;
};

TEST(JapaneseConverterDetect, TellsEachCode) {
    const DetectCase cases[] = {
        {"empty", QByteArray(), Code::Ascii},
        {"7-bit with tab, form feed and line ends", "a\tb\fc\r\nd\n", Code::Ascii},
        {"lone escape without a designation",
         "a\x1B"
         "b",
         Code::Ascii},
        {"ISO-2022-JP with ESC $ B", "\x1B$B$\"\x1B(B", Code::Iso2022Jp},
        {"ISO-2022-JP with ESC ( J only", "abc\x1B(Jdef", Code::Iso2022Jp},
        {"Shift-JIS kanji", sj(u"日本語"), Code::ShiftJis},
        {"Shift-JIS hiragana with ASCII", sj(u"状態 あいう OK"), Code::ShiftJis},
        {"EUC-JP kanji", "\xC6\xFC\xCB\xDC\xB8\xEC", Code::EucJp},
        {"EUC-JP half-width kana then kanji", "\x8E\xB6\x8E\xDE\xC6\xFC\xCB\xDC\xB8\xEC", Code::EucJp},
        {"half-width kana only: valid both ways", sj(u"ｱｲｳｴ"), Code::Undecidable},
        {"NUL byte", QByteArray("ab\0cd", 5), Code::Binary},
        {"other control byte",
         "ab\x01"
         "cd",
         Code::Binary},
        {"DEL", "ab\x7F", Code::Binary},
        {"valid as neither code", "\x80\x80\xFF", Code::Binary},
    };
    for (const DetectCase &c : cases)
        EXPECT_STREQ(codeName(JapaneseConverter::detect(c.text)), codeName(c.expected)) << c.name;
}

struct ConvertCase {
    const char *name;
    QByteArray text;
    QByteArray expected;
};

TEST(JapaneseConverterBody, ConvertsWithEscapesWhereTheRulesPlaceThem) {
    const ConvertCase cases[] = {
        {"kanji run closed by ESC ( J before the next single-byte character", sj(u"a日b"), "a\x1B$BF|\x1B(Jb"},
        {"text ending in JIS X 0208 returns to ASCII", sj(u"日"), "\x1B$BF|\x1B(B"},
        {"CR LF is one line break with one ESC ( J before it", sj(u"あいう\r\nabc"), "\x1B$B$\"$$$&\x1B(J\r\nabc"},
        {"ESC ( J before every line break, also in single-byte text", sj(u"ab\r\n日\r\n"),
         "ab\x1B(J\r\n\x1B$BF|\x1B(J\r\n"},
        {"lone LF and lone CR", sj(u"日\ncd\re"), "\x1B$BF|\x1B(J\ncd\x1B(J\re"},
        {"half-width kana among kanji, widened", sj(u"日ｶﾞﾊﾟｳﾞ"), "\x1B$BF|%,%Q%t\x1B(B"},
        {"EUC-JP kanji and half-width kana", "\x8E\xB6\x8E\xDE\xC6\xFC\xCB\xDC\xB8\xEC", "\x1B$B%,F|K\\8l\x1B(B"},
        {"Shift-JIS user-defined area becomes the substitution mark", "a\xF0\x40", "a\x1B$B\".\x1B(B"},
        {"7-bit text unchanged", "ZOT-OWL v3 Report\r\n", "ZOT-OWL v3 Report\r\n"},
        {"ISO-2022-JP unchanged", "\x1B$BF|\x1B(B\r\n", "\x1B$BF|\x1B(B\r\n"},
        {"undecidable unchanged", sj(u"ｱｲ"), sj(u"ｱｲ")},
        {"binary unchanged", QByteArray("\x93\xFA\0", 3), QByteArray("\x93\xFA\0", 3)},
    };
    for (const ConvertCase &c : cases)
        EXPECT_EQ(visible(JapaneseConverter::toIso2022Jp(c.text)), visible(c.expected)) << c.name;
}

// Half-width katakana alone is valid EUC-JP too, so these need the caller's word that the text is
// Shift-JIS, as the mail sender gives it.
TEST(JapaneseConverterBody, WidensHalfWidthKanaOfKnownShiftJis) {
    const ConvertCase cases[] = {
        {"voiced and semi-voiced marks merged", sj(u"ｶﾞﾊﾟｳﾞ"), "\x1B$B%,%Q%t\x1B(B"},
        {"a mark that does not combine stays a full-width mark", sj(u"ｱﾞｶﾟ"), "\x1B$B%\"!+%+!,\x1B(B"},
        {"a mark at the very start", sj(u"ﾟｱ"), "\x1B$B!,%\"\x1B(B"},
        {"half-width punctuation and long vowel", sj(u"｢ｰ｣｡"), "\x1B$B!V!<!W!#\x1B(B"},
        {"half-width kana between ASCII", sj(u"Aｱ1"), "A\x1B$B%\"\x1B(J1"},
    };
    for (const ConvertCase &c : cases)
        EXPECT_EQ(visible(JapaneseConverter::toIso2022Jp(c.text, Code::ShiftJis)), visible(c.expected)) << c.name;
}

TEST(JapaneseConverterBody, KnownShiftJisSourceSettlesOnlyUndecidableText) {
    // A definite detection is not overruled, and unchanged kinds stay unchanged.
    EXPECT_EQ(visible(JapaneseConverter::toIso2022Jp("\xC6\xFC\xCB\xDC\xB8\xEC", Code::ShiftJis)),
              visible("\x1B$BF|K\\8l\x1B(B"));
    EXPECT_EQ(visible(JapaneseConverter::toIso2022Jp("plain", Code::ShiftJis)), "plain");
}

TEST(JapaneseConverterHeader, EncodesEachDoubleByteRunAsOneWord) {
    const ConvertCase cases[] = {
        {"plain text unchanged", "ZOT-OWL v3 Report", "ZOT-OWL v3 Report"},
        {"Japanese followed by a plain word", sj(u"監視 Report"), "=?ISO-2022-JP?B?GyRCNEY7axsoQg==?= Report"},
        {"runs and plain text alternate with nothing inserted", sj(u"a日b本"),
         "a=?ISO-2022-JP?B?GyRCRnwbKEI=?=b=?ISO-2022-JP?B?GyRCS1wbKEI=?="},
        {"half-width kana widened inside the word", sj(u"ｶﾞ"), "=?ISO-2022-JP?B?GyRCJSwbKEI=?="},
        {"a long run split into words of 15 characters", sj(u"ああああああああああああああああああああ"),
         "=?ISO-2022-JP?B?GyRCJCIkIiQiJCIkIiQiJCIkIiQiJCIkIiQiJCIkIiQiGyhC?= "
         "=?ISO-2022-JP?B?GyRCJCIkIiQiJCIkIhsoQg==?="},
    };
    for (const ConvertCase &c : cases) {
        const QByteArray encoded = JapaneseConverter::encodeHeader(c.text);
        EXPECT_EQ(encoded.toStdString(), c.expected.toStdString()) << c.name;
        for (const QByteArray &word : encoded.split(' '))
            EXPECT_LE(word.size(), 75) << c.name;
    }
}

} // namespace
