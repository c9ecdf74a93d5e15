// Maintenance windows: when they are open (one-off, weekly, past midnight, over daylight-saving
// changes), what they cover, the sweep's log lines and signals, the file lines, and the station
// that owns them (timer sweep, icon marks, the shared acknowledgement file over a restart).

#include "data/settings.h"
#include "evaluation/logfiles.h"
#include "evaluation/systemlog.h"
#include "models/iconlistmodel.h"
#include "station/acknowledgements.h"
#include "station/maintenanceschedule.h"
#include "support/stationrig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>

using namespace stationrig;

namespace {

// Core tests run the schedule in UTC, so the wall times written in the windows equal the UTC
// instants.
const QTimeZone Utc = QTimeZone::utc();

QDateTime utc(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Utc);
}

// By default the window covers outlet 2 of row 1, which is the pair the sweep tests check.
MaintenanceWindow oneOff(const QDateTime &start, const QDateTime &end, int row = 1, int outlet = 2) {
    MaintenanceWindow window;
    window.scope = MaintenanceScope::Outlet;
    window.row = row;
    window.outlet = outlet;
    window.comment = QStringLiteral("ファーム更新");
    window.timing = MaintenanceTiming::OneOff;
    window.start = start;
    window.end = end;
    return window;
}

// days: bit 0 Monday ... bit 6 Sunday.
MaintenanceWindow weekly(quint8 days, QTime from, QTime to) {
    MaintenanceWindow window;
    window.scope = MaintenanceScope::Device;
    window.row = 1;
    window.comment = QStringLiteral("定期点検");
    window.timing = MaintenanceTiming::Weekly;
    window.days = days;
    window.from = from;
    window.to = to;
    return window;
}

// Monday is bit 0 and Sunday bit 6, as in the day mask written to file lines.
constexpr quint8 Monday = 1 << 0;
constexpr quint8 Sunday = 1 << 6;

class MaintenanceCore : public ::testing::Test {
protected:
    // 2024-01-01 12:00 UTC is a Monday, and every log timestamp in these tests comes from it
    // unless a test moves the clock.
    MaintenanceCore() { clock.setNow(utc(2024, 1, 1, 12, 0)); }

    // Adds the window; its id.
    int add(const MaintenanceWindow &window) {
        int id = 0;
        QString problem;
        EXPECT_TRUE(schedule.save(window, QStringLiteral("taro"), &problem, &id)) << problem.toStdString();
        return id;
    }

    ManualClock clock;
    Settings settings;
    LogFiles logFiles{clock};
    SystemLog log{settings, clock, logFiles};
    // This maps rows to group codes. The schedule asks through the lambda, so changing the map
    // changes which rows a group window covers.
    QHash<int, QString> groups{{1, QStringLiteral("G001")}, {2, QStringLiteral("G001")}, {3, QStringLiteral("G002")}};
    MaintenanceSchedule schedule{clock, log, [this](int row) { return groups.value(row); }, Utc};
};

