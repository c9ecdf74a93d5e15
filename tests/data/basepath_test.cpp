/*
 * Checks BasePath::defaultBase against a program path inside a temporary folder. With no installed
 * bin folder, or one elsewhere, the base is the program's absolute path. When the program runs
 * from its installed bin folder, even one spelled with a trailing "/./", the base moves to another
 * folder but keeps the program's file name.
 */
#include "data/basepath.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(BasePath, DefaultIsTheProgramsOwnPathUnlessItRunsFromWhereItWasInstalled) {
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString program = QDir(bin.path()).filePath(QStringLiteral("zotowl"));
    const struct {
        const char *name;
        QString installedBinDir;
        bool besideTheProgram;
    } cases[] = {
        {"built program", QString(), true},
        {"installed elsewhere", QStringLiteral("/usr/bin"), true},
        {"running from its installed folder", bin.path(), false},
        {"installed folder named another way", bin.path() + QStringLiteral("/./"), false},
    };
    for (const auto &c : cases) {
        const QString base = BasePath::defaultBase(program, c.installedBinDir);
        if (c.besideTheProgram) {
            EXPECT_EQ(base, QFileInfo(program).absoluteFilePath()) << c.name;
        } else {
            // Only the folder change and the file name are checked, so where the base moves to is
            // left to defaultBase.
            EXPECT_NE(QFileInfo(base).absolutePath(), QFileInfo(program).absolutePath()) << c.name;
            EXPECT_EQ(QFileInfo(base).fileName(), QStringLiteral("zotowl")) << c.name;
        }
    }
}
