#include "platform/clock.h"

#include <gtest/gtest.h>

#include <ctime>

TEST(SystemClock, SecondsSinceBootAreWholeSecondsOfTheUptime) {
    timespec before{};
    timespec after{};
    ASSERT_EQ(clock_gettime(CLOCK_BOOTTIME, &before), 0);
    const qint64 seconds = SystemClock().secondsSinceBoot();
    ASSERT_EQ(clock_gettime(CLOCK_BOOTTIME, &after), 0);
    EXPECT_GE(seconds, before.tv_sec);
    EXPECT_LE(seconds, after.tv_sec);
}

TEST(SystemClock, NowIsLocalWallTime) {
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = SystemClock().now();
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_EQ(now.timeSpec(), Qt::LocalTime);
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

TEST(ManualClock, StandsStillUntilMoved) {
    const QDateTime start(QDate(2024, 3, 31), QTime(23, 59, 30));
    ManualClock clock(500, start);
    EXPECT_EQ(clock.secondsSinceBoot(), 500);
    EXPECT_EQ(clock.now(), start);

    clock.advanceSeconds(45);
    EXPECT_EQ(clock.secondsSinceBoot(), 545);
    EXPECT_EQ(clock.now(), QDateTime(QDate(2024, 4, 1), QTime(0, 0, 15)));

    clock.setSecondsSinceBoot(10);
    clock.setNow(start);
    EXPECT_EQ(clock.secondsSinceBoot(), 10);
    EXPECT_EQ(clock.now(), start);
}

TEST(ManualClock, ServesThroughTheClockInterface) {
    ManualClock manual(7200);
    const Clock &clock = manual;
    manual.advanceSeconds(3600);
    EXPECT_EQ(clock.secondsSinceBoot(), 10800);
}
