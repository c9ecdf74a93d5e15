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

// Sets TZ for the length of a test and puts the machine's own setting back afterwards.
class ZoneSetting final {
public:
    ZoneSetting() : m_saved(qgetenv("TZ")) {}
    ~ZoneSetting() {
        if (m_saved.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_saved);
        tzset();
    }
    Q_DISABLE_COPY_MOVE(ZoneSetting)

    void set(const char *zone) {
        qputenv("TZ", zone);
        tzset();
    }

private:
    QByteArray m_saved;
};

struct ZoneChangeCase {
    const char *name;
    const char *zoneBefore;
    const char *zoneAfter;
    const char *utcBefore; // ISO 8601 in UTC
    const char *utcAfter;
    const char *localBefore; // yyyy/MM/dd hh:mm:ss
    const char *localAfter;
    int offsetBefore; // seconds east of UTC
    int offsetAfter;
};

// A clock that runs for months meets summer time and zone changes: the same clock follows them
// once the minute it read its offset in has passed.
TEST(SystemClock, OneClockFollowsAChangeOfTheLocalOffset) {
    const ZoneChangeCase cases[] = {
        {"zone set from UTC to Tokyo", "UTC", "Asia/Tokyo", "2024-05-01T03:00:10Z", "2024-05-01T03:01:10Z",
         "2024/05/01 03:00:10", "2024/05/01 12:01:10", 0, 9 * 3600},
        {"summer time begins in New York", "America/New_York", "America/New_York", "2024-03-10T06:59:30Z",
         "2024-03-10T07:00:00Z", "2024/03/10 01:59:30", "2024/03/10 03:00:00", -5 * 3600, -4 * 3600},
        {"summer time ends in London", "Europe/London", "Europe/London", "2024-10-27T00:59:59Z",
         "2024-10-27T01:00:00Z", "2024/10/27 01:59:59", "2024/10/27 01:00:00", 3600, 0},
    };
    const QString shown = QStringLiteral("yyyy/MM/dd hh:mm:ss");
    for (const ZoneChangeCase &c : cases) {
        SCOPED_TRACE(c.name);
        ZoneSetting zone;
        qint64 utc = QDateTime::fromString(QString::fromLatin1(c.utcBefore), Qt::ISODate).toMSecsSinceEpoch();
        const SystemClock clock([&utc] { return utc; });

        zone.set(c.zoneBefore);
        const QDateTime before = clock.now();
        EXPECT_EQ(before.toString(shown), QString::fromLatin1(c.localBefore));
        EXPECT_EQ(before.offsetFromUtc(), c.offsetBefore);

        zone.set(c.zoneAfter);
        utc = QDateTime::fromString(QString::fromLatin1(c.utcAfter), Qt::ISODate).toMSecsSinceEpoch();
        const QDateTime after = clock.now();
        EXPECT_EQ(after.toString(shown), QString::fromLatin1(c.localAfter));
        EXPECT_EQ(after.offsetFromUtc(), c.offsetAfter);
        EXPECT_EQ(after.toMSecsSinceEpoch(), utc);
    }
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