TEST(MaintenancePeriods, OpenAndNextPeriodForEveryKindOfWindow) {
    // The Berlin cases need time zone data, so the test stops here if the zone cannot be loaded.
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    // 2026-01-04 is a Sunday, 2026-01-05 a Monday; 2026-03-29 and 2026-10-25 are the Sundays
    // Berlin moves its clocks (02:00 -> 03:00 in March, 03:00 -> 02:00 in October).
    const MaintenanceWindow once = oneOff(utc(2026, 1, 5, 10, 0), utc(2026, 1, 5, 12, 0));
    const MaintenanceWindow mondayDay = weekly(Monday, QTime(9, 0), QTime(17, 0));
    // This window runs from Sunday 22:00 over midnight into Monday 02:00.
    const MaintenanceWindow sundayNight = weekly(Sunday, QTime(22, 0), QTime(2, 0));
    const MaintenanceWindow mondayNight = weekly(Monday, QTime(22, 0), QTime(2, 0));
    const MaintenanceWindow sundayEarly = weekly(Sunday, QTime(1, 30), QTime(3, 30));
    // 02:30 does not exist in Berlin on the spring change night.
    const MaintenanceWindow sundayInTheGap = weekly(Sunday, QTime(2, 30), QTime(4, 0));
    // Each case gives the zone the schedule runs in, the instant tested, and the period that is
    // open then or else the next one. The rows show that a start is inside and an end is outside:
    // "at its start" is open, "at its end" is not.
    const struct {
        const char *label;
        MaintenanceWindow window;
        QTimeZone zone;
        QDateTime at;
        bool open;
        std::optional<std::pair<QDateTime, QDateTime>> period; // in UTC
    } cases[] = {
        {"one-off before", once, Utc, utc(2026, 1, 5, 9, 59), false, {{utc(2026, 1, 5, 10, 0), utc(2026, 1, 5, 12, 0)}}},
        {"one-off at its start", once, Utc, utc(2026, 1, 5, 10, 0), true, {{utc(2026, 1, 5, 10, 0), utc(2026, 1, 5, 12, 0)}}},
        {"one-off inside", once, Utc, utc(2026, 1, 5, 11, 59), true, {{utc(2026, 1, 5, 10, 0), utc(2026, 1, 5, 12, 0)}}},
        {"one-off at its end", once, Utc, utc(2026, 1, 5, 12, 0), false, std::nullopt},
        {"one-off after", once, Utc, utc(2026, 2, 1, 0, 0), false, std::nullopt},
        {"weekly inside the day", mondayDay, Utc, utc(2026, 1, 5, 12, 0), true, {{utc(2026, 1, 5, 9, 0), utc(2026, 1, 5, 17, 0)}}},
        {"weekly at its end: next week", mondayDay, Utc, utc(2026, 1, 5, 17, 0), false, {{utc(2026, 1, 12, 9, 0), utc(2026, 1, 12, 17, 0)}}},
        {"weekly on another day", mondayDay, Utc, utc(2026, 1, 6, 10, 0), false, {{utc(2026, 1, 12, 9, 0), utc(2026, 1, 12, 17, 0)}}},
        {"Sunday night before midnight", sundayNight, Utc, utc(2026, 1, 4, 23, 0), true, {{utc(2026, 1, 4, 22, 0), utc(2026, 1, 5, 2, 0)}}},
        {"Sunday night on Monday morning", sundayNight, Utc, utc(2026, 1, 5, 1, 59), true, {{utc(2026, 1, 4, 22, 0), utc(2026, 1, 5, 2, 0)}}},
        {"Sunday night over", sundayNight, Utc, utc(2026, 1, 5, 2, 0), false, {{utc(2026, 1, 11, 22, 0), utc(2026, 1, 12, 2, 0)}}},
        {"Monday night is not Monday morning", mondayNight, Utc, utc(2026, 1, 5, 1, 0), false, {{utc(2026, 1, 5, 22, 0), utc(2026, 1, 6, 2, 0)}}},
        // 01:30 CET to 03:30 CEST: one hour of real time.
        {"spring forward, inside", sundayEarly, berlin, utc(2026, 3, 29, 1, 29), true, {{utc(2026, 3, 29, 0, 30), utc(2026, 3, 29, 1, 30)}}},
        {"spring forward, over after one hour", sundayEarly, berlin, utc(2026, 3, 29, 1, 30), false, {{utc(2026, 4, 4, 23, 30), utc(2026, 4, 5, 1, 30)}}},
        // 01:30 CEST to 03:30 CET: three hours of real time.
        {"fall back, inside the repeated hour", sundayEarly, berlin, utc(2026, 10, 25, 1, 0), true, {{utc(2026, 10, 24, 23, 30), utc(2026, 10, 25, 2, 30)}}},
        {"fall back, over after three hours", sundayEarly, berlin, utc(2026, 10, 25, 2, 30), false, {{utc(2026, 11, 1, 0, 30), utc(2026, 11, 1, 2, 30)}}},
        // 02:30 does not exist that night: the window opens when the clock jumps to 03:00 CEST.
        {"start in the skipped hour", sundayInTheGap, berlin, utc(2026, 3, 29, 0, 59), false, {{utc(2026, 3, 29, 1, 0), utc(2026, 3, 29, 2, 0)}}},
        {"start in the skipped hour, open", sundayInTheGap, berlin, utc(2026, 3, 29, 1, 0), true, {{utc(2026, 3, 29, 1, 0), utc(2026, 3, 29, 2, 0)}}},
    };
    ManualClock clock;
    Settings settings;
    LogFiles logFiles{clock};
    SystemLog log{settings, clock, logFiles};
    for (const auto &c : cases) {
        // A schedule is built per case because the zone is fixed at construction. Its group lookup
        // returns nothing, as coverage is not tested here.
        const MaintenanceSchedule schedule(clock, log, [](int) { return QString(); }, c.zone);
        EXPECT_EQ(schedule.isOpen(c.window, c.at), c.open) << c.label;
        const auto period = schedule.nextPeriod(c.window, c.at);
        ASSERT_EQ(period.has_value(), c.period.has_value()) << c.label;
        if (period) {
            // The returned period is compared as UTC, so a period built in the Berlin zone matches
            // the UTC expectation.
            EXPECT_EQ(period->first.toUTC(), c.period->first) << c.label << " start " << period->first.toString(Qt::ISODate).toStdString();
            EXPECT_EQ(period->second.toUTC(), c.period->second) << c.label << " end " << period->second.toString(Qt::ISODate).toStdString();
        }
    }
}

