#pragma once

#include <QDate>
#include <QString>

class Clock;
class DeviceTables;
class LogFiles;
struct Settings;

// The per-outlet CSV log: at every reception from a registered device one line per logged
// outlet, appended to "d" + ID + outlet + yyMMdd + ".csv" in the log folder.
class CsvLog final {
    Q_DISABLE_COPY_MOVE(CsvLog)

public:
    CsvLog(const DeviceTables &tables, const Settings &settings, const Clock &clock, LogFiles &files);

    // The 14 comma-separated fields of outlet o of device row row.
    QString line(int row, int o) const;
    // Appends the line of outlet o to fileName in the log folder.
    void logdatasave(const QString &fileName, int row, int o);
    // Today's file name of outlet o of device row row.
    QString todayFileName(int row, int o) const;

private:
    const DeviceTables &m_tables;
    const Settings &m_settings;
    const Clock &m_clock;
    LogFiles &m_files;
};
