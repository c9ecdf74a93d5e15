/*
 * Keeps the system log's newest lines in a string list model and, when saving is on, hands each
 * line to LogFiles for the day file of the moment it was stamped. Each entry goes through log: it
 * takes one clock reading, lists the line at the top, trims the list, saves the line and then
 * emits both signals. loadToday refills the list from today's file, newest first.
 */
#include "evaluation/systemlog.h"

#include "data/linereader.h"
#include "data/regularfile.h"
#include "data/settings.h"
#include "data/sjiscodec.h"
#include "data/texthelpers.h"
#include "evaluation/logfiles.h"
#include "evaluation/logpaths.h"
#include "platform/clock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

SystemLog::SystemLog(const Settings &settings, const Clock &clock, LogFiles &files, QObject *parent)
    : QObject(parent), m_settings(settings), m_clock(clock), m_files(files) {}

QString SystemLog::formatLine(int code, const QString &text, const QDateTime &when) {
    return QLatin1Char('(') + ZeroPad(code, 4) + QStringLiteral(") ") +
           when.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")) + QLatin1Char(' ') + text;
}

QString SystemLog::todayFilePath() const {
    return logFilePath(m_settings.logDir, sysLogFileName(m_clock.now().date()));
}

void SystemLog::SysLoging(int code, const QString &text) {
    log(code, text, std::nullopt);
}

void SystemLog::SysLoging(int code, const QString &text, AnnouncementKind kind) {
    log(code, text, kind);
}

void SystemLog::log(int code, const QString &text, std::optional<AnnouncementKind> kind) {
    if (!m_settings.sysLogMode)
        return;
    const QDateTime when = m_clock.now();
    const QString line = formatLine(code, text, when);
    // Row 0 is the newest line. Rows pushed past MaxLines fall off the bottom, so after each entry
    // the list holds at most MaxLines rows.
    m_model.insertRows(0, 1);
    m_model.setData(m_model.index(0), line);
    const int excess = m_model.rowCount() - MaxLines;
    if (excess > 0)
        m_model.removeRows(MaxLines, excess);
    // The file name comes from the same clock reading as the line. A line stamped just before
    // midnight therefore lands in that day's file, even if today's path has moved on.
    if (m_settings.sysLogSave)
        m_files.append(logFilePath(m_settings.logDir, sysLogFileName(when.date())), line);
    emit lineAdded(line);
    emit entryAdded(code, text, kind);
}

QString SystemLog::loadToday() {
    m_model.setStringList({});
    const QString path = todayFilePath();
    QFile file;
    QString problem;
    if (!regularfile::openForReading(file, path, &problem)) {
        // A missing or closed folder is told once, by the log outage the first line meets; what
        // is no regular file is named at start-up as well.
        const QFileInfo info(path);
        if (!info.exists() || info.isFile())
            return {};
        return QStringLiteral("%1 を読み込めません (%2)。").arg(QDir::toNativeSeparators(path), problem);
    }
    const QList<QByteArray> fileLines = LineReader::lastLines(file, MaxLines);
    QStringList newestFirst;
    // Reversed because lastLines gives the lines in file order, oldest first.
    for (auto line = fileLines.crbegin(); line != fileLines.crend(); ++line)
        newestFirst.append(sjis::decode(*line));
    m_model.setStringList(newestFirst);
    return {};
}
