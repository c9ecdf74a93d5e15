/*
 * Tests PassEncode and PassDecode, which turn text into an uppercase hex string and back. It also
 * tests passCodeBytes, the byte routine under them, where direction 1 encodes, 0 decodes and any
 * other value gives empty. Encoded length is twice the Shift-JIS byte count plus four, and
 * decoding keeps at most 255 bytes. Input whose checksum does not match decodes to empty.
 */
#include "data/passcodec.h"

#include "data/sjiscodec.h"

#include "datatestutil.h"

#include <gtest/gtest.h>

namespace {

TEST(PassCodec, KnownEncoding) {
    EXPECT_EQ(PassEncode(QStringLiteral("abc")), QStringLiteral("837366B676"));
    EXPECT_EQ(PassDecode(QStringLiteral("837366B676")), QStringLiteral("abc"));
    // Lowercase hex decodes the same as uppercase.
    EXPECT_EQ(PassDecode(QStringLiteral("837366b676")), QStringLiteral("abc"));
}

TEST(PassCodec, EmptyStaysEmptyAndLengthIsTwiceThePlusFour) {
    EXPECT_EQ(PassEncode(QString()), QString());
    EXPECT_EQ(PassDecode(QString()), QString());
    // One byte gives 2 + 4 = 6 characters, and the 15 bytes of "Secret-Pass 123" give 34.
    EXPECT_EQ(PassEncode(QStringLiteral("x")).size(), 6);
    EXPECT_EQ(PassEncode(QStringLiteral("漢字")).size(), 12); // four Shift-JIS bytes
    const QString encoded = PassEncode(QStringLiteral("Secret-Pass 123"));
    EXPECT_EQ(encoded.size(), 34);
    for (const QChar ch : encoded)
        EXPECT_TRUE(QStringLiteral("0123456789ABCDEF").contains(ch)) << encoded.toStdString();
}

TEST(PassCodec, RoundTripsAsciiJapaneseAndHighBytes) {
    const char *texts[] = {"a", "password", "ﾊﾟｽﾜｰﾄﾞ", "日本語のパスワード①～－", " spaces and, commas ", "0"};
    for (const char *text : texts) {
        const QString plain = QString::fromUtf8(text);
        EXPECT_EQ(PassDecode(PassEncode(plain)), plain) << text;
    }
}

TEST(PassCodec, EveryByteValueSurvivesTheByteRoutine) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    // All 256 byte values encode to 516 characters, but decoding gives back only the first 255,
    // the same cap as for text.
    const QByteArray encoded = passCodeBytes(all, 1);
    EXPECT_EQ(encoded.size(), 2 * 256 + 4);
    EXPECT_EQ(passCodeBytes(encoded, 0), all.left(255));
    const QByteArray some = all.mid(100, 100);
    EXPECT_EQ(passCodeBytes(passCodeBytes(some, 1), 0), some);
}

TEST(PassCodec, OtherDirectionsGiveEmpty) {
    for (const int direction : {-1, 2, 10})
        EXPECT_EQ(passCodeBytes(QByteArray("abc"), direction), QByteArray()) << direction;
}

TEST(PassCodec, ShortInputsDecodeEmpty) {
    // Each input is shorter than the six characters that one encoded byte needs, so all of them
    // decode to empty.
    const char *texts[] = {"0", "00", "000", "0000", "00000", "0202", "FFFF", "ABCDE"};
    for (const char *text : texts)
        EXPECT_EQ(PassDecode(QString::fromLatin1(text)), QString()) << text;
}

TEST(PassCodec, OddLengthIgnoresTheLastCharacter) {
    // An extra trailing character, hex or not, is dropped before decoding.
    for (const char *extra : {"0", "F", "z", "7"})
        EXPECT_EQ(PassDecode(QStringLiteral("837366B676") + QLatin1String(extra)), QStringLiteral("abc")) << extra;
}

TEST(PassCodec, LongTextsDecodeToTheFirst255Bytes) {
    QString plain;
    for (int i = 0; i < 300; ++i)
        plain += QChar(QLatin1Char('a' + i % 26));
    const QString encoded = PassEncode(plain);
    // The 300 bytes encode to 604 characters, yet only the first 255 come back.
    EXPECT_EQ(encoded.size(), 604);
    EXPECT_EQ(PassDecode(encoded), plain.left(255));
}

TEST(PassCodec, PlainTextTypedByHandDecodesEmpty) {
    // "837366B677" differs from the encoding of "abc" only in its last digit, and it is refused
    // like text that was never encoded.
    for (const char *text : {"smtp.example.com", "192.168.1.1", "837366B677", "ZZZZZZZZ"})
        EXPECT_EQ(PassDecode(QString::fromLatin1(text)), QString()) << text;
}

TEST(PassCodec, ChangingAnyDigitBreaksTheChecksum) {
    const QString hexDigits = QStringLiteral("0123456789ABCDEF");
    for (const char *text : {"abc", "日本", "x"}) {
        const QString encoded = PassEncode(QString::fromUtf8(text));
        // Every position is tried with each of the other fifteen hex digits, and every such change
        // must make decoding give empty.
        for (qsizetype i = 0; i < encoded.size(); ++i) {
            for (const QChar digit : hexDigits) {
                if (digit == encoded[i])
                    continue;
                QString changed = encoded;
                changed[i] = digit;
                EXPECT_EQ(PassDecode(changed), QString()) << text << " position " << i << " to " << digit.toLatin1();
            }
        }
    }
}

} // namespace
