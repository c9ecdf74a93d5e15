/*
 * Turns a date and a wall time into a moment in a given zone, moving forward past minutes the zone
 * skips. Converts the weekly day bitmask to and from a seven-character field and to day letters.
 * Reads minute-precision "yyyy/MM/dd hh:mm" text by parsing the date and time separately and then
 * placing them in the zone.
 */
#include "station/zonedtime.h"

namespace zonedtime {

const QString DateTimeFormat = QStringLiteral("yyyy/MM/dd hh:mm");
const QString TimeFormat = QStringLiteral("hh:mm");

namespace {

const QString DayNames = QStringLiteral("月火水木金土日");

} // namespace

QDateTime inZone(const QDate &date, const QTime &time, const QTimeZone &zone) {
    QDateTime zoned(date, time, zone);
    constexpr int MinutesInDay = 24 * 60;
    QDateTime wall(date, time, QTimeZone::utc());
    // UTC has no gaps, so the wall time steps one minute at a time there and is retried in the
    // zone. For example, a skipped 02:30 is tried as 02:31, 02:32 and so on up to the first valid
    // minute. After 1440 tries the result is returned even if it is still invalid.
    for (int minute = 0; !zoned.isValid() && minute < MinutesInDay; ++minute) {
        wall = wall.addSecs(60);
        zoned = QDateTime(wall.date(), wall.time(), zone);
    }
    return zoned;
}

bool hasDay(quint8 days, const QDate &date) {
    // dayOfWeek runs from 1 (Monday) to 7, so Wednesday, which is 3, tests bit 2 (0x04).
    return days & (1u << (date.dayOfWeek() - 1));
}

QString daysField(quint8 days) {
    QString field;
    for (int day = 0; day < DaysInWeek; ++day)
        field += days & (1u << day) ? QLatin1Char('1') : QLatin1Char('0');
    return field;
}

std::optional<quint8> daysOfField(const QString &field) {
    if (field.size() != DaysInWeek)
        return std::nullopt;
    quint8 days = 0;
    for (int day = 0; day < DaysInWeek; ++day) {
        if (field[day] == QLatin1Char('1'))
            days |= quint8(1u << day);
        else if (field[day] != QLatin1Char('0'))
            return std::nullopt;
    }
    return days;
}

QString dayLetters(quint8 days) {
    QString letters;
    for (int day = 0; day < DaysInWeek; ++day) {
        if (days & (1u << day))
            letters += DayNames[day];
    }
    return letters;
}

QTime toMinute(const QTime &time) {
    // Seconds and milliseconds are dropped; an invalid time comes back unchanged.
    return time.isValid() ? QTime(time.hour(), time.minute()) : time;
}

QDateTime readMinute(const QString &text, const QTimeZone &zone) {
    // The length (16) and the space at index 10 are checked first, so the two halves can be cut at
    // fixed places.
    if (text.size() != 16 || text[10] != QLatin1Char(' '))
        return {};
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy/MM/dd"));
    const QTime time = QTime::fromString(text.mid(11), TimeFormat);
    if (!date.isValid() || !time.isValid())
        return {};
    return inZone(date, time, zone);
}

} // namespace zonedtime