TEST_F(MaintenanceCore, RefusesWindowsItCannotKeep) {
    // This window starts an hour after the clock and lasts an hour, so it is valid.
    const MaintenanceWindow good = oneOff(utc(2024, 1, 1, 13, 0), utc(2024, 1, 1, 14, 0));
    // Copies the good window and applies one change, so each case breaks just one rule.
    const auto changed = [&good](const std::function<void(MaintenanceWindow &)> &change) {
        MaintenanceWindow window = good;
        change(window);
        return window;
    };
    const struct {
        const char *label;
        MaintenanceWindow window;
        const char *problem; // a part of the refusal, or none when taken
    } cases[] = {
        {"as it is", good, nullptr},
        {"empty comment", changed([](MaintenanceWindow &w) { w.comment = QStringLiteral("  "); }), "コメントを入力"},
        {"comment too long", changed([](MaintenanceWindow &w) { w.comment = QString(61, QLatin1Char('a')); }), "60 文字"},
        {"outlet 0", changed([](MaintenanceWindow &w) { w.outlet = 0; }), "出力は 1 から 8"},
        {"outlet 9", changed([](MaintenanceWindow &w) { w.outlet = 9; }), "出力は 1 から 8"},
        {"row 0", changed([](MaintenanceWindow &w) { w.scope = MaintenanceScope::Device; w.row = 0; }), "機器 ID"},
        {"row 1000", changed([](MaintenanceWindow &w) { w.row = 1000; }), "機器 ID"},
        {"row 999, not in use", changed([](MaintenanceWindow &w) { w.scope = MaintenanceScope::Device; w.row = 999; }), nullptr},
        {"group without code", changed([](MaintenanceWindow &w) { w.scope = MaintenanceScope::Group; w.group = QString(); }), "グループを選んで"},
        {"group", changed([](MaintenanceWindow &w) { w.scope = MaintenanceScope::Group; w.group = QStringLiteral("G002"); }), nullptr},
        {"end at start", changed([](MaintenanceWindow &w) { w.end = w.start; }), "終了は開始より後"},
        {"end before start", changed([](MaintenanceWindow &w) { w.end = w.start.addSecs(-60); }), "終了は開始より後"},
        {"weekly without a day", weekly(0, QTime(1, 0), QTime(2, 0)), "曜日"},
        {"weekly from equals to", weekly(Monday, QTime(1, 0), QTime(1, 0)), "同じ時刻"},
        {"weekly past midnight", weekly(Monday, QTime(23, 0), QTime(1, 0)), nullptr},
    };
    for (const auto &c : cases) {
        QString problem;
        const bool taken = schedule.save(c.window, QStringLiteral("taro"), &problem);
        // The refusal text from save must equal windowProblem for the same window, and both are
        // empty when the window is taken.
        EXPECT_EQ(taken, c.problem == nullptr) << c.label;
        EXPECT_EQ(problem, MaintenanceSchedule::windowProblem(c.window)) << c.label;
        if (c.problem) {
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problem))) << c.label << ": " << problem.toStdString();
        }
    }
    // Each taken window has id 0 and is added: "as it is", row 999, "group" and "weekly past
    // midnight" make four. Row 999 shows a row need not hold a registered device, and only 0 and
    // 1000 fall outside.
    EXPECT_EQ(schedule.all().size(), 4);
}

