// Power schedules: when a run fires (once, across midnight and daylight-saving changes), what is
// missed and never replayed, the maintenance window saved around a run, the file lines, and the
// station that owns them (clock timer, the shared acknowledgement file, the notification gate).

#include "data/passcodec.h"
#include "data/settings.h"
#include "evaluation/evaluator.h"
#include "evaluation/logfiles.h"
#include "evaluation/systemlog.h"
#include "models/iconlistmodel.h"
#include "station/maintenanceschedule.h"
#include "station/powerbatch.h"
#include "station/powercommandaudit.h"
#include "station/powerschedule.h"
#include "sim/simtelnetservice.h"
#include "support/stationrig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace stationrig;

namespace {

// Sweeps in UTC never meet a daylight-saving change, so every default rig and expected moment here
// uses it.
const QTimeZone Utc = QTimeZone::utc();

// The second defaults to zero, so utc(2024, 1, 1, 3, 0) is the Monday 03:00 the weekly cases
// expect.
QDateTime utc(int year, int month, int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Utc);
}

// Days form a bit mask from Monday at bit 0 to Sunday at bit 6. The file writes them Monday first,
// so Monday is "1000000" and Saturday | Sunday is "0000011".
constexpr quint8 Monday = 1 << 0;
constexpr quint8 Saturday = 1 << 5;
constexpr quint8 Sunday = 1 << 6;
// All seven day bits are set.
constexpr quint8 EveryDay = 0x7F;

// Builds a weekly reboot of row 1, outlet 2 that the tests change field by field. Its comment also
// becomes the actor name "スケジュール:定期再起動". Zero maintenance minutes is the default.
PowerScheduleEntry weekly(quint8 days, QTime time, int maintenanceMinutes = 0) {
    PowerScheduleEntry entry;
    entry.scope = MaintenanceScope::Outlet;
    entry.row = 1;
    entry.outlet = 2;
    entry.action = PowerAction::Reboot;
    entry.timing = PowerTiming::Weekly;
    entry.days = days;
    entry.time = time;
    entry.comment = QStringLiteral("定期再起動");
    entry.maintenanceMinutes = maintenanceMinutes;
    return entry;
}

// A schedule with its own log and maintenance schedule, in one zone, on a hand-moved clock.
struct ScheduleRig {
    // The clock is set before anything reads it. Each due signal is stored with the clock's
    // moment, so a test can compare when a run fired with the moment it was meant for.
    explicit ScheduleRig(const QTimeZone &zone = Utc, const QDateTime &now = utc(2024, 1, 1, 12, 0)) : zone(zone) {
        clock.setNow(now);
        QObject::connect(&schedule, &PowerSchedule::due, &schedule, [this](const PowerScheduleEntry &entry) {
            fired << Fired{entry, clock.now()};
        });
    }

    // A refused save fails the test, and the id it returns then stays 0.
    int add(const PowerScheduleEntry &entry) {
        int id = 0;
        QString problem;
        EXPECT_TRUE(schedule.save(entry, QStringLiteral("taro"), &problem, &id)) << problem.toStdString();
        return id;
    }

    // Sweeps every `step` seconds from now until `until`, as the clock timer would.
    void sweepUntil(const QDateTime &until, int step = 1) {
        // std::min keeps the last step from passing `until`. Sweeping from 02:58 to 03:05 with
        // step 1 makes 420 sweeps, one of them exactly at 03:00. With step 600 the final step is
        // shortened so it lands on `until`.
        while (clock.now() < until) {
            clock.setNow(std::min(clock.now().addSecs(step), until));
            schedule.sweep();
        }
    }

    // The system-log lines of the code, oldest first, without the code and the time of writing.
    QStringList logged(int code) const {
        // Code 340 becomes "(0340)", padded to four digits. The log lists newest first, so
        // prepending each match leaves the result oldest first.
        const QString prefix = QStringLiteral("(%1)").arg(code, 4, 10, QLatin1Char('0'));
        QStringList found;
        for (const QString &line : log.lines()) {
            if (line.startsWith(prefix))
                found.prepend(line.mid(27));
        }
        return found;
    }

    struct Fired {
        PowerScheduleEntry entry;
        QDateTime at; // the clock when it fired
    };

    // Members are built in declaration order, so zone, clock, settings and the log exist before
    // the maintenance schedule and the power schedule are handed references to them. Moving these
    // members below those two would pass them unbuilt objects.
    QTimeZone zone;
    ManualClock clock;
    Settings settings;
    LogFiles logFiles{clock};
    SystemLog log{settings, clock, logFiles};
    // The lambda answers "G001" for whatever row it is given.
    MaintenanceSchedule maintenance{clock, log, [](int) { return QStringLiteral("G001"); }, zone};
    PowerSchedule schedule{clock, log, maintenance, zone};
    QList<Fired> fired;
};

TEST(PowerScheduleRuns, AWeeklyRebootFiresOnceAtItsTimeAndAgainTheNextWeek) {
    // 2024-01-01 is a Monday.
    ScheduleRig rig(Utc, utc(2024, 1, 1, 2, 58));
    // The rig starts two minutes early on Monday 2024-01-01, so the first run is that day's 03:00.
    rig.add(weekly(Monday, QTime(3, 0)));
    rig.sweepUntil(utc(2024, 1, 1, 3, 5));
    ASSERT_EQ(rig.fired.size(), 1);
    // With one-second steps, the sweep at exactly 03:00 fires the run, and the entry handed to the
    // signal already carries that moment as handled.
    EXPECT_EQ(rig.fired[0].at, utc(2024, 1, 1, 3, 0));
    EXPECT_EQ(rig.fired[0].entry.handled, utc(2024, 1, 1, 3, 0));
    EXPECT_EQ(rig.fired[0].entry.action, PowerAction::Reboot);
    EXPECT_EQ(rig.fired[0].entry.row, 1);
    EXPECT_EQ(rig.fired[0].entry.outlet, 2);
    EXPECT_EQ(rig.fired[0].entry.actorName(), QStringLiteral("スケジュール:定期再起動"));
    // The run line names the device row as ID001, then the outlet, the action, the planned moment,
    // the user who saved the entry and its comment.
    EXPECT_EQ(rig.logged(PowerSchedule::RunCode),
              QStringList{QStringLiteral("電源スケジュール実行 ID001 Outlet2 REBOOT 2024/01/01 03:00 [taro] 定期再起動")});
    EXPECT_TRUE(rig.logged(PowerSchedule::MissedCode).isEmpty());

    // The next occurrence is armed: a week later, once more.
    rig.sweepUntil(utc(2024, 1, 8, 2, 59), 600);
    // Ten-minute steps up to a minute before the next Monday's time fire nothing, so the next
    // occurrence is never brought forward.
    EXPECT_EQ(rig.fired.size(), 1);
    rig.sweepUntil(utc(2024, 1, 8, 3, 5));
    ASSERT_EQ(rig.fired.size(), 2);
    EXPECT_EQ(rig.fired[1].at, utc(2024, 1, 8, 3, 0));
    EXPECT_TRUE(rig.logged(PowerSchedule::MissedCode).isEmpty());
}

