// Compressed log days: what retention writes reads back whole; a missing, cut or foreign file never
// passes for a day's lines.

#include "data/compressedfile.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Returns true only when the file opened for writing and every byte was written, so a short write
// counts as a failure.
bool writeBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing or unreadable file gives an empty array, which these tests treat the same as empty
// content.
QByteArray readBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds 5000 repetitive lines so the data is large and compresses well. The seconds cycle 0 to
// 59, zero-padded to two digits, and the lines end in CRLF. The fixed high bytes in each line
// check that non-ASCII data comes back unchanged.
QByteArray dayOfLines() {
    QByteArray lines;
    for (int i = 0; i < 5000; ++i)
        lines += "2026/12/01,10:00:" + QByteArray::number(i % 60).rightJustified(2, '0') + ",\x93\x64\x8c\xb9,ON\r\n";
    return lines;
}

TEST(CompressedFile, CompressAsideReplacesTheFileAndReadsBackTheSameBytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d0010126.csv"));
    const QByteArray lines = dayOfLines();
    ASSERT_TRUE(writeBytes(path, lines));

    QString problem;
    ASSERT_TRUE(compressedfile::compressAside(path, &problem)) << problem.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(QFile::exists(path + QStringLiteral(".gz")));
    // The repetitive lines must shrink below a quarter of their size, which shows the output is
    // compressed rather than copied.
    EXPECT_LT(readBytes(path + QStringLiteral(".gz")).size(), lines.size() / 4);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path + QStringLiteral(".gz")).constData(), &st), 0);
    // The compressed file must carry mode 0600, so only its owner can read or write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::optional<QByteArray> back = compressedfile::readPlainOrGzip(path, &problem);
    ASSERT_TRUE(back.has_value()) << problem.toStdString();
    EXPECT_EQ(*back, lines);
}

TEST(CompressedFile, ReadsWhatTheSystemGzipWrote) {
    const QString gzip = QStandardPaths::findExecutable(QStringLiteral("gzip"));
    if (gzip.isEmpty())
        GTEST_SKIP() << "gzip is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("syslog261201.log"));
    ASSERT_TRUE(writeBytes(path, dayOfLines()));
    // gzip -k keeps its input, so the plain file is removed by hand and only the .gz is left for
    // readPlainOrGzip to find.
    ASSERT_EQ(QProcess::execute(gzip, {QStringLiteral("-k"), path}), 0);
    ASSERT_TRUE(QFile::remove(path));
    const std::optional<QByteArray> back = compressedfile::readPlainOrGzip(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, dayOfLines());
}

TEST(CompressedFile, ThePlainFileIsPreferredAndNeitherIsNoProblem) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d0010126.csv"));
    QString problem;
    // When neither the plain file nor its .gz exists, the result is empty and no problem is
    // reported: a day without a file is not an error.
    EXPECT_FALSE(compressedfile::readPlainOrGzip(path, &problem).has_value());
    EXPECT_TRUE(problem.isEmpty());

    ASSERT_TRUE(writeBytes(path, "old\r\n"));
    ASSERT_TRUE(compressedfile::compressAside(path));
    // compressAside freed the plain path, so writing it again leaves both files, and the read must
    // return the plain bytes.
    ASSERT_TRUE(writeBytes(path, "new\r\n"));
    EXPECT_EQ(compressedfile::readPlainOrGzip(path).value_or(QByteArray()), QByteArray("new\r\n"));
}

TEST(CompressedFile, ACutOrForeignGzipFileIsAProblemNotAShortDay) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d0010126.csv"));
    ASSERT_TRUE(writeBytes(path, dayOfLines()));
    ASSERT_TRUE(compressedfile::compressAside(path));
    const QByteArray whole = readBytes(path + QStringLiteral(".gz"));

    // The three damaged forms are the first half of a real gzip file, bytes with no gzip form, and
    // an empty file. Each must be refused with a reason rather than read as fewer lines.
    for (const QByteArray &broken : {whole.left(whole.size() / 2), QByteArray("not gzip at all"), QByteArray()}) {
        ASSERT_TRUE(writeBytes(path + QStringLiteral(".gz"), broken));
        QString problem;
        EXPECT_FALSE(compressedfile::readPlainOrGzip(path, &problem).has_value()) << broken.size();
        EXPECT_FALSE(problem.isEmpty());
    }
}

TEST(CompressedFile, AFileThatCannotBeReadIsLeftAsItWas) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("absent.csv"));
    QString problem;
    // Compressing a missing file fails with a reason and creates no .gz beside it.
    EXPECT_FALSE(compressedfile::compressAside(missing, &problem));
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_FALSE(QFile::exists(missing + QStringLiteral(".gz")));
}

} // namespace
