// Reading a file's lines one at a time with a cap on their length, and its last lines from its end.

#include "data/linereader.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct LinesCase {
    const char *name;
    QByteArray bytes;
    QList<QByteArray> lines;
    int overlong;
    bool lastCut;
};

class LineReading : public ::testing::TestWithParam<LinesCase> {};

TEST_P(LineReading, GivesWholeLinesAndCountsTheOverlong) {
    const LinesCase &c = GetParam();
    QByteArray bytes = c.bytes;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    LineReader reader(buffer, 8);
    QList<QByteArray> lines;
    bool lastCut = false;
    for (QByteArray line; reader.next(&line);) {
        lines << line;
        lastCut = reader.lastLineCut();
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(reader.overlongLines(), c.overlong);
    EXPECT_EQ(lastCut, c.lastCut);
    EXPECT_FALSE(reader.failed());
}

const QByteArray Long(200000, 'x'); // longer than a read chunk

INSTANTIATE_TEST_SUITE_P(
    Cases, LineReading,
    ::testing::Values(LinesCase{"CrLfAndLf", "a\r\nbb\n\r\n12345678\n", {"a", "bb", "", "12345678"}, 0, false},
                      LinesCase{"CutLastLine", "a\r\nhalf", {"a", "half"}, 0, true},
                      LinesCase{"OverlongInTheMiddle", "a\n123456789\n" + Long + "\nb\n", {"a", "b"}, 2, false},
                      LinesCase{"OverlongAtTheEnd", "a\n" + Long, {"a"}, 1, false},
                      LinesCase{"Empty", "", {}, 0, false}),
    [](const ::testing::TestParamInfo<LinesCase> &info) { return std::string(info.param.name); });

TEST(LastLines, AreReadFromTheEndLeavingOutACutLineAndTheOverlong) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("day.log")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < 100000; ++i)
        file.write("line " + QByteArray::number(i) + "\r\n");
    file.write(Long + "\r\nlast\r\ncut");
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(LineReader::lastLines(file, 3), (QList<QByteArray>{"line 99998", "line 99999", "last"}));
    // Reading back stops after what `count` lines of the cap could fill: the overlong line used it.
    EXPECT_EQ(LineReader::lastLines(file, 3, 64), QList<QByteArray>{"last"});
}

} // namespace
