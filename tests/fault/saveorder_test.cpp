// A save survives a power cut only when the temporary file's bytes reach the disk before the
// rename makes it the file, and the rename itself is flushed with its folder. A kill never loses
// the page cache, so the order is watched directly: the registry writer saves once with a
// preloaded library that records its writes, flushes and renames.

#include "data/atomicfile.h"
#include "data/basepath.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Index of the first line from `from` on that is one of `lines`; -1 when there is none.
qsizetype firstOf(const QStringList &trace, const QStringList &lines, qsizetype from) {
    for (qsizetype i = qMax<qsizetype>(from, 0); i < trace.size(); ++i) {
        if (lines.contains(trace.at(i)))
            return i;
    }
    return -1;
}

// Index of the last `line` before index `before`; -1 when there is none.
qsizetype lastBefore(const QStringList &trace, const QString &line, qsizetype before) {
    for (qsizetype i = before - 1; i >= 0; --i) {
        if (trace.at(i) == line)
            return i;
    }
    return -1;
}

TEST(SaveOrder, TemporaryFileIsWrittenFlushedThenRenamedAndTheFolderFlushed) {
    QTemporaryDir dataDir;
    QTemporaryDir traceDir;
    ASSERT_TRUE(dataDir.isValid() && traceDir.isValid());
    // The library names descriptors by their resolved path.
    const QString folder = QDir(dataDir.path()).canonicalPath();
    const BasePath base(folder + QStringLiteral("/zotowl"));
    const QString traceFile = traceDir.filePath(QStringLiteral("trace"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZOT_SAVE_TRACE));
    environment.insert(QStringLiteral("SAVETRACE_FILE"), traceFile);
    environment.insert(QStringLiteral("SAVETRACE_UNDER"), folder);
    // The sanitized build's runtime wants to be loaded first; the recorder does not interfere.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    QProcess writer;
    writer.setProcessEnvironment(environment);
    writer.start(QStringLiteral(ZOT_REGISTRY_WRITER), {base.base(), QStringLiteral("1"), QStringLiteral("1")});
    ASSERT_TRUE(writer.waitForFinished(30000));
    ASSERT_EQ(writer.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().constData();

    QFile file(traceFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the preloaded recorder wrote nothing";
    const QStringList trace = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString shown = trace.join(QLatin1Char('\n'));

    for (const QString &target : {base.deviceFile(), base.groupFile()}) {
        SCOPED_TRACE(target.toStdString() + "\n" + shown.toStdString());
        const QString temporary = atomicfile::temporaryPath(target);
        const qsizetype rename = trace.indexOf(QStringLiteral("rename %1 %2").arg(temporary, target));
        ASSERT_GE(rename, 0) << "the temporary file is never renamed over the file";
        const qsizetype lastWrite = lastBefore(trace, QStringLiteral("write ") + temporary, rename);
        ASSERT_GE(lastWrite, 0) << "nothing was written to the temporary file";
        const qsizetype flush = firstOf(
            trace, {QStringLiteral("fsync ") + temporary, QStringLiteral("fdatasync ") + temporary}, lastWrite);
        EXPECT_GT(flush, lastWrite) << "the temporary file's last write is never flushed";
        EXPECT_LT(flush, rename) << "the temporary file is renamed before it is flushed";
        const qsizetype folderFlush =
            firstOf(trace, {QStringLiteral("fsync ") + folder, QStringLiteral("fdatasync ") + folder}, rename);
        EXPECT_GT(folderFlush, rename) << "the folder is not flushed after the rename";
    }
}

} // namespace