TEST_F(MaintenanceCore, EditsAndDeletesAreLoggedWithWhoAndWhat) {
    MaintenanceWindow window = oneOff(utc(2024, 1, 1, 13, 0), utc(2024, 1, 1, 14, 30), 1, 2);
    const int id = add(window);
    // find returns the saved window with its id set, so the next save replaces it instead of
    // adding another.
    window = *schedule.find(id);
    window.scope = MaintenanceScope::Group;
    window.group = QStringLiteral("G001");
    window.comment = QStringLiteral("ラック移設");
    ASSERT_TRUE(schedule.save(window, QStringLiteral("hanako")));
    // Bit 2 adds Wednesday, which the log shows as "月水".
    const int weeklyId = add(weekly(Monday | (1 << 2), QTime(22, 0), QTime(2, 0)));
    ASSERT_TRUE(schedule.remove(weeklyId, QStringLiteral("jiro")));
    // A second remove of the same id finds nothing and returns false.
    EXPECT_FALSE(schedule.remove(weeklyId, QStringLiteral("jiro")));

    // log.lines() lists the newest first, so the actions appear in reverse. A delete line names
    // the remover in parentheses, and every line names the saving user in brackets.
    EXPECT_EQ(log.lines(), (QStringList{
        QStringLiteral("(0312) 2024/01/01 12:00:00 メンテナンス予定 削除 (jiro) ID001 毎週 月水 22:00 - 02:00 [taro] 定期点検"),
        QStringLiteral("(0312) 2024/01/01 12:00:00 メンテナンス予定 追加 ID001 毎週 月水 22:00 - 02:00 [taro] 定期点検"),
        QStringLiteral("(0312) 2024/01/01 12:00:00 メンテナンス予定 変更 グループ G001 2024/01/01 13:00 - 2024/01/01 14:30 [hanako] ラック移設"),
        QStringLiteral("(0312) 2024/01/01 12:00:00 メンテナンス予定 追加 ID001 Outlet2 2024/01/01 13:00 - 2024/01/01 14:30 [taro] ファーム更新"),
    }));
    ASSERT_EQ(schedule.all().size(), 1);
    EXPECT_EQ(schedule.all()[0].user, QStringLiteral("hanako"));
    EXPECT_EQ(schedule.all()[0].row, 0); // what the group scope does not use is not kept

    // A window deleted meanwhile cannot be saved over.
    window.id = weeklyId;
    QString problem;
    // Saving with an id the schedule no longer holds is refused with a reason instead of being
    // added.
    EXPECT_FALSE(schedule.save(window, QStringLiteral("taro"), &problem));
    EXPECT_FALSE(problem.isEmpty());
}

TEST_F(MaintenanceCore, SweepOpensAndEndsWindowsWithLogLinesAndSignals) {
    // The clock is at 12:00, so this window is not yet open when it is added.
    const int id = add(oneOff(utc(2024, 1, 1, 12, 10), utc(2024, 1, 1, 12, 20)));
    QList<int> started;
    QList<bool> stillInMaintenanceWhenEnded;
    QObject::connect(&schedule, &MaintenanceSchedule::windowStarted, &schedule,
                     [&](const MaintenanceWindow &window) { started << window.id; });
    QObject::connect(&schedule, &MaintenanceSchedule::windowEnded, &schedule,
                     [&](const MaintenanceWindow &) { stillInMaintenanceWhenEnded << schedule.isInMaintenance(1, 2); });

    clock.setNow(utc(2024, 1, 1, 12, 9));
    schedule.sweep();
    EXPECT_FALSE(schedule.isInMaintenance(1, 2));
    EXPECT_TRUE(started.isEmpty());

    const quint64 revisionBefore = schedule.revision();
    clock.setNow(utc(2024, 1, 1, 12, 10));
    // At its exact start instant the window opens, and the signal, log line and revision change
    // all come from this one sweep.
    schedule.sweep();
    EXPECT_TRUE(schedule.isInMaintenance(1, 2));
    EXPECT_FALSE(schedule.isInMaintenance(1, 3));
    EXPECT_EQ(started, QList<int>{id});
    EXPECT_NE(schedule.revision(), revisionBefore);
    // value(0) is the newest log line, here the (0310) start line.
    EXPECT_EQ(log.lines().value(0), QStringLiteral("(0310) 2024/01/01 12:10:00 メンテナンス開始 ID001 Outlet2 "
                                                   "2024/01/01 12:10 - 2024/01/01 12:20 [taro] ファーム更新"));

    // Nothing moved: no line, no signal, the same revision.
    const quint64 revisionOpen = schedule.revision();
    schedule.sweep();
    EXPECT_EQ(schedule.revision(), revisionOpen);
    EXPECT_EQ(started.size(), 1);

    clock.setNow(utc(2024, 1, 1, 12, 20));
    schedule.sweep();
    EXPECT_EQ(stillInMaintenanceWhenEnded, QList<bool>{false});
    EXPECT_FALSE(schedule.isInMaintenance(1, 2));
    EXPECT_EQ(log.lines().value(0), QStringLiteral("(0311) 2024/01/01 12:20:00 メンテナンス終了 ID001 Outlet2 "
                                                   "2024/01/01 12:10 - 2024/01/01 12:20 [taro] ファーム更新"));
    EXPECT_TRUE(schedule.all().isEmpty()); // a one-off window that is over is dropped
}