TEST(PowerScheduleRuns, AcrossMidnightAndDaylightSavingChanges) {
    // The daylight-saving cases need real zone data; without it the test stops here instead of
    // comparing wrong moments.
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    // Berlin moves its clocks on Sunday 2026-03-29 (02:00 CET -> 03:00 CEST) and on Sunday
    // 2026-10-25 (03:00 CEST -> 02:00 CET).
    const struct {
        const char *label;
        QTimeZone zone;
        quint8 days;
        QTime time;
        QDateTime from;
        QDateTime until;
        QList<QList<QDateTime>> runs; // per run, the moments it may fall on (in UTC)
    } cases[] = {
        {"Sunday and Monday at midnight", Utc, Sunday | Monday, QTime(0, 0), utc(2024, 1, 7, 23, 50),
         utc(2024, 1, 8, 0, 10), {{utc(2024, 1, 8, 0, 0)}}},
        {"a minute before midnight", Utc, EveryDay, QTime(23, 59), utc(2024, 1, 2, 23, 58), utc(2024, 1, 3, 0, 30),
         {{utc(2024, 1, 2, 23, 59)}}},
        {"skipped hour runs after the jump", berlin, Sunday, QTime(2, 30), utc(2026, 3, 29, 0, 0),
         utc(2026, 3, 29, 3, 0), {{utc(2026, 3, 29, 1, 0)}}},
        {"every day over the spring change", berlin, EveryDay, QTime(2, 30), utc(2026, 3, 27, 23, 0),
         utc(2026, 3, 30, 3, 0), {{utc(2026, 3, 28, 1, 30)}, {utc(2026, 3, 29, 1, 0)}, {utc(2026, 3, 30, 0, 30)}}},
        {"repeated hour runs once", berlin, Sunday, QTime(2, 30), utc(2026, 10, 24, 23, 0), utc(2026, 10, 25, 3, 0),
         {{utc(2026, 10, 25, 0, 30), utc(2026, 10, 25, 1, 30)}}},
        {"every day over the autumn change", berlin, EveryDay, QTime(2, 30), utc(2026, 10, 23, 23, 0),
         utc(2026, 10, 26, 3, 0),
         {{utc(2026, 10, 24, 0, 30)}, {utc(2026, 10, 25, 0, 30), utc(2026, 10, 25, 1, 30)}, {utc(2026, 10, 26, 1, 30)}}},
    };
    // Each case gets a fresh rig in its zone and sweeps every 15 s. On 2026-03-29, 02:30 local
    // does not exist, and the run falls at 01:00 UTC, which is 03:00 CEST just after the jump. On
    // 2026-10-25, 02:30 happens at 00:30 and again at 01:30 UTC; either is accepted, but there is
    // only one run.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ScheduleRig rig(c.zone, c.from);
        rig.add(weekly(c.days, c.time));
        rig.sweepUntil(c.until, 15);
        ASSERT_EQ(rig.fired.size(), c.runs.size());
        for (int run = 0; run < int(c.runs.size()); ++run) {
            // handled is compared in UTC, so the same instant matches whatever offset it carries.
            const QDateTime moment = rig.fired[run].entry.handled.toUTC();
            EXPECT_TRUE(c.runs[run].contains(moment)) << run << " ran for " << moment.toString(Qt::ISODate).toStdString();
            // Fired at the first sweep after its moment.
            EXPECT_GE(rig.fired[run].at, moment);
            // Together with the line above, the run fires at or after its moment and less than one
            // 15 s step later, that is, at the first sweep after it.
            EXPECT_LT(rig.fired[run].at, moment.addSecs(15));
        }
        // Daylight-saving changes never turn an occurrence into a missed one.
        EXPECT_TRUE(rig.logged(PowerSchedule::MissedCode).isEmpty());
    }
}

// The entry as the file would hold it after the run of 2024-01-01 03:00 (a Monday).
const QString HandledWeekAgo =
    QStringLiteral("PWS,1,O,1,2,,REBOOT,W,,1000000,03:00,0,2024-01-01T03:00:00Z,,taro,定期再起動");

