// Reading an outlet's CSV log days back from a real folder: missing, compressed and damaged days,
// the period's edges, cancelling, and the timeline and figures of what was read.

#include "history/outlethistoryreader.h"
#include "history/outlettimeline.h"
#include "history/uptimefigures.h"

#include "historyfixture.h"

#include <gtest/gtest.h>

namespace {

const QDate FirstDay(2026, 10, 1);
constexpr int Days = 40;
constexpr int LinesPerDay = 144; // one every 10 minutes
const QDate MissingDay = FirstDay.addDays(9);
const QDate CompressedDay = FirstDay.addDays(19);
const QDate InvalidTextDay = FirstDay.addDays(4);
// October 1 plus 39 days is 2026/11/09, the date that the crash-cut tail line carries.
const QDate LastDay = FirstDay.addDays(Days - 1);

// A line every 10 minutes: power off from 02:00 to 03:00, and on device 1 outlet 1 PING abnormal
// from 12:00 to 12:30, 21.5 degrees throughout.
QList<QByteArray> dayLines(int row, int outlet, const QDate &day) {
    QList<QByteArray> lines;
    for (int i = 0; i < LinesPerDay; ++i) {
        FixtureLine l;
        l.time = QTime(0, 0).addSecs(i * 600);
        // Hour 2 covers six lines, 02:00 to 02:50, with power 0; that is one hour off each day.
        l.power = (l.time.hour() == 2) ? 0 : 1;
        // The abnormal PING covers three lines, 12:00, 12:10 and 12:20, so half an hour each day.
        l.ping = (row == 1 && outlet == 1 && l.time >= QTime(12, 0) && l.time < QTime(12, 30)) ? 2 : 0;
        l.temperature = "21.5";
        lines.append(csvLine(row, outlet, day, l));
    }
    return lines;
}

// Two devices of two outlets over 40 days. Device 1 outlet 1 misses a day, has a compressed day,
// a line of invalid Shift-JIS and a last line a crash cut short; device 2 outlet 2 has a day whose
// compressed file is broken.
class HistorySite : public ::testing::Test {
protected:
    // This writes 2 devices × 2 outlets × 40 days, less the one missing day, which makes 159 day
    // files.
    void SetUp() override {
        for (int row = 1; row <= 2; ++row)
            for (int outlet = 1; outlet <= 2; ++outlet)
                for (QDate day = FirstDay; day <= LastDay; day = day.addDays(1)) {
                    if (row == 1 && outlet == 1 && day == MissingDay)
                        continue;
                    QList<QByteArray> lines = dayLines(row, outlet, day);
                    QByteArray tail;
                    if (row == 1 && outlet == 1 && day == InvalidTextDay)
                        lines.insert(50, csvLine(row, outlet, day, {QTime(8, 21), 1, 0, 9, "\xff\xfe"}));
                    if (row == 1 && outlet == 1 && day == LastDay)
                        tail = "2026/11/09,23:55:00,1,1,1,0,0";
                    ASSERT_TRUE(folder.append(row, outlet, day, lines, tail));
                }
        // The day is compressed after it is written, so the reader has to read it in compressed
        // form.
        ASSERT_TRUE(folder.compress(1, 1, CompressedDay));
        QFile broken(folder.dayPath(2, 2, CompressedDay) + QStringLiteral(".gz"));
        // The plain day is removed, so only the .gz file with bytes that do not decompress is left
        // for the reader.
        QFile::remove(folder.dayPath(2, 2, CompressedDay));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("\x1f\x8b\x08\x00garbage");
    }

    // Reads without a cancel flag or a progress callback.
    OutletHistory read(int row, int outlet, const QDateTime &from, const QDateTime &to) {
        return OutletHistoryReader(folder.path(), row, outlet, from, to).read();
    }

    // Counts the samples whose time falls on the given local date.
    static qsizetype samplesOn(const OutletHistory &h, const QDate &day) {
        return std::count_if(h.samples.cbegin(), h.samples.cend(), [&](const HistorySample &s) {
            return QDateTime::fromSecsSinceEpoch(s.time).date() == day;
        });
    }

