#pragma once

#include <QDate>
#include <QString>

// Where the system log and the CSV logs go: the log folder LOG.DIR joined with the file name by
// "/", without doubling a separator the folder already ends with; an empty folder means the
// current directory.
QString logFilePath(const QString &logDir, const QString &fileName);

// "syslog" + yyMMdd + ".log"
QString sysLogFileName(const QDate &date);

// "d" + ZeroPad(row, 3) + ZeroPad(outlet, 2) + yyMMdd + ".csv"
QString csvLogFileName(int row, int outlet, const QDate &date);