// The file entry was handled on 2024-01-01 03:00, so the next occurrences are 01/08 and 01/15 at
// 03:00. Only the latest occurrence runs, and only while the clock is at most 60 s past it:
// 03:01:00 still runs, 03:01:01 is missed. Every older occurrence is logged as missed and never
// run.
TEST(PowerScheduleRuns, WhatWasMissedIsLoggedAndNeverReplayedOnlyTheLatestWithinTheGraceRuns) {
    const QString missed8 = QStringLiteral("電源スケジュール見送り ID001 Outlet2 REBOOT 2024/01/08 03:00 [taro] 定期再起動");
    const QString missed15 = QStringLiteral("電源スケジュール見送り ID001 Outlet2 REBOOT 2024/01/15 03:00 [taro] 定期再起動");
    const struct {
        const char *label;
        QDateTime now;
        QStringList missed;
        bool runs;
    } cases[] = {
        {"two occurrences later", utc(2024, 1, 15, 12, 0), {missed8, missed15}, false},
        {"the latest just passed", utc(2024, 1, 15, 3, 0, 30), {missed8}, true},
        {"the latest at the end of the grace", utc(2024, 1, 15, 3, 1, 0), {missed8}, true},
        {"the latest a second after the grace", utc(2024, 1, 15, 3, 1, 1), {missed8, missed15}, false},
        {"nothing passed yet", utc(2024, 1, 8, 2, 59), {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ScheduleRig rig(Utc, c.now);
        // readFileLines returns the lines it could not read, so an empty list means the entry was
        // taken.
        ASSERT_TRUE(rig.schedule.readFileLines({HandledWeekAgo}).isEmpty());
        rig.schedule.sweep();
        EXPECT_EQ(rig.logged(PowerSchedule::MissedCode), c.missed);
        ASSERT_EQ(rig.fired.size(), c.runs ? 1 : 0);
        if (c.runs) {
            EXPECT_EQ(rig.fired[0].entry.handled, utc(2024, 1, 15, 3, 0));
        }
        // Handled once: the next sweeps add nothing.
        rig.clock.advanceSeconds(1);
        // After one more second and two more sweeps, neither the missed lines nor the runs grow,
        // since each occurrence is handled once.
        rig.schedule.sweep();
        rig.schedule.sweep();
        EXPECT_EQ(rig.logged(PowerSchedule::MissedCode), c.missed);
        EXPECT_EQ(rig.fired.size(), c.runs ? 1 : 0);
        // nextRun looks past every handled occurrence. Before 01/08 03:00 it is that occurrence.
        // Otherwise 01/08 and 01/15 are both handled, run or missed, and the next run is 01/22.
        EXPECT_EQ(*rig.schedule.nextRun(rig.schedule.all()[0]), c.now < utc(2024, 1, 8, 3, 0) ? utc(2024, 1, 8, 3, 0)
                                                                                             : utc(2024, 1, 22, 3, 0));
    }
}

TEST(PowerScheduleRuns, AOneOffInThePastAtStartIsMissedAndDoneAClockJumpForwardMissesWhatItSkips) {
    ScheduleRig rig(Utc, utc(2024, 1, 1, 12, 0));
    // The one-off (device scope, row 3, timing 1, at 2024/01/01 10:00, handled 09:00) is already
    // past at the 12:00 start. It is logged as missed at the first sweep and never fires.
    ASSERT_TRUE(rig.schedule
                    .readFileLines({QStringLiteral("PWS,4,D,3,0,,OFF,1,2024/01/01 10:00,0000000,,0,2024-01-01T09:00:00Z,,"
                                                   "hanako,棚卸し")})
                    .isEmpty());
    rig.schedule.sweep();
    EXPECT_TRUE(rig.fired.isEmpty());
    EXPECT_EQ(rig.logged(PowerSchedule::MissedCode),
              QStringList{QStringLiteral("電源スケジュール見送り ID003 OFF 2024/01/01 10:00 [hanako] 棚卸し")});
    // Kept, done: no next run.
    ASSERT_EQ(rig.schedule.all().size(), 1);
    // A handled one-off stays in the list but has no next run.
    EXPECT_FALSE(rig.schedule.nextRun(rig.schedule.all()[0]).has_value());

    // A running schedule whose clock jumps two weeks and 20 s past a Monday 13:00.
    rig.add(weekly(Monday, QTime(13, 0)));
    // The clock jumps from Monday 12:00 to 01/15 13:00:20, inside the 60 s grace. Only 01/15 runs,
    // while 01/01 13:00 and 01/08 13:00 are both missed.
    rig.clock.setNow(utc(2024, 1, 15, 13, 0, 20));
    rig.schedule.sweep();
    ASSERT_EQ(rig.fired.size(), 1);
    EXPECT_EQ(rig.fired[0].entry.handled, utc(2024, 1, 15, 13, 0));
    // mid(1) skips the one-off's missed line written earlier. The ID in these lines is the device
    // row (3, then 1), not the schedule id.
    EXPECT_EQ(rig.logged(PowerSchedule::MissedCode).mid(1),
              (QStringList{QStringLiteral("電源スケジュール見送り ID001 Outlet2 REBOOT 2024/01/01 13:00 [taro] 定期再起動"),
                           QStringLiteral("電源スケジュール見送り ID001 Outlet2 REBOOT 2024/01/08 13:00 [taro] 定期再起動")}));
}

TEST(PowerScheduleRuns, RefusesEntriesItCannotKeep) {
    ScheduleRig rig;
    const PowerScheduleEntry good = weekly(Monday, QTime(3, 0));
    // Each case copies the good entry and changes one field, so each refusal tests a single rule.
    const auto changed = [&good](const std::function<void(PowerScheduleEntry &)> &change) {
        PowerScheduleEntry entry = good;
        change(entry);
        return entry;
    };
    const struct {
        const char *label;
        PowerScheduleEntry entry;
        const char *problem; // a part of the refusal, or none when taken
    } cases[] = {
        {"as it is", good, nullptr},
        {"empty comment", changed([](PowerScheduleEntry &e) { e.comment = QStringLiteral(" "); }), "コメントを入力"},
        {"comment over 60", changed([](PowerScheduleEntry &e) { e.comment = QString(61, QLatin1Char('a')); }), "60 文字"},
        {"comment with a line break", changed([](PowerScheduleEntry &e) { e.comment = QStringLiteral("a\nb"); }), "改行"},
        {"comment not Shift-JIS", changed([](PowerScheduleEntry &e) { e.comment = QStringLiteral("再起動😀"); }), "保存できない"},
        {"outlet 9", changed([](PowerScheduleEntry &e) { e.outlet = 9; }), "出力は 1 から 8"},
        {"no group", changed([](PowerScheduleEntry &e) { e.scope = MaintenanceScope::Group; }), "グループを選んで"},
        {"no day", changed([](PowerScheduleEntry &e) { e.days = 0; }), "曜日"},
        {"negative maintenance", changed([](PowerScheduleEntry &e) { e.maintenanceMinutes = -1; }), "0 から 1440 分"},
        {"a day of maintenance", changed([](PowerScheduleEntry &e) { e.maintenanceMinutes = 1440; }), nullptr},
        {"one-off without a time", changed([](PowerScheduleEntry &e) { e.timing = PowerTiming::OneOff; }), "日時を指定"},
        {"one-off now", changed([&rig](PowerScheduleEntry &e) {
             e.timing = PowerTiming::OneOff;
             e.at = rig.clock.now();
         }), "現在より後"},
        {"one-off in a minute", changed([&rig](PowerScheduleEntry &e) {
             e.timing = PowerTiming::OneOff;
             e.at = rig.clock.now().addSecs(60);
         }), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QString problem;
        // save succeeds exactly when no problem is expected, and a refused save leaves a message
        // containing the expected words.
        EXPECT_EQ(rig.schedule.save(c.entry, QStringLiteral("taro"), &problem), c.problem == nullptr);
        if (c.problem) {
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problem))) << problem.toStdString();
        } else {
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        }
    }
    // Three cases are taken: the good entry, 1440 maintenance minutes (the top of the 0 to 1440
    // range) and a one-off a minute ahead. Refused entries add nothing.
    EXPECT_EQ(rig.schedule.all().size(), 3);

    // Edited and deleted with who and what; a deleted entry cannot be saved over.
    PowerScheduleEntry first = rig.schedule.all()[0];
    // The copy keeps the id it was given, so saving it changes that entry instead of adding a new
    // one.
    first.action = PowerAction::Off;
    first.maintenanceMinutes = 15;
    ASSERT_TRUE(rig.schedule.save(first, QStringLiteral("hanako")));
    ASSERT_TRUE(rig.schedule.remove(first.id, QStringLiteral("jiro")));
    // A second removal of the same id returns false.
    EXPECT_FALSE(rig.schedule.remove(first.id, QStringLiteral("jiro")));
    QString problem;
    // A deleted entry cannot come back through save.
    EXPECT_FALSE(rig.schedule.save(first, QStringLiteral("hanako"), &problem));
    EXPECT_TRUE(problem.contains(QStringLiteral("既に削除"))) << problem.toStdString();
    // The first three edit lines come from the three accepted saves. The change line shows the new
    // action and maintenance minutes; the delete line names the remover in parentheses and the
    // last editor in brackets.
    EXPECT_EQ(rig.logged(PowerSchedule::EditedCode).mid(3),
              (QStringList{QStringLiteral("電源スケジュール 変更 ID001 Outlet2 OFF 毎週 月 03:00 メンテナンス 15 分 [hanako] 定期再起動"),
                           QStringLiteral("電源スケジュール 削除 (jiro) ID001 Outlet2 OFF 毎週 月 03:00 メンテナンス 15 分 [hanako] 定期再起動")}));
}