TEST_F(MaintenanceCore, DeletingAnOpenWindowEndsIt) {
    const int id = add(weekly(Monday, QTime(11, 0), QTime(13, 0))); // 2024-01-01 is a Monday
    // The window is open at 12:00 without any sweep, and Device scope covers outlet 5 as well.
    ASSERT_TRUE(schedule.isInMaintenance(1, 5));
    bool ended = false;
    QObject::connect(&schedule, &MaintenanceSchedule::windowEnded, &schedule, [&](const MaintenanceWindow &window) {
        ended = window.id == id;
    });
    // Removing an open window emits windowEnded and logs an (0311) end line at the current time.
    ASSERT_TRUE(schedule.remove(id, QStringLiteral("taro")));
    EXPECT_TRUE(ended);
    EXPECT_FALSE(schedule.isInMaintenance(1, 5));
    EXPECT_TRUE(log.lines().value(0).startsWith(QStringLiteral("(0311) 2024/01/01 12:00:00 メンテナンス終了 ID001 毎週 月")));
}

TEST_F(MaintenanceCore, WhatEachScopeCovers) {
    // Every window here starts now, so it is open as soon as it is added.
    const QDateTime now = clock.now();
    MaintenanceWindow outlet = oneOff(now, now.addSecs(3600), 1, 2);
    MaintenanceWindow device = oneOff(now, now.addSecs(3600));
    device.scope = MaintenanceScope::Device;
    device.row = 3;
    MaintenanceWindow group = oneOff(now, now.addSecs(3600));
    group.scope = MaintenanceScope::Group;
    // In the map, G001 holds rows 1 and 2, so row 3 (G002) and row 4 (no group) are outside.
    group.group = QStringLiteral("G001");
    const struct {
        const char *label;
        MaintenanceWindow window;
        QList<std::pair<int, int>> covered;
        QList<std::pair<int, int>> notCovered;
    } cases[] = {
        {"outlet", outlet, {{1, 2}}, {{1, 1}, {1, 3}, {2, 2}}},
        {"device", device, {{3, 1}, {3, 8}}, {{1, 1}, {2, 1}, {4, 1}}},
        {"group", group, {{1, 1}, {1, 8}, {2, 4}}, {{3, 1}, {4, 1}}},
    };
    for (const auto &c : cases) {
        const int id = add(c.window);
        // covers checks the window on its own, while isInMaintenance checks the whole schedule.
        // Each window is removed after its case, so they do not overlap.
        for (const auto &[row, o] : c.covered) {
            EXPECT_TRUE(schedule.isInMaintenance(row, o)) << c.label << " " << row << "/" << o;
            EXPECT_TRUE(schedule.covers(c.window, row, o)) << c.label << " " << row << "/" << o;
        }
        for (const auto &[row, o] : c.notCovered) {
            EXPECT_FALSE(schedule.isInMaintenance(row, o)) << c.label << " " << row << "/" << o;
            EXPECT_FALSE(schedule.covers(c.window, row, o)) << c.label << " " << row << "/" << o;
        }
        ASSERT_TRUE(schedule.remove(id, QStringLiteral("taro")));
    }

    // A device that joins the group is covered from the next sweep on, one that leaves is not.
    add(group);
    groups[3] = QStringLiteral("G001");
    groups.remove(2);
    // The sweep reads the group lookup again, picking up row 3 joining and row 2 leaving.
    schedule.sweep();
    EXPECT_TRUE(schedule.isInMaintenance(3, 1));
    EXPECT_FALSE(schedule.isInMaintenance(2, 1));
}

TEST_F(MaintenanceCore, FileLinesReadBackTheSame) {
    MaintenanceWindow group = oneOff(utc(2024, 1, 2, 0, 0), utc(2024, 1, 3, 6, 30));
    group.scope = MaintenanceScope::Group;
    group.group = QStringLiteral("G002");
    // The comma in the comment stays intact because the comment is the last field of the file
    // line.
    group.comment = QStringLiteral("停電, 工事");
    add(group);
    add(weekly(Sunday | Monday, QTime(22, 0), QTime(2, 0)));
    add(oneOff(utc(2024, 1, 5, 9, 0), utc(2024, 1, 5, 10, 0), 12, 8));
    // Each line holds MNT, id, scope letter, row, outlet, group code, timing (1 one-off, W
    // weekly), start, end, a seven-character day mask from Monday to Sunday, from, to, user and
    // comment. Fields a scope or timing does not use are written as 0 or left empty.
    const QStringList written = schedule.fileLines();
    EXPECT_EQ(written, (QStringList{
        QStringLiteral("MNT,1,G,0,0,G002,1,2024/01/02 00:00,2024/01/03 06:30,0000000,,,taro,停電, 工事"),
        QStringLiteral("MNT,2,D,1,0,,W,,,1000001,22:00,02:00,taro,定期点検"),
        QStringLiteral("MNT,3,O,12,8,,1,2024/01/05 09:00,2024/01/05 10:00,0000000,,,taro,ファーム更新"),
    }));

    MaintenanceSchedule reread(clock, log, [](int) { return QString(); }, Utc);
    // readFileLines returns the lines it could not read, so an empty result means every line was
    // taken.
    EXPECT_TRUE(reread.readFileLines(written).isEmpty());
    EXPECT_EQ(reread.all(), schedule.all());
    EXPECT_EQ(reread.fileLines(), written);
    // Ids go on after the highest one read.
    int id = 0;
    ASSERT_TRUE(reread.save(weekly(Monday, QTime(1, 0), QTime(2, 0)), QStringLiteral("taro"), nullptr, &id));
    // The next id follows the highest read, 3, so it is 4.
    EXPECT_EQ(id, 4);
}

