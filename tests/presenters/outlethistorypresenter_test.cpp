// The history window's content read off the UI thread from a real log folder: periods, the lines'
// table, the temperature line broken at gaps and the CSV export; the runner's cancel and restart.

#include "presenters/outlethistorypresenter.h"

#include "data/settings.h"
#include "presenters/offthreadrun.h"
#include "../history/historyfixture.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Tests the history side in two parts. The first is historyRange, checked as a parameterised table
// against a reference time of 15:30 on Day. The second is OutletHistoryPresenter reading lines
// that HistoryFolder writes for one row and outlet, alongside OffThreadRun used on its own. Each
// presenter test writes csvLine lines, calls read and blocks in readAndWait until readFinished. It
// then inspects the line model, timeline, temperature runs, summary, figures or export.
// OffThreadRun is driven by jobs that loop until their cancel flag is set.
const QDate Day(2026, 11, 2);

QList<QByteArray> linesEvery10Minutes(int row, int outlet, const QDate &day, const QTime &start, const QTime &end) {
    QList<QByteArray> lines;
    // Times are turned into seconds since midnight and stepped by 600 seconds, end included, so
    // 08:00 to 09:00 gives 7 lines. Every line has power 1, two zero states and a temperature of
    // "20.0".
    for (int s = start.msecsSinceStartOfDay() / 1000; s <= end.msecsSinceStartOfDay() / 1000; s += 600)
        lines.append(csvLine(row, outlet, day, {QTime(0, 0).addSecs(s), 1, 0, 0, "20.0"}));
    return lines;
}

// first and last are the chosen days and only matter for HistoryPeriod::Chosen.
struct RangeCase {
    const char *name;
    HistoryPeriod period;
    QDate first;
    QDate last;
    QDateTime from;
    QDateTime to;
};

class HistoryRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(HistoryRanges, FromAndTo) {
    const RangeCase &c = GetParam();
    // at(Day, 15, 30) stands for the current time.
    const HistoryRange r = historyRange(c.period, at(Day, 15, 30), c.first, c.last);
    EXPECT_EQ(r.from, c.from);
    EXPECT_EQ(r.to, c.to);
}

// Today runs from midnight until now, and each LastN period from N days before now until now.
// Chosen covers whole days, from 00:00 of the earlier day to 23:59:59 of the later one, whatever
// order they are given in. When the later day is Day itself, the range ends at now. The lambda
// names each case after its name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryRanges,
    ::testing::Values(
        RangeCase{"Today", HistoryPeriod::Today, {}, {}, at(Day, 0), at(Day, 15, 30)},
        RangeCase{"Last24Hours", HistoryPeriod::Last24Hours, {}, {}, at(Day.addDays(-1), 15, 30), at(Day, 15, 30)},
        RangeCase{"Last7Days", HistoryPeriod::Last7Days, {}, {}, at(Day.addDays(-7), 15, 30), at(Day, 15, 30)},
        RangeCase{"Last30Days", HistoryPeriod::Last30Days, {}, {}, at(Day.addDays(-30), 15, 30), at(Day, 15, 30)},
        RangeCase{"ChosenDaysWhole", HistoryPeriod::Chosen, Day.addDays(-5), Day.addDays(-3), at(Day.addDays(-5), 0),
                  at(Day.addDays(-3), 23, 59, 59)},
        RangeCase{"ChosenDaysReversed", HistoryPeriod::Chosen, Day.addDays(-3), Day.addDays(-5),
                  at(Day.addDays(-5), 0), at(Day.addDays(-3), 23, 59, 59)},
        RangeCase{"ChosenEndsNow", HistoryPeriod::Chosen, Day.addDays(-1), Day, at(Day.addDays(-1), 0),
                  at(Day, 15, 30)}),
    [](const ::testing::TestParamInfo<RangeCase> &info) { return std::string(info.param.name); });

class OutletHistoryPresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.logDir = folder.path() + QLatin1Char('/');
        // timeoutMinutes matches the 10-minute spacing of the lines these tests write.
        settings.timeoutMinutes = 10;
    }

    bool readAndWait(int row, int outlet, const HistoryRange &range) {
        // The spy is created before read, so that a fast finish is not missed. wait returns false
        // once 20 seconds pass.
        QSignalSpy finished(&presenter, &OutletHistoryPresenter::readFinished);
        presenter.read(row, outlet, range);
        return finished.wait(20000);
    }

    HistoryFolder folder;
    Settings settings;
    // settings is declared before the presenter, so it exists before the presenter is built from
    // it.
    OutletHistoryPresenter presenter{settings};
};

TEST_F(OutletHistoryPresenterTest, ShowsTheLinesAndBreaksTheTemperatureLineAtAGap) {
    // 08:00-09:00 and 12:00-13:00: the silence between them is a gap.
    QList<QByteArray> lines = linesEvery10Minutes(3, 2, Day, QTime(8, 0), QTime(9, 0));
    lines += linesEvery10Minutes(3, 2, Day, QTime(12, 0), QTime(13, 0));
    ASSERT_TRUE(folder.append(3, 2, Day, lines));

    ASSERT_TRUE(readAndWait(3, 2, {at(Day, 0), at(Day, 23, 59, 59)}));
    EXPECT_FALSE(presenter.reading());
    HistoryLineModel *model = presenter.lineModel();
    // There are 7 lines per hour block, 14 in all. Row 7 is the first line of the 12:00 block, and
    // its Line column holds the raw text.
    ASSERT_EQ(model->rowCount(), 14);
    EXPECT_EQ(model->index(7, HistoryLineModel::Time).data().toString(), QStringLiteral("2026/11/02 12:00:00"));
    EXPECT_EQ(model->index(7, HistoryLineModel::Power).data().toString(), QStringLiteral("ON"));
    EXPECT_EQ(model->index(7, HistoryLineModel::Line).data().toString(), QString::fromLatin1(lines[7]));
    EXPECT_EQ(presenter.timeline().gaps.size(), 3); // before 08:00, 09:00-12:00, after 13:00

    const QList<QList<QPointF>> runs = presenter.temperatureRuns();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].size(), 7);
    EXPECT_EQ(runs[1].size(), 7);
    // x values are milliseconds since the epoch.
    EXPECT_EQ(runs[1].first().x(), double(at(Day, 12).toMSecsSinceEpoch()));

    // 11:00 is one hour from row 7 at 12:00 and two hours from row 6 at 09:00. 09:20 is nearest to
    // 09:00. 23:00 falls after the last line, row 13.
    EXPECT_EQ(presenter.rowNearest(at(Day, 11, 0)), 7);
    EXPECT_EQ(presenter.rowNearest(at(Day, 9, 20)), 6);
    EXPECT_EQ(presenter.rowNearest(at(Day, 23, 0)), 13);
}

TEST(OffThreadRun, CancelReachesTheRunningJobAndItsEndStillComesBack) {
    OffThreadRun run;
    QSignalSpy progress(&run, &OffThreadRun::progressChanged);
    QSignalSpy finished(&run, &OffThreadRun::finished);
    std::atomic_int steps = 0;
    bool doneRan = false;
    // Runs until cancelled, reporting every step.
    run.start(
        [&steps](const std::atomic_bool &cancel, const OffThreadRun::Progress &report) {
            while (!cancel.load()) {
                report(++steps, 0);
                QThread::msleep(1);
            }
        },
        [&doneRan] { doneRan = true; });
    ASSERT_TRUE(progress.wait(20000));
    EXPECT_TRUE(run.running());
    run.cancel();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(doneRan);
    EXPECT_FALSE(run.running());
    EXPECT_GT(steps.load(), 0);
}

