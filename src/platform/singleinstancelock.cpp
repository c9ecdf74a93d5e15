#include "platform/singleinstancelock.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString lockFilePath(const QString &name, const QString &folder) {
    // The product prefix keeps an unrelated program's "Mutex" from blocking the station.
    const QString fileName = QStringLiteral("zotowl-") + name;
    if (!folder.isEmpty())
        return QDir(folder).filePath(fileName + QStringLiteral(".lock"));
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(fileName + QStringLiteral(".lock"));
    // The temporary folder is shared by every user: the user id keeps each user's lock apart.
    return QDir(QDir::tempPath()).filePath(fileName + QLatin1Char('-') + QString::number(::getuid()) +
                                           QStringLiteral(".lock"));
}

} // namespace

SingleInstanceLock::SingleInstanceLock(const QString &name, const QString &folder)
    : m_filePath(lockFilePath(name, folder)) {}

SingleInstanceLock::~SingleInstanceLock() { release(); }

bool SingleInstanceLock::tryAcquire() {
    if (isHeld())
        return true;
    m_error.clear();
    const QByteArray path = QFile::encodeName(m_filePath);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        const int openError = errno;
        m_error = QStringLiteral("%1: %2").arg(m_filePath, QString::fromLocal8Bit(std::strerror(openError)));
        return false;
    }
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int lockError = errno;
        if (lockError != EWOULDBLOCK)
            m_error = QStringLiteral("%1: %2").arg(m_filePath, QString::fromLocal8Bit(std::strerror(lockError)));
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void SingleInstanceLock::release() {
    if (m_fd < 0)
        return;
    // The file stays: removing it could let a starting instance lock a fresh file while
    // another one still holds the old, unlinked one.
    ::close(m_fd);
    m_fd = -1;
}
