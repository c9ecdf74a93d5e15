#pragma once

// Runs a piece of a test in a fresh copy of the test program, so that a hang (a read that never
// returns) or a crash (memory run out) there is a failed case with a reason instead of a stuck or
// dead test run, and so that what it measures of the process is its own.

#include <QCoreApplication>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace childprocess {

inline const char *ChildVariable = "ZOT_TEST_IN_CHILD";

// In the parent: runs the current test again in a child process, where this call runs body and
// gives back what it returns (empty when nothing went wrong). The parent's answer is empty when the
// child's test passed, else its output, or that it hung past timeoutMs (and was killed) or crashed.
// The child's lines starting "[ figures" are passed on to the parent's output.
inline QString run(const std::function<QString()> &body, int timeoutMs) {
    if (qEnvironmentVariableIsSet(ChildVariable))
        return body();
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2")
                     .arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))});
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished();
        return QStringLiteral("hung: still running after %1 ms").arg(timeoutMs);
    }
    const QString output = QString::fromUtf8(child.readAll());
    for (const QString &line : output.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("[ figures")))
            std::printf("%s\n", qPrintable(line));
    if (child.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("crashed:\n") + output.right(2000);
    if (child.exitCode() != 0)
        return QStringLiteral("failed:\n") + output.right(2000);
    return {};
}

} // namespace childprocess