TEST(PowerScheduleMaintenance, AWindowFromAMinuteBeforeTheRunIsSavedOncePerRun) {
    ScheduleRig rig(Utc, utc(2024, 1, 1, 2, 58));
    // Thirty maintenance minutes on the Monday 03:00 run.
    rig.add(weekly(Monday, QTime(3, 0), 30));
    bool heldBackWhenDue = false;
    QObject::connect(&rig.schedule, &PowerSchedule::due, &rig.schedule,
                     [&rig, &heldBackWhenDue](const PowerScheduleEntry &) {
                         // Records whether outlet 2 is already held in maintenance at the moment
                         // the run is handed out.
                         heldBackWhenDue = rig.maintenance.isInMaintenance(1, 2);
                     });
    rig.sweepUntil(utc(2024, 1, 1, 2, 58, 59));
    EXPECT_TRUE(rig.maintenance.all().isEmpty());
    // At 02:59, one minute before the run, the window is saved as a one-off from 02:59 to 03:30,
    // the run plus 30 minutes.
    rig.sweepUntil(utc(2024, 1, 1, 2, 59));
    ASSERT_EQ(rig.maintenance.all().size(), 1);
    const MaintenanceWindow window = rig.maintenance.all()[0];
    EXPECT_EQ(window.scope, MaintenanceScope::Outlet);
    EXPECT_EQ(window.row, 1);
    EXPECT_EQ(window.outlet, 2);
    EXPECT_EQ(window.timing, MaintenanceTiming::OneOff);
    EXPECT_EQ(window.start, utc(2024, 1, 1, 2, 59));
    EXPECT_EQ(window.end, utc(2024, 1, 1, 3, 30));
    EXPECT_EQ(window.comment, QStringLiteral("電源スケジュール: 定期再起動"));
    EXPECT_EQ(window.user, QStringLiteral("スケジュール:定期再起動"));
    EXPECT_TRUE(rig.maintenance.isInMaintenance(1, 2));
    EXPECT_FALSE(rig.maintenance.isInMaintenance(1, 3));

    // A new comment in the last minute keeps the window; a new scope gets its own.
    PowerScheduleEntry edited = rig.schedule.all()[0];
    edited.comment = QStringLiteral("定期再起動 (確認済)");
    // Saving only a new comment within that minute neither adds nor replaces a window.
    ASSERT_TRUE(rig.schedule.save(edited, QStringLiteral("taro")));
    EXPECT_EQ(rig.maintenance.all().size(), 1);
    rig.sweepUntil(utc(2024, 1, 1, 2, 59, 10));
    // Moving the entry to outlet 3 adds a second window for the new outlet, and the first one
    // stays.
    edited.outlet = 3;
    ASSERT_TRUE(rig.schedule.save(edited, QStringLiteral("taro")));
    ASSERT_EQ(rig.maintenance.all().size(), 2);
    EXPECT_EQ(rig.maintenance.all()[1].outlet, 3);

    rig.sweepUntil(utc(2024, 1, 1, 3, 10));
    ASSERT_EQ(rig.fired.size(), 1);
    // The due signal came while the outlet was already held in maintenance.
    EXPECT_TRUE(heldBackWhenDue);
    EXPECT_EQ(rig.maintenance.all().size(), 2);

    // Armed before a crash: a schedule read back from the file does not save the window again.
    rig.clock.setNow(utc(2024, 1, 8, 2, 59, 30));
    // A week later the first run's windows are no longer listed, and one window starting at 02:59
    // is saved for the new run.
    rig.schedule.sweep();
    ASSERT_EQ(rig.maintenance.all().size(), 1);
    EXPECT_EQ(rig.maintenance.all()[0].start, utc(2024, 1, 8, 2, 59));
    PowerSchedule reread(rig.clock, rig.log, rig.maintenance, Utc);
    // fileLines carry the armed moment, so a schedule built from them knows this run's window was
    // saved. It adds none, even when the run fires at 03:00.
    ASSERT_TRUE(reread.readFileLines(rig.schedule.fileLines()).isEmpty());
    reread.sweep();
    rig.clock.setNow(utc(2024, 1, 8, 3, 0));
    reread.sweep();
    EXPECT_EQ(rig.maintenance.all().size(), 1);

    // A comment of 60 characters still makes a window, its comment cut to 60.
    PowerScheduleEntry longComment = weekly(Monday, QTime(4, 0), 5);
    longComment.comment = QString(60, QChar(0x3042));
    rig.add(longComment);
    // A minute before Monday 04:00 the new entry's window is saved. Its comment, prefix plus 60
    // characters, is cut to 60.
    rig.clock.setNow(utc(2024, 1, 8, 3, 59));
    rig.schedule.sweep();
    const QList<MaintenanceWindow> windows = rig.maintenance.all();
    ASSERT_FALSE(windows.isEmpty());
    EXPECT_EQ(windows.last().start, utc(2024, 1, 8, 3, 59));
    EXPECT_EQ(windows.last().comment, (QStringLiteral("電源スケジュール: ") + longComment.comment).left(60));
}