    HistoryFolder folder;
};

TEST_F(HistorySite, ReadsEveryDayPlainOrCompressedAndCountsWhatItSkips) {
    const OutletHistory h = read(1, 1, at(FirstDay, 0), at(LastDay, 23, 59, 59));
    // 39 days × 144 gives 5616 samples. The invalid line and the cut line add none.
    EXPECT_EQ(h.samples.size(), (Days - 1) * LinesPerDay);
    EXPECT_EQ(h.missingDays, QList<QDate>{MissingDay});
    EXPECT_EQ(h.cutLines, 1);
    EXPECT_EQ(h.invalidTextLines, 1);
    // The period covers every line written, so none falls outside it.
    EXPECT_EQ(h.outOfPeriodLines, 0);
    EXPECT_TRUE(h.problems.isEmpty());
    EXPECT_FALSE(h.cancelled);
    EXPECT_EQ(samplesOn(h, CompressedDay), LinesPerDay);
    EXPECT_EQ(samplesOn(h, MissingDay), 0);
    EXPECT_TRUE(std::is_sorted(h.samples.cbegin(), h.samples.cend(),
                               [](const HistorySample &a, const HistorySample &b) { return a.time < b.time; }));

    const HistorySample &first = h.samples.first();
    EXPECT_EQ(first.time, at(FirstDay, 0).toSecsSinceEpoch());
    EXPECT_EQ(first.power, 1);
    EXPECT_EQ(first.ping, 0);
    EXPECT_EQ(first.kind, 1);
    EXPECT_EQ(first.temperature, 21.5);
    // The sample keeps the raw text of its line.
    EXPECT_EQ(first.line, QString::fromLatin1(dayLines(1, 1, FirstDay).first()));
}

TEST_F(HistorySite, ABrokenCompressedDayIsAProblemNotAMissingDay) {
    // The broken day lies between two good days, so only those two give samples, 2 × 144.
    const OutletHistory h = read(2, 2, at(CompressedDay.addDays(-1), 0), at(CompressedDay.addDays(1), 23, 59, 59));
    EXPECT_EQ(h.samples.size(), 2 * LinesPerDay);
    EXPECT_TRUE(h.missingDays.isEmpty());
    ASSERT_EQ(h.problems.size(), 1);
}

TEST_F(HistorySite, LinesOutsideThePeriodAreLeftOutAndCounted) {
    const QDate day = FirstDay.addDays(2);
    // The period runs from noon to 11:59:59 the next day. Both whole days are read (288 lines); 72
    // + 72 are kept and the other 144 are counted as out of period.
    const OutletHistory h = read(2, 1, at(day, 12), at(day.addDays(1), 11, 59, 59));
    EXPECT_EQ(h.samples.size(), LinesPerDay);
    EXPECT_EQ(h.outOfPeriodLines, LinesPerDay);
    EXPECT_EQ(h.samples.first().time, at(day, 12).toSecsSinceEpoch());
    EXPECT_EQ(h.samples.last().time, at(day.addDays(1), 11, 50).toSecsSinceEpoch());
}

TEST_F(HistorySite, AnEndlessLineIsSkippedAndCountedAndTheLinesAfterItRead) {
    const QDate day = FirstDay.addDays(2);
    // 5 << 20 gives 5,242,880 bytes of '0' after a valid start. The line must count as overlong,
    // not as cut.
    const QByteArray endless = "2026/10/03,00:05:00,1,2," + QByteArray(5 << 20, '0');
    // The fixture's file for this day is removed first, because append would otherwise add to it.
    ASSERT_TRUE(QFile::remove(folder.dayPath(1, 2, day)));
    QList<QByteArray> lines = dayLines(1, 2, day);
    // The endless line goes between the 00:00 line and the 00:10 line.
    lines.insert(1, endless);
    ASSERT_TRUE(folder.append(1, 2, day, lines));
    const OutletHistory h = read(1, 2, at(day, 0), at(day, 23, 59, 59));
    EXPECT_EQ(h.samples.size(), LinesPerDay);
    EXPECT_EQ(h.overlongLines, 1);
    EXPECT_EQ(h.cutLines, 0);
}

TEST_F(HistorySite, CancellingStopsBetweenDaysAndKeepsTheDaysDone) {
    std::atomic_bool cancel = false;
    QList<int> reported;
    const OutletHistory h = OutletHistoryReader(folder.path(), 2, 1, at(FirstDay, 0), at(LastDay, 23, 59, 59))
                                .read(&cancel, [&](int done, int total) {
                                    reported.append(done);
                                    EXPECT_EQ(total, Days);
                                    if (done == 3)
                                        cancel = true;
                                });
    EXPECT_TRUE(h.cancelled);
    EXPECT_EQ(reported, (QList<int>{1, 2, 3}));
    EXPECT_EQ(h.samples.size(), 3 * LinesPerDay);
}

TEST_F(HistorySite, TimelineLeavesTheMissingDayBlankAndFiguresMatchAHandCount) {
    const QDateTime from = at(MissingDay.addDays(-2), 0);
    // This covers two days before the missing day and one day after it, ending at the last line,
    // 23:50.
    const QDateTime to = at(MissingDay.addDays(1), 23, 50);
    const OutletHistory h = read(1, 1, from, to);
    const OutletTimeline t = buildOutletTimeline(h.samples, from.toSecsSinceEpoch(), to.toSecsSinceEpoch(), 10);

    EXPECT_EQ(t.gapLimitSeconds, 1800);
    ASSERT_EQ(t.gaps.size(), 1);
    // The gap runs from the last line before the missing day to the first line after it.
    EXPECT_EQ(t.gaps[0].from, at(MissingDay.addDays(-1), 23, 50).toSecsSinceEpoch());
    EXPECT_EQ(t.gaps[0].to, at(MissingDay.addDays(1), 0).toSecsSinceEpoch());
    for (const StateSpell &spell : t.power)
        EXPECT_FALSE(spell.from < t.gaps[0].to && spell.to > t.gaps[0].from) << "a state reaches into the gap";

    // Two days up to the gap's last line and one after it, each ending 10 minutes early.
    const UptimeFigures f = UptimeFigures::of(t);
    // 172200 + 85800 = 258000 seconds. Each day loses its hour of power off and its half hour of
    // abnormal PING.
    const qint64 data = 2 * 86400 - 600 + 86400 - 600;
    EXPECT_EQ(f.dataSeconds, data);
    EXPECT_EQ(f.poweredOnSeconds, data - 3 * 3600);
    EXPECT_EQ(f.pingNormalSeconds, data - 3 * 1800);
    EXPECT_EQ(f.alarmCount, 3);
    EXPECT_EQ(f.alarmSeconds, 3 * 1800);
    EXPECT_EQ(f.longestAlarmSeconds, 1800);
    EXPECT_EQ(f.timeOutCount, 1);
    // The gap spans 87000 seconds, from 23:50 to the second midnight after it; the time-out figure
    // is expected to be 600 seconds less.
    EXPECT_EQ(f.timeOutSeconds, 86400 + 600 - 600);
}

TEST(CsvLogDayPaths, EveryDayNamedAsTheStationWritesItAcrossMonthAndYearEnds) {
    const QDate first(2026, 12, 30);
    const QDate last(2027, 3, 2);
    // 2026/12/30 to 2027/03/02 is 2 + 31 + 28 + 2 = 63 days. The range crosses a year end and a
    // February that is not a leap year.
    const QStringList paths = csvLogDayPaths(QStringLiteral("logs"), 12, 3, first, last);
    ASSERT_EQ(paths.size(), first.daysTo(last) + 1);
    for (int d = 0; d < paths.size(); ++d)
        EXPECT_EQ(paths[d], logFilePath(QStringLiteral("logs"), csvLogFileName(12, 3, first.addDays(d))));
    // A range whose first day comes after its last gives no paths.
    EXPECT_TRUE(csvLogDayPaths(QStringLiteral("logs"), 12, 3, last, first).isEmpty());
}

// When parses is false, the expected values that follow are not checked.
struct LineCase {
    const char *name;
    const char *line;
    bool parses;
    int power;
    int ping;
    int temperatureState;
    std::optional<double> temperature;
};

class HistoryLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(HistoryLines, ParseOrRefuse) {
    const LineCase &c = GetParam();
    HistorySample s;
    ASSERT_EQ(OutletHistoryReader::parseLine(QString::fromLatin1(c.line), s), c.parses);
    if (!c.parses)
        return;
    EXPECT_EQ(s.power, c.power);
    EXPECT_EQ(s.ping, c.ping);
    EXPECT_EQ(s.temperatureState, c.temperatureState);
    EXPECT_EQ(s.temperature, c.temperature);
}

// Fields follow csvLine's order: ping seventh, temperature state eighth, power ninth, temperature
// thirteenth. So Whole gives ping 9, state 1 and power 1, not its fifth field 2. TooFewFields has
// ten of the fourteen fields.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryLines,
    ::testing::Values(LineCase{"Whole", "2026/10/01,10:20:30,1,1,2,0,9,1,1,0,0,3,25.5,0", true, 1, 9, 1, 25.5},
                      LineCase{"NoTemperature", "2026/10/01,10:20:30,1,1,0,0,0,9,0,0,0,3,,0", true, 0, 0, 9, {}},
                      LineCase{"PowerNeitherOnNorOffIsUnknown", "2026/10/01,10:20:30,1,1,0,0,0,9,7,0,0,3,,0", true,
                               9, 0, 9, {}},
                      LineCase{"TooFewFields", "2026/10/01,10:20:30,1,1,0,0,0,9,0,0", false, 0, 0, 0, {}},
                      LineCase{"CutDate", "26/10/01,10:20:30,1,1,0,0,0,9,0,0,0,3,,0", false, 0, 0, 0, {}},
                      LineCase{"NoSuchDay", "2026/02/30,10:20:30,1,1,0,0,0,9,0,0,0,3,,0", false, 0, 0, 0, {}},
                      LineCase{"NoSuchHour", "2026/10/01,24:20:30,1,1,0,0,0,9,0,0,0,3,,0", false, 0, 0, 0, {}}),
    [](const ::testing::TestParamInfo<LineCase> &info) { return std::string(info.param.name); });

} // namespace
