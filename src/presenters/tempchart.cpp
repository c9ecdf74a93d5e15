/*
 * Turns the CSV lines of a temperature history into chart points and text lines. Both chartSeries
 * and readingList read the history from its last slot to its first, so slot Slots-1 comes first
 * and, on the chart, sits at x 0. Field 1 is taken as the date, field 2 as the time and field 3 as
 * the temperature. In both functions, missing or empty slots are skipped.
 */
#include "presenters/tempchart.h"

#include "data/texthelpers.h"

#include <optional>

namespace tempchart {

namespace {

const QString Degrees = QStringLiteral("℃");

std::optional<float> number(const QString &text) {
    bool ok = false;
    const float value = text.toFloat(&ok);
    return ok ? std::optional<float>(value) : std::nullopt;
}

} // namespace

ChartSeries chartSeries(const QStringList &history, const Limits &limits) {
    ChartSeries series;
    for (int i = 0; i < Slots; ++i) {
        // value() gives an empty string past the end of the list, so a short history just skips
        // those slots, and the x positions keep the gaps.
        const QString entry = history.value(Slots - 1 - i);
        if (entry.isEmpty())
            continue;
        const QString t = CsvField(entry, 3);
        if (t.isEmpty())
            continue;
        const auto y = number(t);
        const auto lowerCaution = number(limits.lowerCaution);
        const auto upperCaution = number(limits.upperCaution);
        const auto lowerAlarm = number(limits.lowerAlarm);
        const auto upperAlarm = number(limits.upperAlarm);
        // A point is dropped when its temperature or any of the four limits is not a number, so
        // all five series stay the same length and share their x values.
        if (!y || !lowerCaution || !upperCaution || !lowerAlarm || !upperAlarm)
            continue;
        // The label is eight characters of field 1 starting at its third character, then field 2,
        // then the temperature with ℃ in parentheses, each separated by a carriage return.
        const QString label = CsvField(entry, 1).mid(2, 8) + QLatin1Char('\r') + CsvField(entry, 2) + QLatin1Char('\r') +
                              QLatin1Char('(') + t + Degrees + QLatin1Char(')');
        series.temperature.append({QPointF(i, *y), label});
        series.lowerCaution.append(QPointF(i, *lowerCaution));
        series.upperCaution.append(QPointF(i, *upperCaution));
        series.lowerAlarm.append(QPointF(i, *lowerAlarm));
        series.upperAlarm.append(QPointF(i, *upperAlarm));
    }
    return series;
}

QString paddedTemperature(const QString &temperature) {
    // The temperature is right-aligned to a width of five, so "23.5" becomes " 23.5"; longer text
    // is kept whole, not cut.
    return temperature.rightJustified(5, QLatin1Char(' '));
}

QString latestLine(const QString &date, const QString &time, const QString &temperature) {
    return date + QLatin1Char(' ') + time + QLatin1Char(' ') + paddedTemperature(temperature) + Degrees +
           QLatin1Char(' ');
}

QStringList readingList(const QStringList &history) {
    QStringList lines;
    for (int i = 0; i < Slots; ++i) {
        const QString entry = history.value(Slots - 1 - i);
        if (entry.isEmpty())
            continue;
        // Unlike chartSeries, this keeps an entry even when it has no temperature; an empty field
        // is padded to five spaces.
        lines << CsvField(entry, 1) + QLatin1Char(' ') + CsvField(entry, 2) + QLatin1Char(' ') +
                     paddedTemperature(CsvField(entry, 3)) + Degrees;
    }
    return lines;
}

} // namespace tempchart
