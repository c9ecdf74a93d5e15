/*
 * Builds one comma-separated log line per outlet from the device row's stored record fields and
 * the state digits computed for it, and appends it to a dated per-outlet file in the log folder.
 * line reads each field at DeviceTables::StatusBase plus the record field index, asks statecode
 * for the outlet's state code with the configured time-out minutes and the clock's seconds since
 * boot, and joins fourteen values. logdatasave hands that line, with a path built by logFilePath,
 * to LogFiles. todayFileName names the file by the clock's current date.
 */
#include "evaluation/csvlog.h"

#include "data/devicetables.h"
#include "data/settings.h"
#include "data/texthelpers.h"
#include "evaluation/logfiles.h"
#include "evaluation/logpaths.h"
#include "evaluation/statecode.h"
#include "platform/clock.h"

CsvLog::CsvLog(const DeviceTables &tables, const Settings &settings, const Clock &clock, LogFiles &files)
    : m_tables(tables), m_settings(settings), m_clock(clock), m_files(files) {}

QString CsvLog::line(int row, int o) const {
    const CellTable &grid = m_tables.StringGrid1;
    const auto field = [&](int recordField) -> const QString & {
        return grid.cell(DeviceTables::StatusBase + recordField, row);
    };
    // Some fields hold one entry per outlet; this picks outlet o's entry from the word list and
    // reads it as hexadecimal.
    const auto hexEntry = [&](int recordField) { return HexToInt(wordListEntry(field(recordField), o)); };

    // The full state code is used, time-out override included, so a silent device logs its
    // time-out digit rather than its last received state; only the code's first character is
    // written.
    const QString code =
        statecode::OutletStateCode(grid, row, o, m_settings.timeoutMinutes, m_clock.secondsSinceBoot());
    // The order of this list is the column order of the line. Values that do not read as decimals
    // fall back to the default given to decimalOr.
    const QStringList fields{
        field(RecordField::RxDate),
        field(RecordField::RxTime),
        QString::number(row),
        QString::number(o),
        QString::number(decimalOr(code.left(1), 99)),
        QString::number(decimalOr(wordListEntry(field(RecordField::OutletWord2), o), 9)),
        QString::number(statecode::pingStateDigit(grid, row, o, false)),
        QString::number(statecode::temperatureStateDigit(grid, row, o)),
        QString::number(hexEntry(RecordField::OutletPower)),
        QString::number(hexEntry(RecordField::OutletWord3) / 10),
        QString::number(hexEntry(RecordField::PingJudge)),
        QString::number(hexEntry(RecordField::PingExecCount)),
        field(RecordField::Temperature),
        QString::number(HexToInt(field(RecordField::ActionStatus))),
    };
    return fields.join(QLatin1Char(','));
}

void CsvLog::logdatasave(const QString &fileName, int row, int o) {
    // A lost line is reported once by the log files and otherwise accepted.
    m_files.append(logFilePath(m_settings.logDir, fileName), line(row, o));
}

// The name follows the clock's date at the moment of asking, so a line written just after midnight
// starts a new file.
QString CsvLog::todayFileName(int row, int o) const { return csvLogFileName(row, o, m_clock.now().date()); }
