/*
 * Checks the Shift-JIS helpers against exact bytes and strings. The helpers are tested for code
 * page 932 round trips, replacement of undecodable bytes, reporting of characters the encoding
 * lacks, and truncation and padding counted in encoded bytes. They are also tested for splitting
 * text on any line end and for writing files with CRLF that leave nothing behind when the write
 * fails.
 */
#include "data/sjiscodec.h"

#include "datatestutil.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SjisCodec, CodePage932FormsRoundTrip) {
    // Each case is checked in both directions: encoding must give exactly these bytes with ok set,
    // and decoding these bytes must give the text back.
    const struct {
        const char *text; // UTF-8
        QByteArray bytes;
    } cases[] = {
        {"～", QByteArray("\x81\x60")}, // full-width tilde, not the wave dash of strict Shift-JIS
        {"－", QByteArray("\x81\x7C")}, // full-width hyphen-minus
        {"①", QByteArray("\x87\x40")},  // NEC special character
        {"ｱ", QByteArray("\xB1")},      // half-width katakana: one byte
        {"未登録グループ", QByteArray("\x96\xA2\x93\x6F\x98\x5E\x83\x4F\x83\x8B\x81\x5B\x83\x76")},
        {"abc", QByteArray("abc")},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // ok starts false, so the check below proves that encode sets it rather than leaving it
        // alone.
        bool ok = false;
        EXPECT_EQ(sjis::encode(text, &ok), c.bytes) << c.text;
        EXPECT_TRUE(ok) << c.text;
        // The decode starts from the expected bytes, not from encode's result, so a wrong encode
        // cannot hide a wrong decode.
        EXPECT_EQ(sjis::decode(c.bytes), text) << c.text;
    }
}

TEST(SjisCodec, InvalidBytesDecodeAsReplacementCharacters) {
    // A lone lead byte at the end, an undefined pair and a byte that is never a character.
    const QString text = sjis::decode(QByteArray("a\x82\xFF"
                                                 "b\xA0\x81",
                                                 6));
    // Only the presence and position of replacement characters are asserted, not how many the
    // three bad spots produce.
    EXPECT_TRUE(text.startsWith(QLatin1Char('a')));
    EXPECT_TRUE(text.contains(QLatin1Char('b')));
    EXPECT_TRUE(text.contains(QChar(QChar::ReplacementCharacter)));
    EXPECT_TRUE(text.endsWith(QChar(QChar::ReplacementCharacter)));
}

TEST(SjisCodec, UnencodableCharacterIsReported) {
    const QString text = QStringLiteral("a😀b한");
    // ok starts true, so the check below proves that encode clears it.
    bool ok = true;
    const QByteArray bytes = sjis::encode(text, &ok);
    EXPECT_FALSE(ok);
    // Each unencodable character becomes one '?'. That includes the emoji, which is two UTF-16
    // units, so four characters give four bytes.
    EXPECT_EQ(bytes, QByteArray("a?b?"));
    EXPECT_FALSE(sjis::canEncode(text));
    // firstUnencodable returns a single QChar, so for a character outside the BMP it yields the
    // first UTF-16 unit of its surrogate pair.
    EXPECT_EQ(sjis::firstUnencodable(text), QString(QStringLiteral("😀")).at(0));
    // A null QChar means every character encodes; full-width letters and the NEC circled digit are
    // in the code page.
    EXPECT_EQ(sjis::firstUnencodable(QStringLiteral("ａｂ①")), QChar());
}

TEST(SjisCodec, ByteLengthsAndLeftBytesNeverSplitADoubleByteCharacter) {
    // Half-width katakana count one byte and kanji two, so 1 + 1 + 2 = 4.
    EXPECT_EQ(sjis::byteLength(QStringLiteral("aｱ漢")), 4);
    const QString text = QStringLiteral("ab漢字c");
    // "ab漢字c" is 2 + 2 + 2 + 1 = 7 bytes. A limit landing inside a kanji (3 or 5) keeps only what
    // comes before it, a limit of zero or less gives empty text, and a limit past 7 gives the
    // whole text.
    const struct {
        int maxBytes;
        const char *expected;
    } cases[] = {{0, ""},     {-1, ""},      {2, "ab"},      {3, "ab"},      {4, "ab漢"},
                 {5, "ab漢"}, {6, "ab漢字"}, {7, "ab漢字c"}, {50, "ab漢字c"}};
    for (const auto &c : cases)
        EXPECT_EQ(sjis::leftBytes(text, c.maxBytes), QString::fromUtf8(c.expected)) << c.maxBytes;
    // "漢字" is 4 bytes, so one space brings it to 5.
    EXPECT_EQ(sjis::padToBytes(QStringLiteral("漢字"), 5), QStringLiteral("漢字 "));
    // A width of 3 first cuts to "漢" (2 bytes) and then pads with one space, so the result is
    // exactly the width even after a cut.
    EXPECT_EQ(sjis::padToBytes(QStringLiteral("漢字"), 3), QStringLiteral("漢 "));
}

TEST(SjisCodec, SplitLinesWithAndWithoutFinalLineEnd) {
    // A final line end adds no empty last line, yet a lone CRLF is one empty line and empty text
    // is none. A lone CR or LF also ends a line, and "a\r\r\n" holds two ends.
    const struct {
        const char *text;
        QStringList expected;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"\r\n", {""}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\nb\rc", {"a", "b", "c"}},
        {"a\r\r\n", {"a", ""}},
    };
    // The failure message shows the input in hex because the raw line-end characters would not be
    // readable.
    for (const auto &c : cases)
        EXPECT_EQ(sjis::splitLines(QString::fromLatin1(c.text)), c.expected) << QByteArray(c.text).toHex().data();
}

TEST(SjisCodec, FilesAreWrittenWithCrLfAndReadBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    bool exists = true;
    // exists starts true, so a missing file must both give no lines and clear the flag.
    EXPECT_TRUE(sjis::readLines(path, &exists).isEmpty());
    EXPECT_FALSE(exists);

    ASSERT_TRUE(sjis::writeLinesAtomically(path, {QStringLiteral("機器"), QString(), QStringLiteral("x")}));
    // Every line, the last included, ends with CRLF, and the empty string becomes a bare CRLF.
    EXPECT_EQ(fileBytes(path), QByteArray("\x8B\x40\x8A\xED\r\n\r\nx\r\n"));
    EXPECT_EQ(sjis::readLines(path, &exists), QStringList({QStringLiteral("機器"), QString(), QStringLiteral("x")}));
    EXPECT_TRUE(exists);
}

TEST(SjisCodec, FailedAtomicWriteLeavesNothingBehind) {
    QTemporaryDir dir;
    // The parent directory does not exist, so the write must fail.
    EXPECT_FALSE(sjis::writeLinesAtomically(dir.filePath(QStringLiteral("missing/t.txt")), {QStringLiteral("x")}));
    // After the failure the temporary directory must hold nothing at all, so no partial or
    // temporary file may remain.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

} // namespace
