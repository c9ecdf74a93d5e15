/*
 * Builds the file paths of the logs: a folder joined with a file name, the system log's name from
 * its date, and each CSV log's name from row, outlet and date.
 */
#include "evaluation/logpaths.h"

#include "data/texthelpers.h"

QString logFilePath(const QString &logDir, const QString &fileName) {
    if (logDir.isEmpty())
        return fileName;
    if (logDir.endsWith(QLatin1Char('/')))
        return logDir + fileName;
    return logDir + QLatin1Char('/') + fileName;
}

QString sysLogFileName(const QDate &date) {
    // The zero-padded yyMMdd makes these names sort by date within one century.
    return QStringLiteral("syslog") + date.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".log");
}

QString csvLogFileName(int row, int outlet, const QDate &date) {
    return QLatin1Char('d') + ZeroPad(row, 3) + ZeroPad(outlet, 2) + date.toString(QStringLiteral("yyMMdd")) +
           QStringLiteral(".csv");
}
