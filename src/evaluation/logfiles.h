#pragma once

#include <QHash>
#include <QObject>
#include <QString>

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
// A line that cannot be written is lost, as before; the first failure is reported once through
// writeFailed (path and reason), and the next line that gets through reports writeResumed.
class LogFiles final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogFiles)

public:
    // How many files may be kept open: one per device log of a full site where the system lets
    // the process open that many (the soft limit is raised toward the hard one for it), fewer
    // where it does not.
    static int keptFilesAllowed();

    explicit LogFiles(const Clock &clock, int maxOpenFiles = keptFilesAllowed(), QObject *parent = nullptr);
    ~LogFiles() override;

    // Appends line + CR LF in Shift-JIS to the file at path, creating it. False when the line
    // was lost.
    bool append(const QString &path, const QString &line);
    // Closes every kept file (monitoring stop, program end).
    void closeAll();
    int openCount() const { return int(m_open.size()); }
    int maxOpenFiles() const { return m_maxOpenFiles; }
    // True from a lost line until the next line that gets through.
    bool failing() const { return m_failing; }

signals:
    void writeFailed(const QString &message);
    void writeResumed(const QString &path);

private:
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
    void noteFailure(const QString &path, int error);

    const Clock &m_clock;
    const int m_maxOpenFiles;
    std::list<OpenFile> m_open; // most recently used first
    QHash<QString, std::list<OpenFile>::iterator> m_byPath;
    QString m_folder;
    qint64 m_day = 0;
    bool m_failing = false;
};