TEST(PowerScheduleMaintenance, AWindowAtTheTopOfTheIdRangeIsNeverOverwrittenByARunsWindow) {
    ScheduleRig rig(Utc, utc(2024, 1, 1, 2, 58));
    // The second window holds id 2147483647, the largest value an int can hold, so no id follows
    // it.
    const QStringList windows{QStringLiteral("MNT,1,D,5,0,,W,,,0000001,09:00,10:00,hanako,first"),
                              QStringLiteral("MNT,2147483647,D,6,0,,W,,,0000001,09:00,10:00,hanako,top")};
    ASSERT_TRUE(rig.maintenance.readFileLines(windows).isEmpty());
    rig.add(weekly(Monday, QTime(3, 0), 30));
    rig.sweepUntil(utc(2024, 1, 1, 2, 59));
    // The run's window cannot be saved: said so, and both windows are kept as they were.
    EXPECT_EQ(rig.maintenance.fileLines(), windows);
    // The maintenance file lines stay exactly as read, so no window was replaced. The refusal
    // appears once as an edit-code line that mentions the limit.
    const QStringList refused = rig.logged(PowerSchedule::EditedCode).filter(QStringLiteral("登録できません"));
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].contains(QStringLiteral("上限"))) << refused[0].toStdString();
    rig.sweepUntil(utc(2024, 1, 1, 3, 1));
    // The run itself still fires, without its window.
    EXPECT_EQ(rig.fired.size(), 1);

    // The schedule's own ids: the next after the top of the range is refused, nothing replaced.
    PowerSchedule schedules(rig.clock, rig.log, rig.maintenance, Utc);
    // The schedule's own ids follow the same rule: with the top id taken, the save fails, id stays
    // 0 and the lines stay as read.
    const QString top = QStringLiteral("PWS,2147483647,D,1,0,,ON,W,,1000000,09:00,0,2024-01-01T12:00:00Z,,taro,top");
    const QString first = QStringLiteral("PWS,1,D,1,0,,OFF,W,,1000000,10:00,0,2024-01-01T12:00:00Z,,taro,first");
    ASSERT_TRUE(schedules.readFileLines({first, top}).isEmpty());
    int id = 0;
    QString problem;
    EXPECT_FALSE(schedules.save(weekly(Monday, QTime(4, 0)), QStringLiteral("taro"), &problem, &id));
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(problem.contains(QStringLiteral("上限"))) << problem.toStdString();
    EXPECT_EQ(schedules.fileLines(), (QStringList{first, top}));
}

TEST(PowerScheduleFile, LinesReadBackTheSameAndBrokenOnesAreNamed) {
    ScheduleRig rig(Utc, utc(2024, 1, 1, 12, 0));
    // A group-scope entry with row 0 and a comma in its comment; the one-off below has device
    // scope, outlet 0, no days and no time.
    PowerScheduleEntry group = weekly(Saturday | Sunday, QTime(22, 15), 45);
    group.scope = MaintenanceScope::Group;
    group.group = QStringLiteral("G002");
    group.action = PowerAction::On;
    group.comment = QStringLiteral("週末, 起動");
    rig.add(group);
    PowerScheduleEntry once = weekly(0, QTime());
    once.scope = MaintenanceScope::Device;
    once.row = 12;
    once.action = PowerAction::Off;
    once.timing = PowerTiming::OneOff;
    once.at = utc(2024, 1, 5, 9, 30);
    rig.add(once);
    rig.add(weekly(Monday, QTime(3, 0)));
    const QStringList written = rig.schedule.fileLines();
    // Each line holds the id, the scope letter O, D or G, row, outlet, group, action, timing W or
    // 1, the one-off moment, the days, the weekly time, maintenance minutes, the handled moment
    // (the clock at saving), the armed moment, the user and the comment. The comment comes last,
    // so the comma in the first line reads back as part of it.
    EXPECT_EQ(written, (QStringList{
        QStringLiteral("PWS,1,G,0,0,G002,ON,W,,0000011,22:15,45,2024-01-01T12:00:00Z,,taro,週末, 起動"),
        QStringLiteral("PWS,2,D,12,0,,OFF,1,2024/01/05 09:30,0000000,,0,2024-01-01T12:00:00Z,,taro,定期再起動"),
        QStringLiteral("PWS,3,O,1,2,,REBOOT,W,,1000000,03:00,0,2024-01-01T12:00:00Z,,taro,定期再起動"),
    }));

    PowerSchedule reread(rig.clock, rig.log, rig.maintenance, Utc);
    EXPECT_TRUE(reread.readFileLines(written).isEmpty());
    EXPECT_EQ(reread.all(), rig.schedule.all());
    EXPECT_EQ(reread.fileLines(), written);
    int id = 0;
    // A new entry takes one more than the highest id read, which here gives 4.
    ASSERT_TRUE(reread.save(weekly(Monday, QTime(1, 0)), QStringLiteral("taro"), nullptr, &id));
    EXPECT_EQ(id, 4);

    // The handled and armed moments keep their offset, so the repeated hour reads back the same.
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    PowerSchedule inBerlin(rig.clock, rig.log, rig.maintenance, berlin);
    // The +01:00 offset picks the second 02:30 of 2026-10-25, which is 01:30 UTC.
    const QString secondHalfHour = QStringLiteral(
        "PWS,1,D,1,0,,REBOOT,W,,0000001,02:30,10,2026-10-25T02:30:00+01:00,2026-10-25T02:30:00+01:00,taro,夜間");
    // Written back, the line is unchanged, offset included.
    ASSERT_TRUE(inBerlin.readFileLines({secondHalfHour}).isEmpty());
    EXPECT_EQ(inBerlin.all()[0].handled.toUTC(), utc(2026, 10, 25, 1, 30));
    EXPECT_EQ(inBerlin.fileLines(), QStringList{secondHalfHour});

    const QString good = QStringLiteral("PWS,5,D,1,0,,ON,W,,1000000,09:00,0,2024-01-01T12:00:00Z,,taro,ok");
    // Each line breaks one field. The "same id twice" line repeats the good line's id 5, so the
    // later line is refused.
    const QStringList broken{
        QStringLiteral("PWS,0,D,1,0,,ON,W,,1000000,09:00,0,2024-01-01T12:00:00Z,,taro,id zero"),
        QStringLiteral("PWS,5,D,2,0,,ON,W,,1000000,09:00,0,2024-01-01T12:00:00Z,,taro,same id twice"),
        QStringLiteral("PWS,6,X,1,0,,ON,W,,1000000,09:00,0,2024-01-01T12:00:00Z,,taro,bad scope"),
        QStringLiteral("PWS,7,D,1,0,,BLINK,W,,1000000,09:00,0,2024-01-01T12:00:00Z,,taro,bad action"),
        QStringLiteral("PWS,8,D,1,0,,ON,Q,,1000000,09:00,0,2024-01-01T12:00:00Z,,taro,bad timing"),
        QStringLiteral("PWS,9,D,1,0,,ON,W,,0000000,09:00,0,2024-01-01T12:00:00Z,,taro,no day"),
        QStringLiteral("PWS,10,D,1,0,,ON,W,,1000000,9時,0,2024-01-01T12:00:00Z,,taro,bad time"),
        QStringLiteral("PWS,11,D,1,0,,ON,W,,1000000,09:00,x,2024-01-01T12:00:00Z,,taro,bad minutes"),
        QStringLiteral("PWS,12,D,1,0,,ON,W,,1000000,09:00,0,,,taro,no handled"),
        QStringLiteral("PWS,13,D,1,0,,ON,W,,1000000,09:00,0,2024-01-01T12:00:00Z,yesterday,taro,bad armed"),
        QStringLiteral("PWS,14,D,1,0,,ON,1,tomorrow,0000000,,0,2024-01-01T12:00:00Z,,taro,bad one-off"),
        QStringLiteral("PWS,15,D,1,0,,ON,W,,1000000,09:00,0,2024-01-01T12:00:00Z,,,no user"),
        QStringLiteral("PWS,16,D,1,0,,ON,W,,1000000,09:00,0,2024-01-01T12:00:00Z,,taro,"),
        QStringLiteral("PWS,17,D,1"),
    };
    // readFileLines returns the unreadable lines in their order and keeps only the good entry.
    EXPECT_EQ(reread.readFileLines(QStringList{good} + broken), broken);
    EXPECT_EQ(reread.fileLines(), QStringList{good});
}

