// Stretches of state, gaps, alarms and time-outs built from an outlet's lines, against hand
// computations.

#include "history/outlettimeline.h"
#include "history/uptimefigures.h"

#include <gtest/gtest.h>

namespace {

// Checks buildOutletTimeline and UptimeFigures against hand-worked figures. A table of cases feeds
// one parameterised test, which builds a timeline from each case's lines and compares its gap
// limit and its five lists: power spells, ping spells, alarms, time-outs and gaps. Three further
// tests fold timelines into UptimeFigures and check its sums, shares and longest spans, for one
// outlet and for outlets added together. sampleAt makes one line, with ping defaulting to 0 and
// temperatureState to 9. The last test shows that a value of 9 for power and ping counts as no
// known state.
HistorySample sampleAt(qint64 t, int power, int ping = 0, int temperatureState = 9) {
    HistorySample s;
    s.time = t;
    s.power = power;
    s.ping = ping;
    s.temperatureState = temperatureState;
    return s;
}

// One table row: the input lines, the period from..to, the time-out in minutes, and then every
// output the test expects, in the order the test compares them.
struct TimelineCase {
    const char *name;
    QList<HistorySample> samples;
    qint64 from;
    qint64 to;
    int timeoutMinutes;
    // Expected gapLimitSeconds. In the table, a 10-minute time-out gives 600, no time-out gives
    // 300, and a 1-minute time-out with 300 s spacing gives 900, three times the spacing.
    qint64 gapLimit;
    QList<StateSpell> power;
    QList<StateSpell> ping;
    QList<TimeSpan> alarms;
    QList<TimeSpan> timeOuts;
    QList<TimeSpan> gaps;
};

class OutletTimelineCases : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(OutletTimelineCases, SpellsGapsAlarmsAndTimeOuts) {
    const TimelineCase &c = GetParam();
    // Built once per case, so all six checks below look at the same timeline.
    const OutletTimeline t = buildOutletTimeline(c.samples, c.from, c.to, c.timeoutMinutes);
    EXPECT_EQ(t.gapLimitSeconds, c.gapLimit);
    EXPECT_EQ(t.power, c.power);
    EXPECT_EQ(t.ping, c.ping);
    EXPECT_EQ(t.alarms, c.alarms);
    EXPECT_EQ(t.timeOuts, c.timeOuts);
    EXPECT_EQ(t.gaps, c.gaps);
}

// Lines every 60 s unless stated; time-out 10 minutes, so the gap limit is 600 s.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutletTimelineCases,
    ::testing::Values(
        TimelineCase{"SteadyStatesJoinAndHoldUntilTheNextLine",
                     {sampleAt(0, 1), sampleAt(60, 1), sampleAt(120, 0), sampleAt(180, 0), sampleAt(240, 1)},
                     0, 240, 10, 600,
                     {{0, 120, 1}, {120, 240, 0}},
                     {{0, 240, 0}},
                     {}, {}, {}},
        TimelineCase{"SilenceOverTheLimitIsAGapNeverTheLastStateStretched",
                     {sampleAt(0, 1), sampleAt(60, 1), sampleAt(1260, 1), sampleAt(1320, 0)},
                     0, 1320, 10, 600,
                     {{0, 60, 1}, {1260, 1320, 1}},
                     {{0, 60, 0}, {1260, 1320, 0}},
                     {},
                     {{660, 1260}},
                     {{60, 1260}}},
        TimelineCase{"SilenceJustAtTheLimitIsNoGap",
                     {sampleAt(0, 1), sampleAt(60, 1), sampleAt(120, 1), sampleAt(720, 0), sampleAt(780, 0)},
                     0, 780, 10, 600,
                     {{0, 720, 1}, {720, 780, 0}},
                     {{0, 780, 0}},
                     {}, {}, {}},
        TimelineCase{"AlarmFromPingAbnormalOrTemperatureAlarm",
                     {sampleAt(0, 1, 0, 0), sampleAt(60, 1, 2, 0), sampleAt(120, 1, 2, 2), sampleAt(180, 1, 0, 2),
                      sampleAt(240, 1, 0, 0), sampleAt(300, 1, 1, 0), sampleAt(360, 1, 0, 0)},
                     0, 360, 10, 600,
                     {{0, 360, 1}},
                     {{0, 60, 0}, {60, 180, 2}, {180, 300, 0}, {300, 360, 1}},
                     {{60, 240}}, {}, {}},
        TimelineCase{"EndsOfThePeriodWithoutLinesAreGapsNotTimeOuts",
                     {sampleAt(1000, 1), sampleAt(1060, 1)},
                     0, 5000, 10, 600,
                     {{1000, 1060, 1}},
                     {{1000, 1060, 0}},
                     {}, {},
                     {{0, 1000}, {1060, 5000}}},
        TimelineCase{"WithoutTimeOutTheGapLimitIsFiveMinutesAndNoTimeOutIsCounted",
                     {sampleAt(0, 1), sampleAt(10, 1), sampleAt(20, 1), sampleAt(400, 1), sampleAt(410, 1)},
                     0, 410, 0, 300,
                     {{0, 20, 1}, {400, 410, 1}},
                     {{0, 20, 0}, {400, 410, 0}},
                     {}, {},
                     {{20, 400}}},
        TimelineCase{"ThreeTimesTheUsualSpacingWinsOverTheTimeOut",
                     {sampleAt(0, 1), sampleAt(300, 1), sampleAt(600, 0), sampleAt(900, 0), sampleAt(1700, 0),
                      sampleAt(2700, 1)},
                     0, 2700, 1, 900,
                     {{0, 600, 1}, {600, 1700, 0}},
                     {{0, 1700, 0}},
                     {},
                     {{60, 300}, {360, 600}, {660, 900}, {960, 1700}, {1760, 2700}},
                     {{1700, 2700}}},
        TimelineCase{"NoLinesAtAllIsOneGap", {}, 100, 900, 10, 600, {}, {}, {}, {}, {{100, 900}}}),
    [](const ::testing::TestParamInfo<TimelineCase> &info) { return std::string(info.param.name); });

