#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <deque>
#include <list>
#include <sys/types.h>

class Clock;

// The open log files of the system log and the CSV logs. Each line reaches its file with one
// write() system call before append returns, so a crash loses nothing written, but the files
// stay open between lines: at most maxOpenFiles, the least recently used closed first. All are
// closed when the day changes, when the log folder changes and on close(). A kept file that
// was removed or replaced (the folder removed and made again, say) is noticed before the next
// line and opened again.
//
// A line that cannot be written (folder missing or read-only, disk full) is kept in memory, and
// every later line goes behind it, so that each file still gets its lines in order. The kept
// lines are written, oldest first, at the next append or retry that finds writing works again;
// a timer retries while lines are kept, so they reach the disk even when no new line comes.
// The first failure of an outage is reported through writeFailed, its end, with what was
// written and what had to be dropped, through writeResumed.
class LogFiles final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogFiles)

public:
    // How many files may be kept open: one per device log of a full site where the system lets
    // the process open that many (the soft limit is raised toward the hard one for it), fewer
    // where it does not.
    static int keptFilesAllowed();

    // Lines kept while writing fails. A full site logs 999 devices x 8 outlets, one CSV line per
    // outlet per datagram: at 100 datagrams a second that is 800 lines a second, so this keeps
    // a little over five minutes of outage, in about 40 MB.
    static constexpr int defaultMaxQueuedLines = 250'000;
    // The mode a new log file is created with (rw-r-----), before the umask.
    static constexpr unsigned CreatedFileMode = 0640;
    static constexpr int retryIntervalMs = 5000;

    explicit LogFiles(const Clock &clock, int maxOpenFiles = keptFilesAllowed(),
                      int maxQueuedLines = defaultMaxQueuedLines, QObject *parent = nullptr);
    ~LogFiles() override;

    // Appends line + CR LF in Shift-JIS to the file at path, creating it. False when the line
    // did not reach the file now: it is kept for later, or dropped when the queue is full.
    bool append(const QString &path, const QString &line);
    // Writes the kept lines when writing works again; the retry timer calls it.
    void retryBacklog();
    // Closes every kept file (monitoring stop, program end).
    void closeAll();
    int openCount() const { return int(m_open.size()); }
    int maxOpenFiles() const { return m_maxOpenFiles; }
    // True from a line that could not be written until every kept line is written.
    bool failing() const { return !m_queue.empty(); }
    int queuedLines() const { return int(m_queue.size()); }
    int maxQueuedLines() const { return m_maxQueuedLines; }
    // Lines given up since start: by the bound, or because only their own file refused them.
    qint64 droppedLines() const { return m_droppedTotal; }
    // Outages since start: each begins with a line that could not be written.
    qint64 outages() const { return m_outages; }

signals:
    // First line of an outage that could not be written: path, reason, and that lines are kept.
    void writeFailed(const QString &message);
    // The outage ended: written = kept lines written after it, dropped = lines given up in it.
    void writeResumed(qint64 written, qint64 dropped);

private:
    struct KeptLine {
        QString path; // shared with every other kept line for the same file
        QByteArray bytes;
    };

    struct OpenFile {
        QString path;
        int fd = -1;
        dev_t device = 0;
        ino_t inode = 0;
    };

    // The kept file for path, opened when needed and moved to the front; nullptr with errno set.
    OpenFile *fileFor(const QString &path);
    void closeFile(std::list<OpenFile>::iterator it);
    bool writeLine(OpenFile &file, const QByteArray &bytes);
    // Writes bytes to path now; 0 on success, else the errno of the failure.
    int writeNow(const QString &path, const QByteArray &bytes);
    // Writes kept lines in order until one fails; true when none is left.
    bool writeBacklog();
    void keep(const QString &path, const QByteArray &bytes, int error);
    void endOutage();

    const Clock &m_clock;
    const int m_maxOpenFiles;
    std::list<OpenFile> m_open; // most recently used first
    QHash<QString, std::list<OpenFile>::iterator> m_byPath;
    QString m_folder;
    qint64 m_day = 0;

    const int m_maxQueuedLines;
    std::deque<KeptLine> m_queue; // arrival order
    QSet<QString> m_queuedPaths;  // one copy of each path the kept lines share
    QTimer m_retryTimer;
    qint64 m_writtenInOutage = 0;
    qint64 m_droppedInOutage = 0;
    qint64 m_droppedTotal = 0;
    qint64 m_outages = 0;
};
