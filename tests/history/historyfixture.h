#pragma once

// Writes real CSV log days into a temporary folder, the way the station appends them: Shift-JIS,
// one line per reception, CR LF.

#include "data/compressedfile.h"
#include "evaluation/logpaths.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

struct FixtureLine {
    QTime time;
    int power = 1;
    int ping = 0;
    int temperatureState = 9;
    QByteArray temperature;
};

inline QByteArray csvLine(int row, int outlet, const QDate &day, const FixtureLine &l) {
    return day.toString(QStringLiteral("yyyy/MM/dd")).toLatin1() + ',' +
           l.time.toString(QStringLiteral("HH:mm:ss")).toLatin1() + ',' + QByteArray::number(row) + ',' +
           QByteArray::number(outlet) + ",1,0," + QByteArray::number(l.ping) + ',' +
           QByteArray::number(l.temperatureState) + ',' + QByteArray::number(l.power) + ",0,0,3," + l.temperature +
           ",0";
}

class HistoryFolder {
public:
    QString path() const { return m_dir.path(); }

    QString dayPath(int row, int outlet, const QDate &day) const {
        return logFilePath(m_dir.path(), csvLogFileName(row, outlet, day));
    }

    // Appends whole lines (each with CR LF), and `tail` as it is.
    bool append(int row, int outlet, const QDate &day, const QList<QByteArray> &lines, const QByteArray &tail = {}) {
        QFile file(dayPath(row, outlet, day));
        if (!file.open(QIODevice::Append))
            return false;
        QByteArray bytes;
        for (const QByteArray &line : lines)
            bytes += line + "\r\n";
        bytes += tail;
        return file.write(bytes) == bytes.size();
    }

    bool compress(int row, int outlet, const QDate &day) {
        return compressedfile::compressAside(dayPath(row, outlet, day));
    }

private:
    QTemporaryDir m_dir;
};

inline QDateTime at(const QDate &day, int h, int m = 0, int s = 0) { return QDateTime(day, QTime(h, m, s)); }
