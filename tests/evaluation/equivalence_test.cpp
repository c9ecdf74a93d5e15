// The fast filtered rebuild must leave exactly what the literal rebuild leaves: the same icons
// in the same order with the same pictures and captions, the same column 18, log lines, sounds,
// mail lines and counters, step after step of a random but repeatable run.

#include "../../bench/literalevaluator.h"
#include "evaluatorrig.h"

#include <gtest/gtest.h>

#include <random>

using namespace evaltest;

namespace {

// Rows 1 to 24 are used, and each multiple of 7 (7, 14 and 21) is left unregistered, so both
// evaluators meet gaps in the table.
constexpr int Rows = 24;

// Holds two evaluators that are fed the same inputs: the rig's evaluator and a LiteralEvaluator
// with its own tables and log. Each step drives both the same way, and expectSame then compares
// everything they produced.
class Twin {
public:
    explicit Twin(unsigned seed) : m_random(seed) {
        fast.settings.timeoutMinutes = 10;
        for (int row = 1; row <= Rows; ++row) {
            if (row % 7 == 0)
                continue; // gaps between registered rows
            const QString kinds = randomKinds();
            const QString notify = QStringLiteral("11110000 11110000");
            registerDevice(fast.tables, row, kinds, notify);
            registerDevice(literalTables, row, kinds, notify);
        }
        // Every log line is captured from lineAdded, so the comparison covers each line in the
        // order it was written.
        QObject::connect(&fast.log, &SystemLog::lineAdded, &fast.log, [this](const QString &line) { fastLines.append(line); });
        QObject::connect(&literalLog, &SystemLog::lineAdded, &literalLog,
                         [this](const QString &line) { literalLines.append(line); });
    }

    EvaluatorRig fast;
    DeviceTables literalTables;
    // The literal side shares fast.settings, fast.clock and fast.logFiles. Clock advances and
    // setting changes such as iconMask or timeoutMinutes therefore reach both evaluators while
    // being applied only once. Because of this sharing, fast must stay declared before these
    // members, since members are built in declaration order.
    SystemLog literalLog{fast.settings, fast.clock, fast.logFiles};
    LiteralEvaluator literal{literalTables, fast.settings, fast.clock, literalLog};
    QStringList fastLines;
    QStringList literalLines;

    // Draws are inclusive on both ends and all come from m_random, so a seed always replays the
    // same run. Adding or reordering any pick call shifts every later draw.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    // Each digit is 0 to 2 with probability 8/10 (pick(0, 9) < 8), and otherwise any of 3 to 9.
    QString randomKinds() {
        QString kinds;
        for (int o = 0; o < 8; ++o)
            kinds += QString::number(pick(0, 9) < 8 ? pick(0, 2) : pick(3, 9));
        return kinds;
    }

    // About one address count in six is a nonzero 1 to 3, and one record in five has no
    // temperature. Otherwise the temperature is pick(-50, 500) / 10.0 written with one decimal,
    // from -5.0 to 50.0.
    Reception randomRecord() {
        Reception r;
        for (int o = 0; o < 8; ++o) {
            r.power[o] = pick(0, 1);
            r.pingJudge[o] = pick(0, 4);
            r.pingAction[o] = pick(0, 3) == 0 ? 0 : pick(1, 2);
        }
        for (int &count : r.noResponse)
            count = pick(0, 5) == 0 ? pick(1, 3) : 0;
        QStringList actions;
        for (int o = 0; o < 8; ++o)
            actions.append(ZeroPad(pick(0, 4), 2));
        r.tempActions = actions.join(QLatin1Char(' '));
        r.status = ZeroPad(pick(0, 5), 2);
        r.temperature = pick(0, 4) == 0 ? QString() : QString::number(pick(-50, 500) / 10.0, 'f', 1);
        r.time = QStringLiteral("12:%1:00").arg(pick(0, 59), 2, 10, QLatin1Char('0'));
        return r;
    }