// Data covers 0-900 and 2000-2400, which is 1300 s; the 1100 s gap is left out. Ping is known for
// 1000 s, because 2000-2300 has ping 9.
TEST(UptimeFigures, SharesCountsAndLongestOverAHandComputedOutlet) {
    // 0-600 on and PING normal, 600-900 off and abnormal (alarm), gap 900-2000 with a time-out from
    // 1500, 2000-2300 on with no PING action, 2300-2400 on and abnormal.
    const QList<HistorySample> samples{sampleAt(0, 1, 0),    sampleAt(300, 1, 0),  sampleAt(600, 0, 2),
                                       sampleAt(900, 0, 2),  sampleAt(2000, 1, 9), sampleAt(2300, 1, 2),
                                       sampleAt(2400, 1, 0)};
    // A 10-minute time-out makes the limit 600 s. The silence from 900 to 2000 is therefore a gap,
    // and its time-out starts at 900 + 600 = 1500.
    const UptimeFigures f = UptimeFigures::of(buildOutletTimeline(samples, 0, 2400, 10));
    EXPECT_EQ(f.dataSeconds, 600 + 300 + 300 + 100);
    EXPECT_EQ(f.powerKnownSeconds, 1300);
    EXPECT_EQ(f.poweredOnSeconds, 600 + 300 + 100);
    EXPECT_EQ(f.pingKnownSeconds, 600 + 300 + 100);
    EXPECT_EQ(f.pingNormalSeconds, 600);
    EXPECT_DOUBLE_EQ(f.poweredOnShare().value(), 1000.0 / 1300.0);
    // Normal ping time over known ping time: 600 / (600 + 300 + 100) = 0.6.
    EXPECT_DOUBLE_EQ(f.pingNormalShare().value(), 0.6);
    // Two separate alarm spans, 600-900 and 2300-2400, so the count is 2 and the longest is 300.
    EXPECT_EQ(f.alarmCount, 2);
    EXPECT_EQ(f.alarmSeconds, 300 + 100);
    EXPECT_EQ(f.longestAlarmSeconds, 300);
    EXPECT_EQ(f.timeOutCount, 1);
    EXPECT_EQ(f.timeOutSeconds, 2000 - 1500);
    EXPECT_EQ(f.longestTimeOutSeconds, 500);
}

// Outlet a: 0-600 on, with an alarm at 0-400. Outlet b: data at 0-200 and 1500-1600, an alarm at
// 100-200, and a gap from 200 to 1500 whose time-out starts at 200 + 600 = 800.
TEST(UptimeFigures, OutletsAddUpToADeviceAndLongestIsTheLongestOfAny) {
    const UptimeFigures a = UptimeFigures::of(
        buildOutletTimeline({sampleAt(0, 1, 2), sampleAt(400, 1, 0), sampleAt(600, 0, 0)}, 0, 600, 10));
    const UptimeFigures b = UptimeFigures::of(buildOutletTimeline(
        {sampleAt(0, 0, 0), sampleAt(100, 0, 2), sampleAt(200, 0, 0), sampleAt(1500, 1, 0), sampleAt(1600, 1, 0)}, 0,
        1600, 10));
    // Counts and seconds add up across outlets. The longest values take the larger side instead:
    // 400 beats 100 for alarms, and b's 700 s time-out is the only one.
    UptimeFigures device = a;
    device += b;
    EXPECT_EQ(device.dataSeconds, 600 + 300);
    EXPECT_EQ(device.poweredOnSeconds, 600 + 100);
    EXPECT_DOUBLE_EQ(device.poweredOnShare().value(), 700.0 / 900.0);
    EXPECT_EQ(device.alarmCount, 2);
    EXPECT_EQ(device.alarmSeconds, 400 + 100);
    EXPECT_EQ(device.longestAlarmSeconds, 400);
    EXPECT_EQ(device.timeOutCount, 1);
    EXPECT_EQ(device.longestTimeOutSeconds, 1500 - 800);
}

// 120 s of data with no known power or ping: both shares are empty optionals rather than a
// division by zero.
TEST(UptimeFigures, NoKnownStateGivesNoShare) {
    const UptimeFigures f = UptimeFigures::of(
        buildOutletTimeline({sampleAt(0, 9, 9), sampleAt(60, 9, 9), sampleAt(120, 9, 9)}, 0, 120, 10));
    EXPECT_EQ(f.dataSeconds, 120);
    EXPECT_FALSE(f.poweredOnShare().has_value());
    EXPECT_FALSE(f.pingNormalShare().has_value());
}

} // namespace
