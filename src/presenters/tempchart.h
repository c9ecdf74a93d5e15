#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

// What the temperature chart "温度センサー" draws from the temperature history (newest first,
// each entry empty or "date,time,temperature") and the device's present limits. No widgets.
namespace tempchart {

inline constexpr int Slots = 100;

struct TemperaturePoint {
    QPointF point; // x the slot 0..99 (newest at 99), y the temperature
    QString label; // "yy/mm/dd", carriage return, time, carriage return, "(t℃)"

    bool operator==(const TemperaturePoint &) const = default;
};

// The present limits of the device, as its record holds them.
struct Limits {
    QString lowerCaution;
    QString upperCaution;
    QString lowerAlarm;
    QString upperAlarm;
};

// The five series: `Series1` temperature, `Series2` to `Series5` the lower and upper caution and
// the lower and upper alarm limit over the same slots.
struct ChartSeries {
    QList<TemperaturePoint> temperature;
    QList<QPointF> lowerCaution;
    QList<QPointF> upperCaution;
    QList<QPointF> lowerAlarm;
    QList<QPointF> upperAlarm;
};

// The points of every slot whose reading and limits are all numbers; other slots stay empty.
ChartSeries chartSeries(const QStringList &history, const Limits &limits);

// The temperature text with blanks in front up to 5 characters.
QString paddedTemperature(const QString &temperature);

// The top line `Label1` (and the line the reading list gets): date, time, padded temperature, "℃ ".
QString latestLine(const QString &date, const QString &time, const QString &temperature);

// The reading list as the show button rebuilds it, oldest first.
QStringList readingList(const QStringList &history);

} // namespace tempchart