    // The action is picked from 0 to 99. It is a reception 45 times in 100, a clock advance with a
    // sweep 25, a monitoring toggle 8, an icon-mask change 10, a configuration edit 6, and a
    // time-out setting change 6.
    void step() {
        const int action = pick(0, 99);
        const qint64 now = fast.clock.secondsSinceBoot();
        if (action < 45) {
            int row = pick(1, Rows);
            // A gap row is redirected to row 1, so a reception always lands on a registered row.
            if (row % 7 == 0)
                row = 1;
            const Reception record = randomRecord();
            receptionPass(fast.evaluator, fast.tables, row, now, record);
            receptionPass(literal, literalTables, row, now, record);
        } else if (action < 70) {
            // One advance in four jumps 550 to 650 seconds, straddling the 600-second deadline of
            // a 10-minute time-out.
            fast.clock.advanceSeconds(pick(0, 3) == 0 ? pick(550, 650) : pick(1, 120));
            if (fast.evaluator.monitoring()) {
                fast.evaluator.Timer4Timer();
                literal.Timer4Timer();
            }
        } else if (action < 78) {
            const bool running = !fast.evaluator.monitoring();
            fast.evaluator.setMonitoring(running);
            // The literal evaluator's monitoring is a plain field, so it is set directly to the
            // same value.
            literal.monitoring = running;
        } else if (action < 88) {
            const int button = pick(0, 7);
            // Button 7 shows every kind again; buttons 0 to 6 each toggle one mask entry.
            if (button == 7)
                fast.settings.iconMask.fill(true);
            else
                fast.settings.iconMask[size_t(button)] = !fast.settings.iconMask[size_t(button)];
            fast.evaluator.IconReStetingData();
            fast.evaluator.IconDataCheck();
            literal.IconReStetingData();
        } else if (action < 94) {
            // An edit of a device's configuration, stored with the full rebuild.
            const int row = pick(1, Rows);
            const QString kinds = randomKinds();
            QString flags;
            for (int o = 0; o < 8; ++o)
                flags += pick(0, 4) == 0 ? QLatin1Char('0') : QLatin1Char('1');
            const QString count = QStringLiteral("%1,4").arg(pick(0, 8));
            // A row with no MAC address is registered first only half the time. This can also
            // register one of the gap rows.
            const bool registerNew =
                fast.tables.StringGrid1.cell(DeviceColumn::MacAddress, row).isEmpty() && pick(0, 1) == 0;
            // The same edits go into both tables, so only the rebuild code can make them differ.
            for (DeviceTables *tables : {&fast.tables, &literalTables}) {
                if (registerNew)
                    registerDevice(*tables, row, kinds, QStringLiteral("11110000 11110000"));
                tables->StringGrid1.setCell(DeviceColumn::MonitorKinds, row, kinds);
                tables->StringGrid1.setCell(DeviceColumn::IconFlags, row, flags);
                tables->StringGrid1.setCell(DeviceColumn::OutletPingCount, row, count);
            }
            // Each side gets a callback that empties its own icon list as part of the full
            // rebuild.
            fullRebuild(fast.evaluator, fast.tables, [this] { fast.icons.clear(); });
            fullRebuild(literal, literalTables, [this] { literal.icons.clear(); });
            fast.evaluator.IconDataCheck();
        } else {
            // The time-out is set to 0, 1 or 10 minutes; 0 means no time-out.
            const int minutes = std::array{0, 1, 10}[size_t(pick(0, 2))];
            fast.settings.timeoutMinutes = minutes;
        }
    }

    // Compares the icon lists, column 18 of every row, log lines, sounds, sent mails, pending mail
    // bodies and counters. The ASSERTs stop at the first difference.
    void expectSame(int stepNumber) {
        SCOPED_TRACE(stepNumber);
        ASSERT_EQ(fast.icons.items(), literal.icons);
        for (int row = 1; row <= Rows; ++row)
            ASSERT_EQ(fast.tables.StringGrid1.cell(DeviceColumn::IconStates, row),
                      literalTables.StringGrid1.cell(DeviceColumn::IconStates, row))
                << "row " << row;
        ASSERT_EQ(fastLines, literalLines);
        ASSERT_EQ(fast.sounds, literal.sounds);
        ASSERT_EQ(fast.mails, literal.mails);
        for (int row = 1; row <= Rows; ++row)
            ASSERT_EQ(fast.evaluator.mailBody(row), literal.mailBody(row));
        // IconDataCheck is called on both sides here, so the counters are compared as well.
        ASSERT_EQ(fast.evaluator.IconDataCheck(), literal.IconDataCheck());
    }

private:
    std::mt19937 m_random;
};

// Each instance runs the whole random walk from its own seed.
class RebuildEquivalence : public ::testing::TestWithParam<unsigned> {};

TEST_P(RebuildEquivalence, FastRebuildMatchesLiteralRebuildStepByStep) {
    Twin twin(GetParam());
    // Both sides build their icon lists once, so step 0 compares the starting state.
    twin.fast.evaluator.IconReStetingData();
    twin.literal.IconReStetingData();
    twin.expectSame(0);
    int announcements = 0;
    for (int step = 1; step <= 400; ++step) {
        twin.step();
        twin.expectSame(step);
        // An ASSERT inside expectSame only leaves that helper, so the test checks for a fatal
        // failure itself and stops.
        if (HasFatalFailure())
            return;
        // Holds the fast log's line count after the latest step, so after the loop it is the run's
        // total.
        announcements = int(twin.fastLines.size());
    }
    // The run must have exercised announcements, or it compared nothing of interest.
    EXPECT_GT(announcements, 20);
    EXPECT_FALSE(twin.fast.mails.empty());
    EXPECT_FALSE(twin.fast.sounds.empty());
}

// Five seeds give five independent, repeatable runs.
INSTANTIATE_TEST_SUITE_P(Seeds, RebuildEquivalence, ::testing::Values(1u, 7u, 42u, 2024u, 31337u));

} // namespace
