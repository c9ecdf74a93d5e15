#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

class Clock;
class SystemLog;

// One problem the station met on its own, with the time it was met.
struct StationNotice {
    QDateTime time;
    QString text; // may hold line breaks
};

// Problems nobody asked about (files start-up could not read, a busy port at the automatic start,
// a log folder that takes no lines, a mail that failed) are told without waiting for anyone: on
// stderr, in the system log, and to whoever shows notices (the main window, the tray). A modal box
// would stop the station until someone came to press OK. The notices are kept (the newest
// MaxKept), because the first ones come before any window exists.
class StationNotices final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StationNotices)

public:
    static constexpr int MaxKept = 100;

    // fallbackFolder: where a problem of the log folder itself is written down as well.
    StationNotices(const Clock &clock, SystemLog &systemLog, const QString &fallbackFolder, QObject *parent = nullptr);

    // Each line into the system log with code, the whole text on stderr and as a notice.
    void report(int code, const QStringList &lines);
    // A problem already in the system log: stderr and a notice only.
    void tell(const QString &text);
    // The log folder cannot be written: the line also goes to the fallback file, as the system log
    // keeps it only in memory until the folder takes lines again.
    void reportLogOutage(int code, const QString &text);

    QList<StationNotice> kept() const { return m_kept; }
    // "fallback-syslog" + yyMMdd + ".log" in the fallback folder, for today.
    QString fallbackFilePath() const;

signals:
    void noticeAdded(const StationNotice &notice);

private:
    void add(const QString &text);
    void appendToFallback(const QString &line);

    const Clock &m_clock;
    SystemLog &m_systemLog;
    QString m_fallbackFolder;
    QList<StationNotice> m_kept;
};
