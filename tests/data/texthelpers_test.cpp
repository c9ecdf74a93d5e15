/*
 * Tests the small text parsers and formatters of the data layer. They cover zero padding, picking
 * a comma-separated field, lenient hex reading that wraps like a 32-bit integer, fixed-width
 * entries of space-separated lists, decimal parsing with a fallback, one-character flags and the
 * quoting of log lines. Every helper here that takes a position counts from 1, and a position out
 * of range gives an empty or false result.
 */
#include "data/texthelpers.h"

#include "datatestutil.h"

#include <gtest/gtest.h>

namespace {

TEST(ZeroPad, PadsToWidthAndLeavesLongerTextsAlone) {
    // Padding only ever adds zeros: a width of 0, or one narrower than the number, leaves its
    // digits unchanged.
    const struct {
        long long n;
        int width;
        const char *expected;
    } cases[] = {
        {7, 3, "007"}, {1234, 3, "1234"}, {0, 4, "0000"}, {999, 3, "999"}, {42, 16, "0000000000000042"},
        {5, 0, "5"},   {12, 1, "12"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZeroPad(c.n, c.width), QString::fromLatin1(c.expected)) << c.n << " width " << c.width;
}

TEST(CsvField, ReturnsTheKthFieldOrEmpty) {
    // A field past the end and an empty field both give empty text, so callers cannot tell them
    // apart. A trailing comma makes one more empty field.
    const struct {
        const char *text;
        int k;
        const char *expected;
    } cases[] = {
        {"8,4", 1, "8"},
        {"8,4", 2, "4"},
        {"8,4", 3, ""},
        {"8,4", 0, ""},
        {"8,4", -1, ""},
        {"", 1, ""},
        {"", 2, ""},
        {",", 1, ""},
        {"a,,c", 2, ""},
        {"a,,c", 3, "c"},
        {"Outlet1,Outlet2,", 2, "Outlet2"},
        {"Outlet1,Outlet2,", 3, ""},
        {"Outlet1,Outlet2,", 4, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CsvField(QString::fromUtf8(c.text), c.k), QString::fromUtf8(c.expected))
            << '"' << c.text << "\" field " << c.k;
}

TEST(CsvField, KeepsJapaneseFields) {
    EXPECT_EQ(CsvField(QStringLiteral("主電源,予備,"), 2), QStringLiteral("予備"));
}

TEST(HexToInt, ReadsHexDigitsAndSkipsEverythingElse) {
    // Any character that is not a hex digit is skipped, not treated as a terminator. For example,
    // "0g1" reads as "01" = 1 and " 1 0 " as "10" = 16. Eight F's give -1 because the result is a
    // signed 32-bit value.
    const struct {
        const char *text;
        int32_t expected;
    } cases[] = {
        {"7FFF", 32767},
        {"", 0},
        {"0g1", 1},
        {"00:1A", 26},
        {"1a", 26},
        {"ff", 255},
        {"FF", 255},
        {"0102", 258},
        {"zz", 0},
        {" 1 0 ", 16},
        {"FFFFFFFF", -1},
        {"7FFFFFFF", 2147483647},
        {"80000000", int32_t(0x80000000u)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HexToInt(QString::fromLatin1(c.text)), c.expected) << '"' << c.text << '"';
}

TEST(HexToInt, LongInputWrapsLikeA32BitInteger) {
    // 40 digits: every weight above 16^7 wraps to 0, so only the last eight digits count.
    EXPECT_EQ(HexToInt(QString(32, QLatin1Char('F')) + QStringLiteral("00000012")), 0x12);
    // A thousand nines keep only the last eight, 0x99999999, which is negative as an int32_t.
    EXPECT_EQ(HexToInt(QString(1000, QLatin1Char('9'))), int32_t(0x99999999u));
}

TEST(ListEntries, WordAndByteListsByOutlet) {
    const QString words = QStringLiteral("0001 0002 0003");
    // Word entries are four characters plus one separator, so entry n starts at character 5n - 4.
    EXPECT_EQ(wordListEntry(words, 1), QStringLiteral("0001"));
    EXPECT_EQ(wordListEntry(words, 3), QStringLiteral("0003")); // characters 11 to 14
    EXPECT_EQ(wordListEntry(words, 4), QString());
    EXPECT_EQ(wordListEntry(words, 0), QString());
    const QString bytes = QStringLiteral("01 02 03");
    // Byte entries are two characters plus one separator; "01 02 03" has three, so entry 4 is
    // empty.
    EXPECT_EQ(byteListEntry(bytes, 2), QStringLiteral("02"));
    EXPECT_EQ(byteListEntry(bytes, 4), QString());
    EXPECT_EQ(byteListEntry(bytes, -1), QString());
}

TEST(DecimalOr, ParsesDecimalOrGivesTheFallback) {
    EXPECT_EQ(decimalOr(QStringLiteral("5000"), 1), 5000);
    EXPECT_EQ(decimalOr(QStringLiteral("-3"), 1), -3);
    // Spaces around the number are accepted.
    EXPECT_EQ(decimalOr(QStringLiteral(" 12 "), 1), 12);
    EXPECT_EQ(decimalOr(QStringLiteral("abc"), 7), 7);
    EXPECT_EQ(decimalOr(QString(), 7), 7);
    // A number too large for the result type gives the fallback rather than a wrapped value.
    EXPECT_EQ(decimalOr(QStringLiteral("99999999999"), 7), 7);
}

TEST(FlagAt, ReadsOneCharacterFlags) {
    // Character n of the string is flag n, so flags 2 and 3 are the '1' characters here.
    const QString flags = QStringLiteral("01100000");
    EXPECT_FALSE(flagAt(flags, 1));
    EXPECT_TRUE(flagAt(flags, 2));
    EXPECT_TRUE(flagAt(flags, 3));
    EXPECT_FALSE(flagAt(flags, 9));
    EXPECT_FALSE(flagAt(QString(), 1));
    EXPECT_FALSE(flagAt(flags, 0));
}

TEST(QuotedLine, ShowsControlCharactersAndCutsLongLines) {
    // Control characters, including CR, LF, ESC and DEL, become \x with two lowercase hex digits,
    // while non-ASCII text passes unchanged. A line of exactly 80 characters is kept whole; a
    // longer one is cut to 80 plus an ellipsis.
    const struct {
        QString line;
        QString quoted;
    } cases[] = {
        {QStringLiteral("ACK,1,2"), QStringLiteral("ACK,1,2")},
        {QStringLiteral("a\x1b[31mb\x07\r\n\x7f"), QStringLiteral("a\\x1b[31mb\\x07\\x0d\\x0a\\x7f")},
        {QStringLiteral("確認コメント"), QStringLiteral("確認コメント")},
        {QString(80, QLatin1Char('y')), QString(80, QLatin1Char('y'))},
        {QString(81, QLatin1Char('y')), QString(80, QLatin1Char('y')) + QStringLiteral("…")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(quotedLine(c.line), c.quoted);
}

} // namespace