TEST_F(MaintenanceCore, IdsNeverRepeatEvenFromTheTopOfTheRange) {
    const QString first = QStringLiteral("MNT,1,D,1,0,,W,,,1000000,09:00,10:00,taro,first");
    const QString nextToTop = QStringLiteral("MNT,2147483646,D,2,0,,W,,,1000000,09:00,10:00,taro,next to top");
    ASSERT_TRUE(schedule.readFileLines({first, nextToTop}).isEmpty());
    // 2147483647 is the largest int, one above the highest id read.
    EXPECT_EQ(add(weekly(Monday, QTime(1, 0), QTime(2, 0))), 2147483647);

    // No id is left above the highest: the add is refused, and no window is replaced or added.
    const QStringList held = schedule.fileLines();
    int id = 0;
    QString problem;
    // With no id left above the largest int, the add is refused: the id out-parameter stays 0 and
    // the problem mentions the limit.
    EXPECT_FALSE(
        schedule.save(oneOff(utc(2024, 1, 2, 0, 0), utc(2024, 1, 2, 1, 0)), QStringLiteral("taro"), &problem, &id));
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(problem.contains(QStringLiteral("上限"))) << problem.toStdString();
    EXPECT_EQ(schedule.fileLines(), held);

    // A deleted highest id is not given again in the same run.
    MaintenanceSchedule other(
        clock, log, [](int) { return QString(); }, Utc);
    ASSERT_TRUE(
        other.readFileLines({first, QStringLiteral("MNT,7,D,1,0,,W,,,1000000,09:00,10:00,taro,seven")}).isEmpty());
    ASSERT_TRUE(other.remove(7, QStringLiteral("taro")));
    ASSERT_TRUE(other.save(weekly(Monday, QTime(1, 0), QTime(2, 0)), QStringLiteral("taro"), nullptr, &id));
    // Id 7 was issued once, so after its removal the next add still gets 8, not 2.
    EXPECT_EQ(id, 8);
}

TEST_F(MaintenanceCore, BrokenLinesAreNamedAndLeftOut) {
    const QString good = QStringLiteral("MNT,5,D,1,0,,W,,,1000000,09:00,10:00,taro,ok");
    // Each broken line breaks one rule. They include an id of 0, an id already taken by the good
    // line, a bad scope, outlet 9, a group window without a code, a bad timing, an empty or
    // eight-day mask, a bad time, an end before its start, an unreadable start, an empty user, an
    // empty comment, and too few fields.
    const QStringList broken{
        QStringLiteral("MNT,0,D,1,0,,W,,,1000000,09:00,10:00,taro,id zero"),
        QStringLiteral("MNT,5,D,2,0,,W,,,1000000,09:00,10:00,taro,same id twice"),
        QStringLiteral("MNT,6,X,1,0,,W,,,1000000,09:00,10:00,taro,bad scope"),
        QStringLiteral("MNT,7,O,1,9,,W,,,1000000,09:00,10:00,taro,outlet nine"),
        QStringLiteral("MNT,8,G,0,0,,W,,,1000000,09:00,10:00,taro,no group"),
        QStringLiteral("MNT,9,D,1,0,,Q,,,1000000,09:00,10:00,taro,bad timing"),
        QStringLiteral("MNT,10,D,1,0,,W,,,0000000,09:00,10:00,taro,no day"),
        QStringLiteral("MNT,11,D,1,0,,W,,,10000002,09:00,10:00,taro,eight days"),
        QStringLiteral("MNT,12,D,1,0,,W,,,1000000,9時,10:00,taro,bad time"),
        QStringLiteral("MNT,13,D,1,0,,1,2024/01/02 10:00,2024/01/02 09:00,0000000,,,taro,end first"),
        QStringLiteral("MNT,14,D,1,0,,1,tomorrow,2024/01/02 09:00,0000000,,,taro,bad start"),
        QStringLiteral("MNT,15,D,1,0,,W,,,1000000,09:00,10:00,,no user"),
        QStringLiteral("MNT,16,D,1,0,,W,,,1000000,09:00,10:00,taro,"),
        QStringLiteral("MNT,17,D,1"),
    };
    // The unreadable lines come back in input order, and only the good line is kept.
    EXPECT_EQ(schedule.readFileLines(QStringList{good} + broken), broken);
    EXPECT_EQ(schedule.fileLines(), QStringList{good});
}

