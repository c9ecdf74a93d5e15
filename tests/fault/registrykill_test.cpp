// A process saving the registry is killed at random moments: each file is always one whole
// version, old or new, and the temporary file a kill leaves behind is removed by the next load.

#include "data/atomicfile.h"
#include "data/basepath.h"
#include "data/devicetables.h"
#include "data/registryfiles.h"
#include "data/sjiscodec.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace {

constexpr int Rows = 300;

// The version every line of the device file carries, or -1 when the lines mix versions, are
// cut short or are missing.
int deviceFileVersion(const QString &path) {
    const QStringList lines = sjis::readLines(path);
    if (lines.size() != Rows * RegistryLinesPerRow)
        return -1;
    static const QRegularExpression form(QStringLiteral("^版(\\d+)-(\\d+)$"));
    int version = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = form.match(lines.at(i));
        if (!match.hasMatch() || match.captured(2).toInt() != int(i % RegistryLinesPerRow) + 1)
            return -1;
        const int v = match.captured(1).toInt();
        if (version >= 0 && v != version)
            return -1;
        version = v;
    }
    return version;
}

int groupFileVersion(const QString &path) {
    const QStringList lines = sjis::readLines(path);
    static const QRegularExpression form(QStringLiteral("^G001 版(\\d+)$"));
    const QRegularExpressionMatch match = form.match(lines.value(0));
    if (lines.size() != 2 || !match.hasMatch() || lines.at(1) != QStringLiteral("G000 未登録グループ"))
        return -1;
    return match.captured(1).toInt();
}

TEST(RegistryKill, EveryKillLeavesWholeFilesAndTheNextLoadClearsTheLeftover) {
    QTemporaryDir dir;
    const BasePath base(dir.filePath(QStringLiteral("zotowl")));
    QRandomGenerator random(20240101);
    int version = 1;
    int leftoversSeen = 0;
    // A save takes a few milliseconds, several times that in the instrumented build.
    const quint32 maxDelayUs = qEnvironmentVariableIsSet("ZOT_SANITIZED") ? 40000 : 4000;

    for (int kill = 0; kill < 200; ++kill) {
        QProcess writer;
        writer.start(QStringLiteral(ZOT_REGISTRY_WRITER), {base.base(), QString::number(version)});
        ASSERT_TRUE(writer.waitForStarted());
        // Every tenth kill comes at start-up, the rest within a few milliseconds of a save's start.
        if (kill % 10 != 0) {
            ASSERT_TRUE(writer.waitForReadyRead(10000)) << writer.readAllStandardError().constData();
        }
        QThread::usleep(random.bounded(maxDelayUs));
        ::kill(pid_t(writer.processId()), SIGKILL);
        ASSERT_TRUE(writer.waitForFinished(10000));
        ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit);
        version += 1000;

        if (QFile::exists(base.deviceFile())) {
            ASSERT_GE(deviceFileVersion(base.deviceFile()), 1) << "kill " << kill;
        }
        if (QFile::exists(base.groupFile())) {
            ASSERT_GE(groupFileVersion(base.groupFile()), 1) << "kill " << kill;
        }
        const bool leftover = QFile::exists(atomicfile::temporaryPath(base.deviceFile())) ||
                              QFile::exists(atomicfile::temporaryPath(base.groupFile()));
        leftoversSeen += leftover ? 1 : 0;

        DeviceTables tables;
        const RegistryLoad load = SettingDataLoad(tables, base);
        EXPECT_TRUE(load.problems.isEmpty()) << qPrintable(load.problems.join(QLatin1Char('\n')));
        EXPECT_FALSE(QFile::exists(atomicfile::temporaryPath(base.deviceFile())));
        EXPECT_FALSE(QFile::exists(atomicfile::temporaryPath(base.groupFile())));
    }
    std::printf("registry kill: 200 kills, %d in the middle of a save\n", leftoversSeen);
    // The kills did land in the middle of saves, or the test would prove little.
    EXPECT_GT(leftoversSeen, 0);
}

} // namespace
