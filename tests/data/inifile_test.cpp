/*
 * Tests IniFile, which loads a Shift-JIS INI file as lines and answers look-ups with section and
 * key names compared without regard to case. Edits change only the affected line. setValue
 * replaces a value in place, appends a missing key at the end of its section and adds a missing
 * section at the end of the file. toBytes and save give the lines back as Shift-JIS with CRLF
 * endings.
 */
#include "data/inifile.h"

#include "data/sjiscodec.h"

#include "datatestutil.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Encodes UTF-8 source text to Shift-JIS, the form in which these files are stored.
QByteArray sj(const char *utf8) {
    return sjis::encode(QString::fromUtf8(utf8));
}

// Writes the bytes to a file and loads it. It reports through EXPECT rather than ASSERT because
// gtest's ASSERT can only be used in functions returning void.
IniFile loaded(const QTemporaryDir &dir, const QByteArray &bytes) {
    const QString path = dir.filePath(QStringLiteral("t.Ini"));
    EXPECT_TRUE(writeBytes(path, bytes));
    IniFile ini;
    EXPECT_TRUE(ini.load(path));
    return ini;
}

TEST(IniFile, AbsentFileIsEmpty) {
    QTemporaryDir dir;
    IniFile ini;
    EXPECT_FALSE(ini.load(dir.filePath(QStringLiteral("none.Ini"))));
    bool found = true;
    // A missing key gives an empty string and sets found to false, so callers can tell it apart
    // from a key set to empty.
    EXPECT_EQ(ini.value(QStringLiteral("A"), QStringLiteral("B"), &found), QString());
    EXPECT_FALSE(found);
    EXPECT_EQ(ini.toBytes(), QByteArray());
}

TEST(IniFile, ReadsValuesWithCaseInsensitiveNames) {
    QTemporaryDir dir;
    const IniFile ini = loaded(dir, sj("; comment=not a key\r\n[System]\r\nPort = 6000 \r\nEmpty=\r\n"
                                       "名前=機器１\r\n[Other]\r\nport=1\r\nPort=2\r\nx=a=b"));
    const struct {
        const char *section;
        const char *key;
        bool found;
        const char *value;
    } cases[] = {
        {"SYSTEM", "PORT", true, "6000"},   {"system", "port", true, "6000"}, {"System", "Empty", true, ""},
        {"SYSTEM", "名前", true, "機器１"}, {"SYSTEM", "x", false, ""},       {"OTHER", "PORT", true, "1"},
        {"Other", "X", true, "a=b"},        {"Missing", "Port", false, ""},   {"", "; comment", false, ""},
    };
    // Surrounding spaces are trimmed from a value. Of two keys that differ only in case, the first
    // wins. The value runs from the first '=', so it may hold more of them. A ';' line is no key,
    // and a key from another section is not found.
    for (const auto &c : cases) {
        // found starts opposite to its expected value, so the check proves that value() writes it.
        bool found = !c.found;
        EXPECT_EQ(ini.value(QString::fromUtf8(c.section), QString::fromUtf8(c.key), &found), QString::fromUtf8(c.value))
            << c.section << "." << c.key;
        EXPECT_EQ(found, c.found) << c.section << "." << c.key;
    }
}

TEST(IniFile, ValuesAreReadUpTo2047Bytes) {
    QTemporaryDir dir;
    const IniFile ini = loaded(dir, "[A]\r\nlong=" + QByteArray(3000, 'x') + "\r\nwide=" + sj("あ").repeated(1500));
    // The 3000-byte value is cut to 2047 bytes.
    EXPECT_EQ(ini.value(QStringLiteral("A"), QStringLiteral("long")), QString(2047, QLatin1Char('x')));
    // 1023 double-byte characters fit; the 1024th would straddle the limit.
    EXPECT_EQ(ini.value(QStringLiteral("A"), QStringLiteral("wide")), QString(1023, QChar(0x3042)));
}