// The station with one registered device (row 1, group G001), its icons listed by a real datagram.
class MaintenanceStation : public ::testing::Test {
protected:
    // A null incidentFile means no file is written, while an empty but non-null array writes an
    // empty file.
    void bootWith(const QByteArray &incidentFile = {}) {
        DeviceConfigLines device;
        device.mac = QStringLiteral("02:A7:C4:00:00:01");
        rig.writeRegistry({{1, device}});
        rig.writeSettings();
        if (!incidentFile.isNull()) {
            QFile file(rig.path(QStringLiteral("zotowl.inc")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(incidentFile);
        }
        rig.boot();
        // Monitoring is started before the datagram is sent, so the datagram lists the icons.
        ASSERT_TRUE(rig.station->OwlStart());
        // Outlet 2 in alarm, so an acknowledgement read from the file stays.
        DeviceStatus status = fourOutletStatus(1);
        status.ping.outlets[1].words[PingRecord::Verdict] = VerdictAbnormal;
        ASSERT_TRUE(rig.send(DatagramBuilder::notification(status)));
    }

    // Only lines of the 2024-01-01 syslog whose text starts with the given code are returned.
    QStringList syslogWith(const QString &code) const {
        QStringList found;
        for (const QString &line : rig.fileLines(QStringLiteral("syslog240101.log")))
            if (line.startsWith(code))
                found << line;
        return found;
    }

    // The icon must exist, and both the maintenance role and the accessible text suffix must show
    // the mark.
    bool iconMarked(int row, int outlet) const {
        const IconListModel &icons = rig.station->icons();
        const int index = icons.indexOfKey(IconListModel::keyOf(row, outlet));
        return index >= 0 && icons.data(icons.index(index), IconListModel::InMaintenanceRole).toBool() &&
               icons.data(icons.index(index), Qt::AccessibleTextRole).toString().endsWith(QStringLiteral(" メンテナンス中"));
    }

    Rig rig;
};

TEST_F(MaintenanceStation, TheClockTimerOpensAndEndsAWindowAndTheIconsFollow) {
    bootWith();
    MaintenanceSchedule &schedule = rig.station->maintenance();
    MaintenanceWindow window;
    window.scope = MaintenanceScope::Group;
    window.group = QStringLiteral("G001");
    window.comment = QStringLiteral("電源工事");
    window.start = rig.clock.now().addSecs(600);
    window.end = rig.clock.now().addSecs(1200);
    ASSERT_TRUE(schedule.save(window, QStringLiteral("taro")));
    EXPECT_FALSE(iconMarked(1, 2));
    // The incident file is rewritten on save, with the window as its one MNT line.
    EXPECT_EQ(rig.fileLines(QStringLiteral("zotowl.inc")),
              QStringList{QStringLiteral("MNT,1,G,0,0,G001,1,2024/01/01 12:10,2024/01/01 12:20,0000000,,,taro,電源工事")});

    rig.clock.advanceSeconds(600);
    // Timer5Timer runs the sweep, and a group window marks every icon of the device in the group.
    rig.station->Timer5Timer();
    EXPECT_TRUE(schedule.isInMaintenance(1, 2));
    EXPECT_TRUE(iconMarked(1, 1));
    EXPECT_TRUE(iconMarked(1, 2));
    EXPECT_EQ(syslogWith(QStringLiteral("(0310)")),
              QStringList{QStringLiteral("(0310) 2024/01/01 12:10:00 メンテナンス開始 グループ G001 "
                                         "2024/01/01 12:10 - 2024/01/01 12:20 [taro] 電源工事")});

    rig.clock.advanceSeconds(600);
    rig.station->Timer5Timer();
    EXPECT_FALSE(iconMarked(1, 2));
    EXPECT_EQ(syslogWith(QStringLiteral("(0311)")).size(), 1);
    // The one-off window is dropped once over, which leaves the incident file with no lines.
    EXPECT_TRUE(rig.fileLines(QStringLiteral("zotowl.inc")).isEmpty());
}

TEST_F(MaintenanceStation, AcknowledgementsWindowsAndUnknownLinesSurviveARestart) {
    // The file mixes an unrecognised WATCH line, a window and an acknowledgement, in CRLF lines
    // with Shift-JIS text.
    const QByteArray file = QByteArrayLiteral("WATCH,1,2,later\r\nMNT,4,D,1,0,,W,,,1111111,00:00,23:59,taro,") +
                            sjis::encode(QStringLiteral("常時")) +
                            QByteArrayLiteral("\r\nACK,1,2,taro,2024/01/01 11:00:00,,1,") +
                            sjis::encode(QStringLiteral("夜間対応")) + QByteArrayLiteral("\r\n");
    bootWith(file);
    EXPECT_TRUE(rig.notices.isEmpty());
    // The acknowledgement of outlet 2 stays because bootWith put outlet 2 in alarm.
    EXPECT_TRUE(rig.station->acknowledgements().isAcknowledged(1, 2));
    // The weekly window covers every day from 00:00 to 23:59, so it is open at the 12:00 boot.
    EXPECT_TRUE(rig.station->maintenance().isInMaintenance(1, 3));
    EXPECT_TRUE(iconMarked(1, 3));

    MaintenanceWindow outlet;
    outlet.scope = MaintenanceScope::Outlet;
    outlet.row = 1;
    outlet.outlet = 4;
    outlet.comment = QStringLiteral("交換");
    outlet.start = rig.clock.now().addSecs(3600);
    outlet.end = rig.clock.now().addSecs(7200);
    ASSERT_TRUE(rig.station->maintenance().save(outlet, QStringLiteral("jiro")));
    // The rewritten file puts the acknowledgement first, then the windows by id with the new one
    // as 5 after the 4 read, and keeps the unknown WATCH line at the end.
    const QByteArray expected = QByteArrayLiteral("ACK,1,2,taro,2024/01/01 11:00:00,,1,") +
                                sjis::encode(QStringLiteral("夜間対応")) +
                                QByteArrayLiteral("\r\nMNT,4,D,1,0,,W,,,1111111,00:00,23:59,taro,") +
                                sjis::encode(QStringLiteral("常時")) +
                                QByteArrayLiteral("\r\nMNT,5,O,1,4,,1,2024/01/01 13:00,2024/01/01 14:00,0000000,,,jiro,") +
                                sjis::encode(QStringLiteral("交換")) + QByteArrayLiteral("\r\nWATCH,1,2,later\r\n");
    QFile written(rig.path(QStringLiteral("zotowl.inc")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), expected);
    written.close();

    // The old station is destroyed before the second boot, which starts from the file just
    // written.
    rig.station.reset();
    rig.boot();
    EXPECT_TRUE(rig.notices.isEmpty());
    EXPECT_EQ(rig.station->maintenance().all().size(), 2);
    EXPECT_TRUE(rig.station->maintenance().isInMaintenance(1, 1));
    // Saving after the reboot must reproduce the same bytes, so nothing is lost or reordered over
    // a restart.
    ASSERT_TRUE(rig.station->saveIncidentFile());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), expected);
}

