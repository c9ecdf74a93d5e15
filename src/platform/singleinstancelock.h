#pragma once

#include <QString>

// The single-instance guard "Mutex": an exclusive lock on a file in the user's runtime folder.
// The kernel drops the lock with the process, so an instance that crashed never blocks the next start.
class SingleInstanceLock final {
    Q_DISABLE_COPY_MOVE(SingleInstanceLock)

public:
    // `folder` empty: the user's runtime folder, or the temporary folder when there is none.
    explicit SingleInstanceLock(const QString &name = QStringLiteral("Mutex"), const QString &folder = {});
    ~SingleInstanceLock();

    // True when this object holds the lock (now or already). False when another holder has it, or when
    // the lock file cannot be opened; errorString() then says why and is empty in the first case.
    bool tryAcquire();
    bool isHeld() const { return m_fd >= 0; }
    void release();

    QString filePath() const { return m_filePath; }
    QString errorString() const { return m_error; }

private:
    QString m_filePath;
    QString m_error;
    int m_fd = -1;
};
