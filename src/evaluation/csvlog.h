#pragma once

#include <QDate>
#include <QString>

class Clock;
class DeviceTables;
struct Settings;

// The per-outlet CSV log: at every reception from a registered device one line per logged
// outlet, appended to "d" + ID + outlet + yyMMdd + ".csv" in the log folder.
class CsvLog final {
    Q_DISABLE_COPY_MOVE(CsvLog)

public:
    CsvLog(const DeviceTables &tables, const Settings &settings, const Clock &clock);

    // The 14 comma-separated fields of outlet o of device row row.
    QString line(int row, int o) const;
    // Appends the line of outlet o to fileName in the log folder.
    void logdatasave(const QString &fileName, int row, int o) const;
    // Today's file name of outlet o of device row row.
    QString todayFileName(int row, int o) const;

    // Appends line + CR LF (Shift-JIS) to the file at path, creating it; errors are ignored.
    static void LogSave(const QString &path, const QString &line);

private:
    const DeviceTables &m_tables;
    const Settings &m_settings;
    const Clock &m_clock;
};
