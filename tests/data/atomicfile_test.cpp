// Whole-file saves: owner-only permissions, the old file intact when a save fails, the copy of
// an unreadable original.

#include "data/atomicfile.h"
#include "data/inifile.h"
#include "data/settings.h"
#include "data/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Returns the mode bits including the special bits, or 0 when stat fails, so a missing file
// matches no expected mode.
mode_t permissionsOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// An unreadable or missing file gives empty bytes.
QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct PermissionCase {
    int existing; // -1: no file yet
    mode_t expected;
};

class SavedPermissions : public ::testing::TestWithParam<PermissionCase> {};

INSTANTIATE_TEST_SUITE_P(AtomicFile, SavedPermissions,
                         ::testing::Values(PermissionCase{-1, 0600}, PermissionCase{0644, 0600},
                                           PermissionCase{0666, 0600}, PermissionCase{0640, 0600},
                                           PermissionCase{0600, 0600}, PermissionCase{0400, 0400},
                                           PermissionCase{0200, 0200}),
                         [](const ::testing::TestParamInfo<PermissionCase> &info) {
                             // Builds names from the octal digits, for example 0644 is 420: 420 /
                             // 64 = 6, 420 / 8 % 8 = 4, 420 % 8 = 4, giving "Was644".
                             return info.param.existing < 0 ? std::string("NewFile")
                                                            : "Was" + std::to_string(info.param.existing / 64) +
                                                                  std::to_string(info.param.existing / 8 % 8) +
                                                                  std::to_string(info.param.existing % 8);
                         });

TEST_P(SavedPermissions, PasswordsStayWithTheOwner) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zotowl.Ini"));
    // Whatever the process's umask would allow.
    const mode_t previousMask = ::umask(0);
    if (GetParam().existing >= 0) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old\r\n");
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(GetParam().existing)), 0);
    }
    Settings settings;
    settings.mailPassword = QStringLiteral("secret");
    QString error;
    const bool saved = IniSave(settings, path, &error);
    ::umask(previousMask);
    // Only the write-only 0200 file may make IniSave fail; replaceFile must succeed in every case.
    ASSERT_TRUE(saved || GetParam().existing == 0200) << qPrintable(error);
    ASSERT_TRUE(atomicfile::replaceFile(path, "new\r\n"));
    // Modes wider than 0600 are narrowed to 0600, narrower ones such as 0400 and 0200 are kept,
    // and a new file gets 0600.
    EXPECT_EQ(permissionsOf(path), GetParam().expected);
    EXPECT_FALSE(QFile::exists(atomicfile::temporaryPath(path)));
}

TEST(AtomicFile, AFailedSaveLeavesTheOldFileAndNoTemporary) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zotowl.dat"));
    ASSERT_TRUE(atomicfile::replaceFile(path, "old"));
    // The temporary's name is taken by a folder: the save cannot be made.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("zotowl.dat.saving")));
    // A subfolder makes the blocking folder non-empty, so it cannot be removed the way an empty
    // folder can.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("zotowl.dat.saving/x")));
    QString reason;
    EXPECT_FALSE(atomicfile::replaceFile(path, "new", &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(fileBytes(path), QByteArray("old"));
}

TEST(AtomicFile, LeftoverOfAnInterruptedSaveIsRemovedOnLoad) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zotowl.Ini"));
    ASSERT_TRUE(atomicfile::replaceFile(path, "[SYSTEM]\r\nPORT=6000\r\n"));
    QFile leftover(atomicfile::temporaryPath(path));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    // A truncated temporary as an interrupted save would leave it.
    leftover.write("[SYSTEM]\r\nPO");
    leftover.close();
    // The load reads the real file, whose port is 6000, and deletes the leftover.
    EXPECT_EQ(loadSettings(path, dir.path()).port, 6000);
    EXPECT_FALSE(QFile::exists(atomicfile::temporaryPath(path)));
}

TEST(AtomicFile, UnreadableCopyKeepsTheBytesAndNeverOverwritesAnEarlierCopy) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zotowl.dat"));
    // The length is passed so that all 11 bytes of the literal are written.
    const QByteArray original("\x81\x7f broken\r\n", 11);
    ASSERT_TRUE(atomicfile::replaceFile(path, original));
    // The fixed time gives a stamp of date and time to the second in the copy's name; a second
    // copy within the same second gets "-2" appended instead of overwriting the first.
    const QDateTime when(QDate(2024, 3, 9), QTime(8, 7, 6));
    const QString first = atomicfile::keepUnreadableCopy(path, when);
    const QString second = atomicfile::keepUnreadableCopy(path, when);
    EXPECT_EQ(first, path + QStringLiteral(".unreadable-20240309-080706"));
    EXPECT_EQ(second, first + QStringLiteral("-2"));
    EXPECT_EQ(fileBytes(first), original);
    EXPECT_EQ(permissionsOf(first), mode_t(0600));
    QString reason;
    // A missing source gives an empty path and a non-empty reason.
    EXPECT_TRUE(atomicfile::keepUnreadableCopy(dir.filePath(QStringLiteral("missing")), when, &reason).isEmpty());
    EXPECT_FALSE(reason.isEmpty());
}

TEST(IniFile, ProblemNamesWhatWasNotReadWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zotowl.Ini"));
    const struct {
        QByteArray bytes;
        bool whole;
    } cases[] = {
        {"[SYSTEM]\r\nPORT=5000\r\n", true},
        {"[SOUND]\r\nFNAME_W=\x83\xff.wav\r\n", false},
        {"[SOUND]\r\nFNAME_W=" + QByteArray(IniFile::MaxValueBytes + 1, 'a') + "\r\n", false},
        {QByteArray(IniFile::MaxFileBytes + 1, ';'), false},
    };
    // Odd bytes in a value, a value one byte over MaxValueBytes and a file one byte over
    // MaxFileBytes each still load, but must leave a problem text; only the plain file loads
    // whole.
    for (const auto &c : cases) {
        ASSERT_TRUE(atomicfile::replaceFile(path, c.bytes));
        IniFile ini;
        ASSERT_TRUE(ini.load(path));
        EXPECT_EQ(ini.problem().isEmpty(), c.whole) << c.bytes.left(40).toHex().constData();
    }
}

} // namespace
