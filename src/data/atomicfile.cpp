/*
 * Replaces or copies a file in a crash-proof way with plain POSIX calls. replaceFile writes the
 * bytes to path.saving with O_EXCL and owner-only bits, flushes it, renames it over the target and
 * then flushes the folder so the rename persists. Any failure unlinks the temporary file and
 * reports the errno text through fail. keepUnreadableCopy streams an existing file into a new,
 * never-overwritten copy named after a date.
 */
#include "data/atomicfile.h"

#include "data/regularfile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace atomicfile {
namespace {

constexpr mode_t OwnerOnly = S_IRUSR | S_IWUSR;

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool fail(QString *reason, int error) {
    if (reason)
        *reason = errnoText(error);
    return false;
}

// The permissions for the new version: 0600, or fewer bits when the existing file has fewer.
mode_t modeFor(const QByteArray &path) {
    struct stat existing {};
    if (::stat(path.constData(), &existing) != 0)
        return OwnerOnly;
    // Only the owner read and write bits survive: an existing 0644 file gives 0600, an existing
    // 0400 file gives 0400.
    return existing.st_mode & OwnerOnly;
}

bool writeAll(int fd, const QByteArray &bytes) {
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            // A write cut short by a signal is retried; a short write just advances the pointer
            // and loops for the rest.
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// Makes the rename itself durable.
void syncFolder(const QByteArray &path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

QString temporaryPath(const QString &path) { return path + QStringLiteral(".saving"); }

bool replaceFile(const QString &path, const QByteArray &bytes, QString *reason) {
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = QFile::encodeName(temporaryPath(path));
    const mode_t mode = modeFor(target);

    ::unlink(temporary.constData());
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, OwnerOnly);
    if (fd < 0)
        return fail(reason, errno);
    // fchmod is not subject to the umask, and may lower the bits to what the old file had.
    const bool written = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    // errno is saved before close can change it; when writing succeeded but close failed, the
    // error reported is close's own.
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temporary.constData());
        return fail(reason, written ? errno : writeError);
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        // Saved before the unlink, whose own failure would otherwise replace the rename's error.
        const int renameError = errno;
        ::unlink(temporary.constData());
        return fail(reason, renameError);
    }
    syncFolder(target);
    return true;
}

bool removeLeftover(const QString &path) {
    return ::unlink(QFile::encodeName(temporaryPath(path)).constData()) == 0;
}

QString unreadableCopyPath(const QString &path, const QDateTime &when) {
    return path + QStringLiteral(".unreadable-") + when.toString(QStringLiteral("yyyyMMdd-hhmmss"));
}

QString keepUnreadableCopy(const QString &path, const QDateTime &when, QString *reason) {
    QFile original;
    if (!regularfile::openForReading(original, path, reason))
        return {};
    const QString base = unreadableCopyPath(path, when);
    QString copyPath = base;
    // Tries base, then base-2, base-3 and so on until a name is free; O_EXCL below still refuses a
    // name created meanwhile.
    for (int n = 2; QFileInfo::exists(copyPath); ++n)
        copyPath = base + QLatin1Char('-') + QString::number(n);

    const QByteArray copyName = QFile::encodeName(copyPath);
    const int fd = ::open(copyName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, OwnerOnly);
    if (fd < 0) {
        fail(reason, errno);
        return {};
    }
    bool ok = true;
    while (ok && !original.atEnd()) {
        const QByteArray chunk = original.read(1 << 20);
        // An empty read before the end counts as a failure, so the loop cannot spin on a stalled
        // file.
        ok = !chunk.isEmpty() && writeAll(fd, chunk);
    }
    ok = ok && original.error() == QFileDevice::NoError && ::fsync(fd) == 0;
    const int error = errno;
    // close is called first in the expression so the descriptor is always closed, whether or not
    // the copy worked.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(copyName.constData());
        if (reason)
            *reason = original.error() != QFileDevice::NoError ? original.errorString() : errnoText(error);
        return {};
    }
    return copyPath;
}

} // namespace atomicfile
