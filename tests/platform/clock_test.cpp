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

// The wall time shows the local date and time of the machine's zone, whatever the zone.
TEST(SystemClock, NowShowsTheLocalDateAndTimeOfTheZone) {
    const QByteArray savedZone = qgetenv("TZ");
    for (const char *zone : {"UTC", "Asia/Tokyo", "America/New_York", "Australia/Adelaide"}) {
        qputenv("TZ", zone);
        tzset();
        const SystemClock clock;
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime now = clock.now();
        const QDateTime after = QDateTime::currentDateTime();
        EXPECT_GE(now, before) << zone;
        EXPECT_LE(now, after) << zone;
        EXPECT_EQ(now.offsetFromUtc(), before.offsetFromUtc()) << zone;
        EXPECT_GE(now.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss.zzz")),
                  before.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss.zzz")))
            << zone;
        EXPECT_LE(now.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss.zzz")),
                  after.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss.zzz")))
            << zone;
    }
    if (savedZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedZone);
    tzset();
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
