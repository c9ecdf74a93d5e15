#include "data/regularfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regularfile {
namespace {

// Opens without blocking (a FIFO without its other end, a terminal), keeps the descriptor only
// for a regular file and gives it back blocking again; -1 with errno otherwise.
int openChecked(const QByteArray &path, int flags, mode_t mode) {
    const int fd = ::open(path.constData(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        // A FIFO opened for writing without a reader.
        if (errno == ENXIO)
            errno = NotRegularError;
        return -1;
    }
    struct stat info {};
    const bool described = ::fstat(fd, &info) == 0;
    if (!described || !S_ISREG(info.st_mode)) {
        const int error = described ? NotRegularError : errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

QString errorText(int error) {
    if (error == NotRegularError)
        return QStringLiteral("通常のファイルではありません (FIFO、デバイスまたはそれへのリンク)");
    return QString::fromLocal8Bit(std::strerror(error));
}

bool openForReading(QFile &file, const QString &path, QString *problem, bool *missing) {
    if (missing)
        *missing = false;
    const int fd = openChecked(QFile::encodeName(path), O_RDONLY, 0);
    if (fd < 0) {
        const int error = errno;
        if (missing)
            *missing = error == ENOENT;
        if (problem)
            *problem = errorText(error);
        return false;
    }
    file.setFileName(path);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (problem)
            *problem = file.errorString();
        return false;
    }
    return true;
}

int openForAppend(const QByteArray &path, mode_t mode) {
    return openChecked(path, O_WRONLY | O_APPEND | O_CREAT, mode);
}

} // namespace regularfile
