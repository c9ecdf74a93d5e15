/*
 * Exercises the pure temperature-chart helpers, with no presenter or station involved. chartSeries
 * turns a newest-first history of tempchart::Slots lines into points. Each point's x is its slot,
 * so the oldest of three readings lands three slots from the end. The four limit lines repeat once
 * per drawn slot. latestLine, paddedTemperature and readingList format the texts shown beside the
 * chart.
 */
#include "presenters/tempchart.h"

#include <gtest/gtest.h>

namespace {

// The field order, as the tests read it, is lower caution, upper caution, lower alarm, upper
// alarm.
const tempchart::Limits limits{"10", "35", "5", "40"};

// A history, newest first, with the given readings (oldest first, as they arrived).
QStringList historyOf(const QStringList &temperatures) {
    // Slots past the readings stay empty strings. Reading i goes to index size-1-i, so with three
    // readings "22.5" sits at index 0 with seconds field 02.
    QStringList history(tempchart::Slots);
    for (int i = 0; i < temperatures.size(); ++i)
        history[temperatures.size() - 1 - i] = QStringLiteral("2025/01/15,10:20:%1,").arg(i, 2, 10, QLatin1Char('0')) +
                                              temperatures[i];
    return history;
}

TEST(TempChart, ThreeReadingsTakeTheLastThreeSlots) {
    const tempchart::ChartSeries series = tempchart::chartSeries(historyOf({"20.0", "21.0", "22.5"}), limits);
    ASSERT_EQ(series.temperature.size(), 3);
    EXPECT_EQ(series.temperature[0].point, QPointF(97, 20.0));
    EXPECT_EQ(series.temperature[1].point, QPointF(98, 21.0));
    EXPECT_EQ(series.temperature[2].point, QPointF(99, 22.5));
    EXPECT_EQ(series.temperature[2].label, "25/01/15\r10:20:02\r(22.5℃)");
    const QList<QPointF> upperAlarm{{97, 40}, {98, 40}, {99, 40}};
    EXPECT_EQ(series.upperAlarm, upperAlarm);
    EXPECT_EQ(series.lowerCaution.first(), QPointF(97, 10));
    EXPECT_EQ(series.upperCaution.first(), QPointF(97, 35));
    EXPECT_EQ(series.lowerAlarm.size(), 3);
}

TEST(TempChart, SlotsWithoutANumberStayEmpty) {
    // "" and "abc" leave slots 97 and 98 undrawn. Only 96 (20.0) and 99 (-3.5) become points.
    QStringList history = historyOf({"20.0", "", "abc", "-3.5"});
    const tempchart::ChartSeries series = tempchart::chartSeries(history, limits);
    ASSERT_EQ(series.temperature.size(), 2);
    EXPECT_EQ(series.temperature[0].point, QPointF(96, 20.0));
    EXPECT_EQ(series.temperature[1].point, QPointF(99, -3.5));

    // One unreadable limit empties the whole series, both the readings and the limit lines.
    const tempchart::Limits broken{"10", "x", "5", "40"};
    EXPECT_TRUE(tempchart::chartSeries(history, broken).temperature.isEmpty());
    EXPECT_TRUE(tempchart::chartSeries(history, broken).lowerAlarm.isEmpty());
}

TEST(TempChart, TopLineAndReadingList) {
    // The temperature is padded to width five before ℃, so "5.5" gets two leading spaces. Longer
    // values are not cut, as "123.45" shows.
    EXPECT_EQ(tempchart::latestLine("2025/01/15", "10:20:30", "5.5"), "2025/01/15 10:20:30   5.5℃ ");
    EXPECT_EQ(tempchart::latestLine("2025/01/15", "10:20:30", "-12.5"), "2025/01/15 10:20:30 -12.5℃ ");
    EXPECT_EQ(tempchart::paddedTemperature("123.45"), "123.45");
    const QStringList lines = tempchart::readingList(historyOf({"20.0", ""}));
    const QStringList expected{"2025/01/15 10:20:00  20.0℃", "2025/01/15 10:20:01      ℃"};
    EXPECT_EQ(lines, expected);
}

} // namespace