// The station with two registered devices (rows 1 and 2, group G001) sounding and mailing every change.
class PowerScheduleStation : public ::testing::Test {
protected:
    // connectOfRow1: the first device's connection setting, when it is to be switched for real.
    void boot(const QByteArray &incidentFile = {}, const QString &connectOfRow1 = {}) {
        QList<std::pair<int, DeviceConfigLines>> devices;
        for (int row : {1, 2}) {
            DeviceConfigLines device;
            // Row 1 gets MAC 02:A7:C4:00:00:01, the row written as two upper-case hex digits.
            device.mac = QStringLiteral("02:A7:C4:00:00:%1").arg(row, 2, 16, QLatin1Char('0')).toUpper();
            device.notifyFlags = QStringLiteral("11110000 11110000");
            // Only row 1 can get a connection setting. With none, a device allows no power
            // control.
            if (row == 1 && !connectOfRow1.isEmpty())
                device.connect = connectOfRow1;
            devices.append({row, device});
        }
        rig.writeRegistry(devices);
        rig.writeSettings({QStringLiteral("LTIME=0")});
        // A default QByteArray is null, so no file is written. An empty but non-null array would
        // still create an empty file.
        if (!incidentFile.isNull()) {
            QFile file(rig.path(QStringLiteral("zotowl.inc")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(incidentFile);
        }
        rig.boot();
        ASSERT_TRUE(rig.station->OwlStart());
        QObject::connect(&rig.station->evaluator(), &Evaluator::soundPlayed, rig.station.get(),
                         [this](int kind) { sounds << kind; });
        QObject::connect(&rig.station->evaluator(), &Evaluator::mailReady, rig.station.get(),
                         [this](int row, const QStringList &lines) {
                             for (const QString &line : lines)
                                 mailLines << QStringLiteral("ID%1 ").arg(row) + line.simplified();
                         });
        // Both outlets are reported on first, so a later off report is a change the station would
        // sound and mail.
        ASSERT_TRUE(sendOutlet2(1, true));
        ASSERT_TRUE(sendOutlet2(2, true));
    }

    // Outlet 2 of the device powered on (its PING answered) or off (its PING unanswered).
    bool sendOutlet2(int device, bool on) {
        DeviceStatus status = fourOutletStatus(quint32(device));
        status.outlets[1].power = on ? 1 : 0;
        // Index 1 is outlet 2. The ping verdict is set together with the power so both read as on
        // or both as off.
        status.ping.outlets[1].words[PingRecord::Verdict] = on ? VerdictNormal : VerdictAbnormal;
        return rig.send(DatagramBuilder::notification(status));
    }

    // Timer5Timer stands in for the clock timer and is called once per simulated second.
    void tickUntil(const QDateTime &until) {
        while (rig.clock.now() < until) {
            rig.clock.advanceSeconds(1);
            rig.station->Timer5Timer();
        }
    }

    QStringList syslog(const QString &code) const {
        QStringList found;
        // Reads the file of 2024-01-01 and keeps the lines whose parenthesised code matches.
        for (const QString &line : rig.fileLines(QStringLiteral("syslog240101.log")))
            if (line.startsWith(QLatin1Char('(') + code + QLatin1Char(')')))
                found << line.mid(27);
        return found;
    }

    Rig rig;
    QList<int> sounds;
    QStringList mailLines;
};

TEST_F(PowerScheduleStation, AnOutletSwitchedOffByItsRunMakesNoSoundAndNoMail) {
    boot();
    // The run switches off at 12:05 with a 10-minute window, and the rig starts at Monday 12:00.
    PowerScheduleEntry off = weekly(Monday, QTime(12, 5), 10); // 2024-01-01 12:00 is a Monday
    off.action = PowerAction::Off;
    off.comment = QStringLiteral("夜間停止");
    ASSERT_TRUE(rig.station->powerSchedule().save(off, QStringLiteral("taro")));
    // What the power batch would bring about: the outlet goes off as the run fires.
    int runs = 0;
    // The handler reports the outlet off as the run fires, while the window saved a minute earlier
    // holds it.
    QObject::connect(&rig.station->powerSchedule(), &PowerSchedule::due, rig.station.get(),
                     [this, &runs](const PowerScheduleEntry &entry) {
                         ++runs;
                         EXPECT_TRUE(sendOutlet2(entry.row, false));
                     });
    // Six simulated minutes pass the 12:05 run exactly once.
    tickUntil(rig.clock.now().addSecs(6 * 60));
    ASSERT_EQ(runs, 1);
    // The off change inside the window makes neither sound nor mail. One run line is written, and
    // exactly one 0310 line.
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_TRUE(mailLines.isEmpty());
    EXPECT_EQ(syslog(QStringLiteral("0340")),
              QStringList{QStringLiteral("電源スケジュール実行 ID001 Outlet2 OFF 2024/01/01 12:05 [taro] 夜間停止")});
    EXPECT_EQ(syslog(QStringLiteral("0310")).size(), 1);

    // The same change outside the scope is heard: the rig would hear it.
    ASSERT_TRUE(sendOutlet2(2, false));
    EXPECT_FALSE(sounds.isEmpty());
    ASSERT_FALSE(mailLines.isEmpty());
    for (const QString &line : std::as_const(mailLines))
        EXPECT_TRUE(line.startsWith(QStringLiteral("ID2 "))) << line.toStdString();
}

TEST_F(PowerScheduleStation, ARunSwitchesItsOutletThroughTheDeviceAndTheAuditNamesTheSchedule) {
    // Port 0 lets the service choose a free port, which is read back through port() for the
    // connection setting.
    SimTelnetService device(SimTelnetService::Setup{});
    QString error;
    ASSERT_TRUE(device.listen(0, &error)) << error.toStdString();
    QList<int> switched;
    QObject::connect(&device, &SimTelnetService::powerCommand, &device,
                     [&switched](SimTelnetService::Power, int outlet) { switched << outlet; });
    // Row 1 connects by telnet to the simulated device, with its password encoded and its port
    // last but two.
    boot({}, QStringLiteral("telnet,127.0.0.1,23,%1,%2,0,1").arg(PassEncode(QStringLiteral("tulip"))).arg(device.port()));
    ASSERT_TRUE(rig.station->powerSchedule().save(weekly(Monday, QTime(12, 1)), QStringLiteral("taro")));

    // The run is at 12:01, so 30 s in nothing is switched yet.
    tickUntil(rig.clock.now().addSecs(30));
    EXPECT_TRUE(switched.isEmpty()); // not before its time
    tickUntil(rig.clock.now().addSecs(60));
    // The conversation with the simulated device takes real time, so the wait allows up to 20000
    // ms.
    ASSERT_TRUE(waitUntil([&] { return !syslog(QStringLiteral("0330")).isEmpty(); }, 20000));
    EXPECT_EQ(switched, QList<int>{2});
    const QStringList audit = syslog(QStringLiteral("0330"));
    ASSERT_EQ(audit.size(), 1);
    // The actor is the schedule's name, and the device's answer is quoted after the result text.
    EXPECT_TRUE(audit[0].endsWith(QStringLiteral("Outlet2 REBOOT [スケジュール:定期再起動] ") +
                                  PowerCommandAudit::resultText(PowerResult::Ok) +
                                  QStringLiteral(" 応答「OK. SIM001>」")))
        << audit[0].toStdString();
    EXPECT_TRUE(waitUntil([&] { return rig.station->scheduledPowerBatches().isEmpty(); }));
}

TEST_F(PowerScheduleStation, ARunWithoutAnOutletThatAllowsPowerControlIsLoggedAndSendsNothing) {
    boot(); // the devices allow no power control
    ASSERT_TRUE(rig.station->powerSchedule().save(weekly(Monday, QTime(12, 1)), QStringLiteral("taro")));
    tickUntil(rig.clock.now().addSecs(90));
    // The run is logged, but no batch starts: there is no 0330 audit line and no batch kept. A
    // 0342 line says there is no outlet to operate.
    EXPECT_EQ(syslog(QStringLiteral("0340")).size(), 1);
    EXPECT_TRUE(syslog(QStringLiteral("0330")).isEmpty());
    EXPECT_TRUE(rig.station->scheduledPowerBatches().isEmpty());
    EXPECT_EQ(syslog(QStringLiteral("0342")).filter(QStringLiteral("操作できるアウトレットがありません")).size(), 1);
}

TEST_F(PowerScheduleStation, EntriesSurviveARestartWithWhatTheFileHoldsAndMissedRunsAreLoggedAtStart) {
    // Handled last on 2023-12-26 (local time): the run of Monday 2024-01-01 03:00 was missed while the
    // station was off.
    const QByteArray pws = QByteArrayLiteral("PWS,3,O,1,2,,REBOOT,W,,1000000,03:00,0,2023-12-26T00:00:00,,taro,") +
                           sjis::encode(QStringLiteral("定期再起動"));
    const QByteArray mnt = QByteArrayLiteral("MNT,4,D,2,0,,W,,,0000001,01:00,02:00,taro,") + sjis::encode(QStringLiteral("点検"));
    // The file mixes a WATCH line, the power entry and a maintenance window in Shift-JIS. The
    // entry's handled moment carries no offset, so it reads as local time.
    boot(QByteArrayLiteral("WATCH,1,2,later\r\n") + pws + QByteArrayLiteral("\r\n") + mnt + QByteArrayLiteral("\r\n"));
    EXPECT_TRUE(rig.notices.isEmpty());
    ASSERT_EQ(rig.station->powerSchedule().all().size(), 1);
    // The Monday 03:00 run fell while the station was off, so it is logged as missed at start and
    // not run.
    EXPECT_EQ(syslog(QStringLiteral("0341")),
              QStringList{QStringLiteral("電源スケジュール見送り ID001 Outlet2 REBOOT 2024/01/01 03:00 [taro] 定期再起動")});

    // The missed run is written as handled (local time with its offset), the other kinds kept in their places.
    const QStringList lines = rig.fileLines(QStringLiteral("zotowl.inc"));
    // The file is rewritten with the missed run as handled: the maintenance line comes first, the
    // power entry second, and the WATCH line stays last.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("MNT,4,D,2,0,,W,,,0000001,01:00,02:00,taro,点検"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("PWS,3,O,1,2,,REBOOT,W,,1000000,03:00,0,2024-01-01T03:00:00")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(",,taro,定期再起動"))) << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("WATCH,1,2,later"));

    // A restart reads it back: nothing more is missed.
    rig.station.reset();
    // Booting again rereads the file, and the missed count stays at one.
    rig.boot();
    EXPECT_TRUE(rig.notices.isEmpty());
    EXPECT_EQ(syslog(QStringLiteral("0341")).size(), 1);
    ASSERT_EQ(rig.station->powerSchedule().all().size(), 1);
    EXPECT_EQ(rig.station->powerSchedule().all()[0].handled, QDateTime(QDate(2024, 1, 1), QTime(3, 0)));
}

TEST(PowerScheduleTargets, ARunSwitchesTheOutletsOfItsScopeThatAllowPowerControl) {
    Rig rig;
    DeviceConfigLines four;
    four.mac = QStringLiteral("02:A7:C4:00:00:01");
    // The connection's last field 1 allows power control; noControl, with 0 there, allows none.
    four.connect = QStringLiteral("telnet,127.0.0.1,23,,23,0,1"); // direct power control
    DeviceConfigLines eight = four;
    eight.mac = QStringLiteral("02:A7:C4:00:00:02");
    // outletPing "8,8" gives eight outlets and "2,2" gives two; the other devices have four.
    eight.outletPing = QStringLiteral("8,8");
    DeviceConfigLines elsewhere = four;
    elsewhere.mac = QStringLiteral("02:A7:C4:00:00:05");
    elsewhere.outletPing = QStringLiteral("2,2");
    // Row 5 is in group G002, so it is left out of a G001 run.
    elsewhere.group = QStringLiteral("G002 グループ2");
    DeviceConfigLines noControl = four;
    noControl.mac = QStringLiteral("02:A7:C4:00:00:06");
    noControl.connect = QStringLiteral("telnet,127.0.0.1,23,,23,0,0");
    rig.writeRegistry({{1, four}, {2, eight}, {5, elsewhere}, {6, noControl}});
    rig.boot();
    const auto outlets = [](int row, int count) {
        QList<IconKey> all;
        for (int outlet = 1; outlet <= count; ++outlet)
            all.append(IconKey{row, outlet});
        return all;
    };
    const auto entry = [](MaintenanceScope scope, int row, int outlet, const QString &group) {
        PowerScheduleEntry e = weekly(Monday, QTime(3, 0));
        e.scope = scope;
        e.row = row;
        e.outlet = outlet;
        e.group = group;
        return e;
    };
    const struct {
        const char *label;
        PowerScheduleEntry entry;
        QList<IconKey> targets;
    } cases[] = {
        {"an outlet", entry(MaintenanceScope::Outlet, 1, 3, {}), {IconKey{1, 3}}},
        {"an outlet of a row not in use", entry(MaintenanceScope::Outlet, 3, 2, {}), {}},
        {"a device of eight", entry(MaintenanceScope::Device, 2, 0, {}), outlets(2, 8)},
        {"a device of two", entry(MaintenanceScope::Device, 5, 0, {}), outlets(5, 2)},
        {"a device without power control", entry(MaintenanceScope::Device, 6, 0, {}), {}},
        {"an outlet of a device without power control", entry(MaintenanceScope::Outlet, 6, 1, {}), {}},
        {"a group, its device without power control left out", entry(MaintenanceScope::Group, 0, 0, QStringLiteral("G001")),
         outlets(1, 4) + outlets(2, 8)},
        {"a group without devices", entry(MaintenanceScope::Group, 0, 0, QStringLiteral("G009")), {}},
    };
    // A row not in use, or a device without power control, gives no targets. A group takes every
    // outlet of its devices that allow control: row 1's four outlets, then row 2's eight.
    for (const auto &c : cases)
        EXPECT_EQ(rig.station->powerScheduleTargets(c.entry), c.targets) << c.label;
}

TEST_F(PowerScheduleStation, AnUnreadableScheduleIsToldKeptAsideAndTheStartGoesOn) {
    // The second line's BLINK action cannot be read.
    const QByteArray broken = QByteArrayLiteral("PWS,1,D,1,0,,ON,W,,1000000,09:00,0,2024-01-01T00:00:00,,taro,ok\r\n"
                                                "PWS,2,D,1,0,,BLINK,W,,1000000,09:00,0,2024-01-01T00:00:00,,taro,bad\r\n");
    boot(broken);
    // One notice counts one unreadable line and a 0920 line is written. Monitoring still starts,
    // and the readable entry is kept.
    ASSERT_EQ(rig.notices.size(), 1);
    EXPECT_TRUE(rig.notices[0].contains(QStringLiteral("電源スケジュール 1 行"))) << rig.notices[0].toStdString();
    EXPECT_FALSE(syslog(QStringLiteral("0920")).isEmpty());
    EXPECT_TRUE(rig.station->monitoring());
    ASSERT_EQ(rig.station->powerSchedule().all().size(), 1);

    // Removing the entry rewrites the file. Afterwards one copy named zotowl.inc.unreadable-*
    // holds the original bytes, and the file itself has no lines.
    ASSERT_TRUE(rig.station->powerSchedule().remove(1, QStringLiteral("taro")));
    const QStringList copies = QDir(rig.dir.path()).entryList({QStringLiteral("zotowl.inc.unreadable-*")});
    ASSERT_EQ(copies.size(), 1);
    QFile copy(rig.dir.filePath(copies[0]));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), broken);
    EXPECT_TRUE(rig.fileLines(QStringLiteral("zotowl.inc")).isEmpty());
}

} // namespace
