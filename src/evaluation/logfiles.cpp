#include "evaluation/logfiles.h"

#include "data/sjiscodec.h"
#include "platform/clock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString folderOf(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// 999 devices with eight outlet logs each, and the system log.
constexpr rlim_t filesOfAFullSite = 999 * 8 + 1;
// Descriptors left to sockets, sound, dialogs and the rest of the program.
constexpr rlim_t descriptorsForTheRest = 256;
constexpr int fewestKeptFiles = 16;

} // namespace

int LogFiles::keptFilesAllowed() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return fewestKeptFiles;
    const rlim_t wanted = filesOfAFullSite + descriptorsForTheRest;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted)
        return int(filesOfAFullSite);
    if (limit.rlim_cur <= descriptorsForTheRest + fewestKeptFiles)
        return fewestKeptFiles;
    return int(limit.rlim_cur - descriptorsForTheRest);
}

LogFiles::LogFiles(const Clock &clock, int maxOpenFiles, QObject *parent)
    : QObject(parent), m_clock(clock), m_maxOpenFiles(std::max(1, maxOpenFiles)) {}

LogFiles::~LogFiles() { closeAll(); }

bool LogFiles::append(const QString &path, const QString &line) {
    const qint64 day = m_clock.now().date().toJulianDay();
    const QString folder = folderOf(path);
    if (day != m_day || folder != m_folder) {
        closeAll();
        m_day = day;
        m_folder = folder;
    }
    const QByteArray bytes = sjis::encode(line) + "\r\n";
    OpenFile *file = fileFor(path);
    if (!file) {
        noteFailure(path, errno);
        return false;
    }
    if (!writeLine(*file, bytes)) {
        const int error = errno;
        // The next line opens the file afresh, in case it is this descriptor that went bad.
        closeFile(m_open.begin());
        noteFailure(path, error);
        return false;
    }
    if (m_failing) {
        m_failing = false;
        emit writeResumed(path);
    }
    return true;
}

LogFiles::OpenFile *LogFiles::fileFor(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat now {};
    const bool present = ::stat(name.constData(), &now) == 0;
    if (const auto kept = m_byPath.constFind(path); kept != m_byPath.cend()) {
        const auto it = kept.value();
        // Still the same file under that name: keep writing to it.
        if (present && now.st_dev == it->device && now.st_ino == it->inode) {
            m_open.splice(m_open.begin(), m_open, it);
            return &m_open.front();
        }
        closeFile(it);
    }

    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    if (int(m_open.size()) >= m_maxOpenFiles)
        closeFile(std::prev(m_open.end()));
    m_open.push_front(OpenFile{path, fd, opened.st_dev, opened.st_ino});
    m_byPath.insert(path, m_open.begin());
    return &m_open.front();
}

bool LogFiles::writeLine(OpenFile &file, const QByteArray &bytes) {
    for (;;) {
        const ssize_t written = ::write(file.fd, bytes.constData(), size_t(bytes.size()));
        if (written == bytes.size())
            return true;
        if (written < 0 && errno == EINTR)
            continue;
        if (written >= 0) {
            // A full disk took part of the line: take it back so the file keeps whole lines.
            struct stat st {};
            if (::fstat(file.fd, &st) == 0 && st.st_size >= written)
                (void)::ftruncate(file.fd, st.st_size - written);
            errno = ENOSPC;
        }
        return false;
    }
}

void LogFiles::closeFile(std::list<OpenFile>::iterator it) {
    ::close(it->fd);
    m_byPath.remove(it->path);
    m_open.erase(it);
}

void LogFiles::closeAll() {
    while (!m_open.empty())
        closeFile(m_open.begin());
}

void LogFiles::noteFailure(const QString &path, int error) {
    if (m_failing)
        return;
    m_failing = true;
    emit writeFailed(QStringLiteral("ログファイル %1 に書き込めません (%2)。\n書き込めるようになるまでログは記録されません。")
                         .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(error))));
}