TEST(IniFile, ReplacesInPlaceAndKeepsEveryOtherLineByteForByte) {
    QTemporaryDir dir;
    // The raw line holds bytes that must come back unchanged, which shows that untouched lines are
    // kept as bytes and not re-encoded.
    const QByteArray original = sj("; 設定\r\n[A]\r\nkeep = 1\r\nChange=old\r\n; 後ろのコメント\r\n\r\n[B]\r\n") +
                                QByteArray("raw=\x82\xFF\x85\r\n");
    IniFile ini = loaded(dir, original);
    ini.setValue(QStringLiteral("a"), QStringLiteral("CHANGE"), QStringLiteral("新しい"));
    ini.setValue(QStringLiteral("A"), QStringLiteral("keep"), QStringLiteral("1")); // same value: line left alone
    EXPECT_EQ(ini.toBytes(), sj("; 設定\r\n[A]\r\nkeep = 1\r\nChange=新しい\r\n; 後ろのコメント\r\n\r\n[B]\r\n") +
                                 QByteArray("raw=\x82\xFF\x85\r\n"));
}

TEST(IniFile, AppendsMissingKeysAtSectionEndAndMissingSectionsAtFileEnd) {
    QTemporaryDir dir;
    IniFile ini = loaded(dir, "[A]\r\nx=1\r\n; about B\r\n\r\n[B]\r\ny=2");
    ini.setValue(QStringLiteral("A"), QStringLiteral("new"), QStringLiteral("n"));
    ini.setValue(QStringLiteral("B"), QStringLiteral("z"), QStringLiteral("3"));
    ini.setValue(QStringLiteral("C"), QStringLiteral("k"), QStringLiteral("v"));
    ini.setValue(QStringLiteral("C"), QStringLiteral("k2"), QStringLiteral("v2"));
    // The key "new" goes right after x=1, before the comment and blank line ahead of [B], so a
    // section ends at its last key line. C is created at the end of the file, and k2 follows k.
    EXPECT_EQ(ini.toBytes(), QByteArray("[A]\r\nx=1\r\nnew=n\r\n; about B\r\n\r\n[B]\r\ny=2\r\nz=3\r\n"
                                        "[C]\r\nk=v\r\nk2=v2\r\n"));
    EXPECT_EQ(ini.value(QStringLiteral("c"), QStringLiteral("K2")), QStringLiteral("v2"));
}

TEST(IniFile, KeyInAnEmptySectionGoesRightAfterItsHeader) {
    QTemporaryDir dir;
    IniFile ini = loaded(dir, "[A]\r\n\r\n[B]\r\n");
    ini.setValue(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(ini.toBytes(), QByteArray("[A]\r\nk=v\r\n\r\n[B]\r\n"));
}

TEST(IniFile, LineBreaksInAValueCannotOpenNewLines) {
    IniFile ini;
    ini.setValue(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("one\r\n[B]\nx=1"));
    // Each CR and LF in the value becomes a space, so "\r\n" gives two, and the value stays on one
    // line where it cannot start a [B] section.
    EXPECT_EQ(ini.toBytes(), QByteArray("[A]\r\nk=one  [B] x=1\r\n"));
    bool found = true;
    ini.value(QStringLiteral("B"), QStringLiteral("x"), &found);
    EXPECT_FALSE(found);
}

TEST(IniFile, SaveWritesCrLfShiftJisAndReloads) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.Ini"));
    IniFile ini;
    ini.setValue(QStringLiteral("LOG"), QStringLiteral("DIR"), QStringLiteral("C:\\ログ\\"));
    ASSERT_TRUE(ini.save(path));
    EXPECT_EQ(fileBytes(path), sj("[LOG]\r\nDIR=C:\\ログ\\\r\n"));
    IniFile again;
    ASSERT_TRUE(again.load(path));
    EXPECT_EQ(again.value(QStringLiteral("log"), QStringLiteral("dir")), QStringLiteral("C:\\ログ\\"));
}

TEST(IniFile, FailedSaveLeavesTheOldFile) {
    QTemporaryDir dir;
    IniFile ini;
    ini.setValue(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v"));
    // A missing parent folder makes save fail.
    EXPECT_FALSE(ini.save(dir.filePath(QStringLiteral("missing/s.Ini"))));
    // A folder where the file should be.
    EXPECT_FALSE(ini.save(dir.path()));
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
}

} // namespace
