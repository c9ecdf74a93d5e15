#pragma once

#include "domain/announcement.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringListModel>

#include <optional>

class Clock;
class LogFiles;
struct Settings;

// The system log: the list `ListBox2` (at most 100 lines, newest first) and, with SYSLOG.SAVE,
// today's file "syslog" + yyMMdd + ".log" in the log folder, appended one line at a time.
// With SYSLOG.MODE off nothing is listed or written.
class SystemLog final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemLog)

public:
    static constexpr int MaxLines = 100;

    SystemLog(const Settings &settings, const Clock &clock, LogFiles &files, QObject *parent = nullptr);

    // Lists (and, with SYSLOG.SAVE, appends) "(" + ZeroPad(code, 4) + ") yyyy/MM/dd hh:mm:ss text".
    void SysLoging(int code, const QString &text);
    // A state change's line, with the kind of its announcement for those who rank lines.
    void SysLoging(int code, const QString &text, AnnouncementKind kind);
    // Fills the list with the last lines of today's file, newest first, at most 100, read back
    // from its end. Why not, when something other than a regular file is in its place, else an
    // empty text.
    QString loadToday();

    QStringListModel &model() { return m_model; }
    QStringList lines() const { return m_model.stringList(); }
    // Full path of today's file.
    QString todayFilePath() const;

    // The line as listed and written, for a given time.
    static QString formatLine(int code, const QString &text, const QDateTime &when);

signals:
    void lineAdded(const QString &line);
    // The same line as its parts: the code, the text after the time and, for a state change,
    // its announcement's kind.
    void entryAdded(int code, const QString &text, std::optional<AnnouncementKind> kind);

private:
    void log(int code, const QString &text, std::optional<AnnouncementKind> kind);

    const Settings &m_settings;
    const Clock &m_clock;
    LogFiles &m_files;
    QStringListModel m_model;
};
