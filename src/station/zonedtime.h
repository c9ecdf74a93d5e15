#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QTimeZone>

#include <optional>

// Local wall times in a schedule's time zone and the weekly day sets the schedules' file lines and
// log lines share. Days are a bitmask: bit 0 Monday ... bit 6 Sunday.
namespace zonedtime {

constexpr int DaysInWeek = 7;
constexpr quint8 AllDays = 0x7F;
extern const QString DateTimeFormat; // "yyyy/MM/dd hh:mm"
extern const QString TimeFormat;     // "hh:mm"

// The wall time in the zone. A time the zone skips (the hour a daylight-saving change jumps over)
// becomes the first moment after the jump; in the hour it repeats, Qt takes one of the two.
QDateTime inZone(const QDate &date, const QTime &time, const QTimeZone &zone);
// Is the day (of its own calendar) one of the days?
bool hasDay(quint8 days, const QDate &date);
// Seven "0"/"1" characters, Monday first, and back (nullopt when it is not that).
QString daysField(quint8 days);
std::optional<quint8> daysOfField(const QString &field);
// "月水" for Monday and Wednesday.
QString dayLetters(quint8 days);
// Minutes are what the files and the editors keep; seconds would not survive a restart.
QTime toMinute(const QTime &time);
// "yyyy/MM/dd hh:mm" in the zone; invalid when it is not that. Date and time are read apart so a
// time the system's own zone skips is still read as the schedule's zone has it.
QDateTime readMinute(const QString &text, const QTimeZone &zone);

} // namespace zonedtime
