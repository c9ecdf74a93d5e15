#include "evaluation/logfiles.h"

#include "data/regularfile.h"
#include "data/sjiscodec.h"
#include "platform/clock.h"

#include <QDir>
#include <QFile>
#include <QSignalBlocker>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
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

// Errors of a disk or quota that is full: every file is refused alike until space is freed.
bool isSpaceError(int error) {
    return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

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

LogFiles::LogFiles(const Clock &clock, int maxOpenFiles, int maxQueuedLines, QObject *parent)
    : QObject(parent), m_clock(clock), m_maxOpenFiles(std::max(1, maxOpenFiles)),
      m_maxQueuedLines(std::max(1, maxQueuedLines)) {
    m_retryTimer.setInterval(retryIntervalMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &LogFiles::retryBacklog);
}

LogFiles::~LogFiles() {
    // A last chance for the kept lines; the owner is being taken apart, so nobody is told.
    const QSignalBlocker quiet(this);
    writeBacklog();
    if (!m_queue.empty())
        qWarning("%d log lines could not be written before the end and are lost", int(m_queue.size()));
    closeAll();
}

bool LogFiles::append(const QString &path, const QString &line) {
    const qint64 day = m_clock.now().date().toJulianDay();
    const QString folder = folderOf(path);
    if (day != m_day || folder != m_folder) {
        closeAll();
        m_day = day;
        m_folder = folder;
    }
    const QByteArray bytes = sjis::encode(line) + "\r\n";
    // A new line never overtakes a kept one: its file would get its lines out of order.
    if (!writeBacklog()) {
        keep(path, bytes, 0);
        return false;
    }
    if (const int error = writeNow(path, bytes)) {
        keep(path, bytes, error);
        return false;
    }
    return true;
}

void LogFiles::retryBacklog() {
    writeBacklog();
}

int LogFiles::writeNow(const QString &path, const QByteArray &bytes) {
    OpenFile *file = fileFor(path);
    if (!file)
        return errno != 0 ? errno : EIO;
    if (!writeLine(*file, bytes)) {
        const int error = errno;
        // The next line opens the file afresh, in case it is this descriptor that went bad.
        closeFile(m_open.begin());
        return error;
    }
    return 0;
}

bool LogFiles::writeBacklog() {
    if (m_queue.empty())
        return true;
    while (!m_queue.empty()) {
        const KeptLine &head = m_queue.front();
        const int error = writeNow(head.path, head.bytes);
        if (error == 0) {
            ++m_writtenInOutage;
            m_queue.pop_front();
            continue;
        }
        if (isSpaceError(error))
            return false;
        // When a line for another file gets through, it is only the head's file that refuses
        // (made read-only, replaced by a folder): its line is given up rather than holding back
        // every other log behind it. The other file had no earlier line kept, so its order holds.
        const auto other =
            std::find_if(m_queue.begin(), m_queue.end(), [&](const KeptLine &kept) { return kept.path != head.path; });
        if (other == m_queue.end() || writeNow(other->path, other->bytes) != 0)
            return false;
        ++m_writtenInOutage;
        m_queue.erase(other);
        ++m_droppedInOutage;
        ++m_droppedTotal;
        m_queue.pop_front();
    }
    endOutage();
    return true;
}

void LogFiles::keep(const QString &path, const QByteArray &bytes, int error) {
    if (m_queue.empty()) {
        ++m_outages;
        m_writtenInOutage = 0;
        m_droppedInOutage = 0;
        m_retryTimer.start();
        emit writeFailed(
            QStringLiteral("ログファイル %1 に書き込めません (%2)。\n書き込めるようになるまで、最大 %3 行を"
                           "メモリに保持し、書き込めるようになった時点で順に書き込みます。")
                .arg(QDir::toNativeSeparators(path), regularfile::errorText(error))
                .arg(m_maxQueuedLines));
    }
    // A full queue refuses the newest line, not the oldest: the start of an outage holds the
    // lines that explain it (start-up, monitoring start, the first changes), and the files keep
    // one unbroken run up to the gap, after which the current state is logged again anyway.
    if (int(m_queue.size()) >= m_maxQueuedLines) {
        ++m_droppedInOutage;
        ++m_droppedTotal;
        return;
    }
    auto shared = m_queuedPaths.constFind(path);
    if (shared == m_queuedPaths.cend())
        shared = m_queuedPaths.insert(path);
    m_queue.push_back(KeptLine{*shared, bytes});
}

void LogFiles::endOutage() {
    m_retryTimer.stop();
    m_queuedPaths.clear();
    emit writeResumed(m_writtenInOutage, m_droppedInOutage);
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

    // Readable by the owner's group, not by everyone: the lines tell the site's devices and receivers
    // (a stricter umask still wins).
    const int fd = regularfile::openForAppend(name, CreatedFileMode);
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