TEST_F(MaintenanceStation, AnUnreadableWindowIsToldKeptAsideAndTheStartGoesOn) {
    // The second line has no day, so it cannot be read.
    const QByteArray broken = QByteArrayLiteral("MNT,1,D,1,0,,W,,,1111111,00:00,23:59,taro,ok\r\nMNT,2,D,1,0,,W,,,0000000,01:00,02:00,taro,no day\r\n");
    bootWith(broken);
    // A single notice reports the unreadable window lines, while the readable window still
    // applies.
    ASSERT_EQ(rig.notices.size(), 1);
    EXPECT_TRUE(rig.notices[0].contains(QStringLiteral("メンテナンス予定 1 行"))) << rig.notices[0].toStdString();
    EXPECT_FALSE(syslogWith(QStringLiteral("(0920)")).isEmpty());
    EXPECT_TRUE(rig.station->monitoring());
    EXPECT_TRUE(rig.station->maintenance().isInMaintenance(1, 1));

    // The remove rewrites the file. Afterwards one copy named zotowl.inc.unreadable-* holds the
    // original bytes, and the broken line is not written back.
    ASSERT_TRUE(rig.station->maintenance().remove(1, QStringLiteral("taro")));
    const QStringList copies = QDir(rig.dir.path()).entryList({QStringLiteral("zotowl.inc.unreadable-*")});
    ASSERT_EQ(copies.size(), 1);
    QFile copy(rig.dir.filePath(copies[0]));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), broken);
    EXPECT_TRUE(rig.fileLines(QStringLiteral("zotowl.inc")).isEmpty());
}

} // namespace
