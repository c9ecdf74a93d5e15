/*
 * Checks SingleInstanceLock, a named lock file that at most one holder can have at a time. The
 * file lives in the user's runtime folder, or in the temporary folder with the user id in its name
 * when there is no runtime folder. tryAcquire takes the lock or reports that it is held elsewhere,
 * and release or destruction gives it up. A folder that cannot be used fills errorString instead
 * of looking like a plain refusal. One test holds the same file with flock from a shell, so the
 * lock must exclude other processes and come free when the holder dies.
 */
#include "platform/singleinstancelock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

TEST(SingleInstanceLock, IsNamedMutexInTheUserRuntimeFolder) {
    // Default construction: no name or folder is given.
    const SingleInstanceLock lock;
    const QFileInfo file(lock.filePath());
    EXPECT_EQ(file.absolutePath(),
              QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)).absolutePath());
    EXPECT_TRUE(file.fileName().contains(QStringLiteral("Mutex")));
}

TEST(SingleInstanceLock, FallsBackToTheTemporaryFolderWithTheUserId) {
    // Without a session runtime folder Qt tries "runtime-<user>" in the temporary folder; a file in
    // its way leaves no runtime folder at all.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const passwd *user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    // A plain file carrying the name that Qt would use for its fallback folder.
    QFile blocker(QDir(temp.path()).filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(user->pw_name)));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    // Read while the variables are changed, and the lock is created and taken in that same state.
    const bool noRuntimeFolder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).isEmpty();
    SingleInstanceLock lock;
    const bool acquired = lock.tryAcquire();
    // The environment is restored before any assertion can leave the test, so a failure does not
    // pass the changed variables on to later tests.
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    qputenv("TMPDIR", savedTemp);
    if (savedTemp.isEmpty())
        qunsetenv("TMPDIR");
    ASSERT_TRUE(noRuntimeFolder) << "this Qt still found a runtime folder";

    const QFileInfo file(lock.filePath());
    EXPECT_EQ(file.absolutePath(), QDir(temp.path()).absolutePath());
    // The name includes the numeric user id, e.g. zotowl-Mutex-1000.lock for uid 1000.
    EXPECT_EQ(file.fileName(), QStringLiteral("zotowl-Mutex-%1.lock").arg(::getuid()));
    EXPECT_TRUE(acquired) << lock.errorString().toStdString();
}

TEST(SingleInstanceLock, SecondHolderIsRefusedUntilTheFirstIsGone) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        SingleInstanceLock first(QStringLiteral("Mutex"), folder.path());
        ASSERT_TRUE(first.tryAcquire()) << first.errorString().toStdString();
        EXPECT_TRUE(first.isHeld());
        // Calling tryAcquire again on the current holder succeeds instead of conflicting with
        // itself.
        EXPECT_TRUE(first.tryAcquire()) << "asking again keeps the lock";

        SingleInstanceLock second(QStringLiteral("Mutex"), folder.path());
        EXPECT_FALSE(second.tryAcquire());
        EXPECT_FALSE(second.isHeld());
        // A refusal because another holder has the lock leaves errorString empty, unlike the
        // unusable-folder test, where it is filled.
        EXPECT_TRUE(second.errorString().isEmpty()) << "held elsewhere is not an error";

        SingleInstanceLock otherName(QStringLiteral("Other"), folder.path());
        // A different name in the same folder is a separate lock.
        EXPECT_TRUE(otherName.tryAcquire());
    }
    // The scope has ended, so first, second and otherName have all been destroyed.
    SingleInstanceLock next(QStringLiteral("Mutex"), folder.path());
    EXPECT_TRUE(next.tryAcquire()) << "released when the holder was destroyed";
}

TEST(SingleInstanceLock, ReleaseLetsTheNextHolderIn) {
    QTemporaryDir folder;
    SingleInstanceLock first(QStringLiteral("Mutex"), folder.path());
    SingleInstanceLock second(QStringLiteral("Mutex"), folder.path());
    ASSERT_TRUE(first.tryAcquire());
    ASSERT_FALSE(second.tryAcquire());
    first.release();
    EXPECT_FALSE(first.isHeld());
    EXPECT_TRUE(second.tryAcquire());
}

TEST(SingleInstanceLock, KilledHolderLeavesNoStaleLock) {
    QTemporaryDir folder;
    SingleInstanceLock lock(QStringLiteral("Mutex"), folder.path());

    // The shell takes the lock on its own descriptor, then becomes `sleep`, so the killed process
    // is the only holder.
    QProcess holder;
    // $0 is the lock path passed after the script; fd 9 opens it, flock -n takes it without
    // waiting, and exec sleep keeps fd 9 open in the same process.
    holder.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("exec 9>\"$0\" && flock -n 9 && echo held && exec sleep 60"),
                  lock.filePath()});
    ASSERT_TRUE(holder.waitForStarted());
    // Waiting for the output makes sure flock succeeded before the lock is tried here.
    ASSERT_TRUE(holder.waitForReadyRead(10000)) << holder.readAllStandardError().toStdString();
    ASSERT_EQ(holder.readAllStandardOutput().trimmed(), QByteArray("held"));

    EXPECT_FALSE(lock.tryAcquire()) << "the other process holds it";

    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(10000));
    // kill ends the process by a signal, which Qt reports as CrashExit, and the system drops the
    // flock when the process's descriptors close.
    EXPECT_EQ(holder.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(lock.tryAcquire()) << lock.errorString().toStdString();
}

TEST(SingleInstanceLock, UnusableFolderIsReportedNotMistakenForAnotherInstance) {
    QTemporaryDir folder;
    // The folder does not exist, so acquiring fails for a reason other than another holder.
    SingleInstanceLock lock(QStringLiteral("Mutex"), folder.filePath(QStringLiteral("missing/deeper")));
    EXPECT_FALSE(lock.tryAcquire());
    EXPECT_FALSE(lock.isHeld());
    EXPECT_FALSE(lock.errorString().isEmpty());
}