TEST(OffThreadRun, AJobStartedAnewSilencesTheOneBefore) {
    OffThreadRun run;
    QSignalSpy finished(&run, &OffThreadRun::finished);
    QList<int> ended;
    const auto untilCancelled = [](const std::atomic_bool &cancel, const OffThreadRun::Progress &) {
        while (!cancel.load())
            QThread::msleep(1);
    };
    // Starting the second job while the first loops must keep the first job's end from ever being
    // delivered. processEvents lets any late queued callback arrive before ended and the finished
    // count are checked.
    run.start(untilCancelled, [&ended] { ended.append(1); });
    run.start([](const std::atomic_bool &, const OffThreadRun::Progress &) {}, [&ended] { ended.append(2); });
    ASSERT_TRUE(finished.wait(20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, QList<int>{2});
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(OutletHistoryPresenterTest, SummaryCountsTheLinesLeftOut) {
    // 08:00-12:00 read over a day of 00:00-23:50, a last line cut by a crash.
    ASSERT_TRUE(folder.append(3, 2, Day, linesEvery10Minutes(3, 2, Day, QTime(0, 0), QTime(23, 50)), "2026/11/02,23:55"));
    ASSERT_TRUE(readAndWait(3, 2, {at(Day, 8), at(Day, 12)}));
    EXPECT_EQ(presenter.summary(), QStringLiteral("25行 / 途中で切れた行 1 / 期間外の行 119"));
}

TEST_F(OutletHistoryPresenterTest, ExportsUtf8CsvWithAHeaderAndTheLinesAsWritten) {
    const QList<QByteArray> lines = linesEvery10Minutes(2, 1, Day, QTime(10, 0), QTime(10, 20));
    ASSERT_TRUE(folder.append(2, 1, Day, lines));
    ASSERT_TRUE(readAndWait(2, 1, {at(Day, 0), at(Day, 23, 59, 59)}));

    const QString path = folder.path() + QStringLiteral("/out.csv");
    QString problem;
    ASSERT_TRUE(presenter.exportCsv(path, &problem)) << problem.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Lines are written with CRLF endings. Splitting on '\n' therefore leaves a '\r' on each
    // piece, plus an empty piece after the last one, which makes 5 pieces.
    const QList<QByteArray> written = file.readAll().split('\n');
    ASSERT_EQ(written.size(), 5); // header, three lines, nothing after the last line end
    EXPECT_TRUE(QString::fromUtf8(written[0]).startsWith(QStringLiteral("日付,時刻,ID,アウトレット")));
    EXPECT_EQ(written[1], lines[0] + '\r');
    EXPECT_EQ(written[3], lines[2] + '\r');

    // A folder that does not exist makes the export fail and fills problem.
    EXPECT_FALSE(presenter.exportCsv(folder.path() + QStringLiteral("/no/such/folder/out.csv"), &problem));
    EXPECT_FALSE(problem.isEmpty());
}

TEST_F(OutletHistoryPresenterTest, FiguresLineGivesTheSharesAndTheAlarmSpellOfThePeriod) {
    // 08:00 to 10:00 every 10 minutes, PING abnormal in the lines of 08:30, 08:40 and 08:50.
    QList<QByteArray> lines;
    // There are 13 lines, from 08:00 to 10:00. PING is 2 for minutes 30, 40 and 50, so the
    // abnormal spell runs from 08:30 to the 09:00 line. That is 30 of the 120 minutes, which gives
    // 75.0% normal and one alarm.
    for (int minute = 0; minute <= 120; minute += 10) {
        const int ping = minute >= 30 && minute < 60 ? 2 : 0;
        lines.append(csvLine(4, 2, Day, {QTime(8, 0).addSecs(minute * 60), 1, ping, 0, "20.0"}));
    }
    ASSERT_TRUE(folder.append(4, 2, Day, lines));
    ASSERT_TRUE(readAndWait(4, 2, {at(Day, 0), at(Day, 23, 59, 59)}));

    // Two hours with a PING state, half an hour of it abnormal; no time-out.
    EXPECT_EQ(presenter.figuresText(), QStringLiteral("通電率 100.0% / PING正常率 75.0% / 警報 1回 計0:30:00 "
                                                      "最長0:30:00 / タイムアウト 0回 計0:00:00 最長0:00:00"));
}

} // namespace
