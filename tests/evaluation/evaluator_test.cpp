/*
 * Tests the Evaluator through EvaluatorRig, covering what gets announced (log line, sound, mail),
 * the time-out sweep in Timer4Timer, the counters from IconDataCheck, status-bar texts from
 * LvIconClk, icon captions, and how rebuilds filter icons and notify the view. Most tests register
 * a device and feed it a reception with receptionPass. They then move the rig's clock or change
 * settings and read back the icon model, column 18, log lines, sounds and mails. Nothing is
 * announced until setMonitoring(true) has been called.
 */
#include "evaluatorrig.h"

#include "evaluation/statecode.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace evaltest;

namespace {

constexpr qint64 Start = 100000;

QString iconStates(const EvaluatorRig &rig, int row) {
    return rig.tables.StringGrid1.cell(DeviceColumn::IconStates, row);
}

// Returns the picture of the icon for this row and outlet, or -1 when that icon is not listed.
int imageOf(const EvaluatorRig &rig, int row, int o) {
    const int index = rig.icons.indexOfKey(IconListModel::keyOf(row, o));
    return index < 0 ? -1 : rig.icons.at(index).image;
}

TEST(Announcements, OnlyWhileMonitoringRuns) {
    EvaluatorRig rig;
    registerDevice(rig.tables, 1, "00000000", "11111111 11111111");
    receptionPass(rig.evaluator, rig.tables, 1, Start);
    // Icons follow the state, but nothing is announced and column 18 keeps its values.
    EXPECT_EQ(imageOf(rig, 1, 1), 7);
    EXPECT_EQ(iconStates(rig, 1), QStringLiteral("0009 ").repeated(8));
    EXPECT_TRUE(rig.log.lines().isEmpty());
    EXPECT_TRUE(rig.sounds.empty());
    EXPECT_TRUE(rig.mails.empty());

    // Once monitoring is on, the next pass announces what the icons reached while it was off.
    rig.evaluator.setMonitoring(true);
    Reception off;
    off.power[0] = 0;
    receptionPass(rig.evaluator, rig.tables, 1, Start + 5, off);
    EXPECT_EQ(iconStates(rig, 1), "0006 " + QStringLiteral("0007 ").repeated(7));
    // The rebuild that opens the pass announces the states reached while stopped, then the
    // reception turns outlet 1 off.
    ASSERT_EQ(rig.log.lines().size(), 9);
    // lines() lists the newest first. Index 0 is the reception's outlet 1 OFF, index 1 is the
    // rebuild's last line (outlet 8), and the last entry is the rebuild's first line (outlet 1).
    EXPECT_TRUE(rig.log.lines().first().endsWith("ID001 Outlet1 電源 OFF"));
    EXPECT_TRUE(rig.log.lines().at(1).endsWith("ID001 Outlet8 電源 ON"));
    EXPECT_TRUE(rig.log.lines().last().endsWith("ID001 Outlet1 電源 ON"));
    // Power states have no sound and no mail.
    EXPECT_TRUE(rig.sounds.empty());
    EXPECT_TRUE(rig.mails.empty());
}

TEST(Announcements, MailLinesAndSoundsFollowTheDeviceSwitches) {
    EvaluatorRig rig;
    rig.evaluator.setMonitoring(true);
    // Mail and sound on caution and alarm only.
    registerDevice(rig.tables, 4, "11111111", "11000000 11000000");
    // The first pass only moves from undetermined; sounds and mails are cleared so only the bad
    // pass is checked.
    receptionPass(rig.evaluator, rig.tables, 4, Start);
    rig.sounds.clear();
    rig.mails.clear();
    Reception bad;
    bad.pingJudge[0] = 2;                   // outlet 1 abnormal
    bad.noResponse[1] = 2;                  // outlet 2 caution
    receptionPass(rig.evaluator, rig.tables, 4, Start + 5, bad);
    // Sounds come in outlet order, alarm for outlet 1 then caution for outlet 2, while one mail
    // collects both lines.
    EXPECT_EQ(rig.sounds, (std::vector<int>{int(SoundKind::Alarm), int(SoundKind::Caution)}));
    ASSERT_EQ(rig.mails.size(), 1u);
    EXPECT_EQ(rig.mails[0].first, 4);
    // Each mail line holds the outlet number, the new text padded, "<-", the old text padded, and
    // the outlet name.
    EXPECT_EQ(rig.mails[0].second,
              (QStringList{"1: PING 異常" + QString(11, ' ') + "<- PING 正常   Outlet1",
                           "2: PING 注意" + QString(11, ' ') + "<- PING 正常   Outlet2"}));
    // Back to normal: a recovery, but its switches are off.
    rig.sounds.clear();
    rig.mails.clear();
    receptionPass(rig.evaluator, rig.tables, 4, Start + 10);
    EXPECT_TRUE(rig.sounds.empty());
    EXPECT_TRUE(rig.mails.empty());
    // The newest line is outlet 2's recovery, the last change of that pass.
    EXPECT_TRUE(rig.log.lines().first().endsWith("ID004 Outlet2 PING 正常"));
}

TEST(Announcements, RecoverySoundOnlyFromAKnownState) {
    EvaluatorRig rig;
    rig.settings.timeoutMinutes = 10;
    rig.evaluator.setMonitoring(true);
    // Only the third switch in each group is set, and this test expects that to give recovery
    // sounds and mail.
    registerDevice(rig.tables, 2, "11111111", "00100000 00100000");
    // Undetermined (9) to normal: logged, but no recovery sound and no mail.
    receptionPass(rig.evaluator, rig.tables, 2, Start);
    EXPECT_EQ(rig.log.lines().size(), 8);
    EXPECT_TRUE(rig.sounds.empty());
    EXPECT_TRUE(rig.mails.empty());

    // Time-out, then the next reception recovers every outlet from 8.
    rig.clock.advanceSeconds(601);
    rig.evaluator.Timer4Timer();
    EXPECT_EQ(imageOf(rig, 2, 1), 8);
    rig.mails.clear();
    receptionPass(rig.evaluator, rig.tables, 2, rig.clock.secondsSinceBoot());
    // One recovery sound per outlet, but all eight lines go into a single mail.
    EXPECT_EQ(rig.sounds, std::vector<int>(8, int(SoundKind::Recovery)));
    ASSERT_EQ(rig.mails.size(), 1u);
    EXPECT_EQ(rig.mails[0].second.first(), "1: PING 正常" + QString(11, ' ') + "<- TimeOut     Outlet1");
}

TEST(TimeOutSweep, SixHundredSecondsAreNotYetATimeOut) {
    EvaluatorRig rig;
    rig.settings.timeoutMinutes = 10;
    rig.evaluator.setMonitoring(true);
    registerDevice(rig.tables, 7, "00000000");
    receptionPass(rig.evaluator, rig.tables, 7, Start);
    // Exactly 600 seconds is not yet a time-out; 601 seconds is.
    rig.clock.advanceSeconds(600);
    rig.evaluator.Timer4Timer();
    EXPECT_EQ(imageOf(rig, 7, 3), 7);
    rig.clock.advanceSeconds(1);
    rig.evaluator.Timer4Timer();
    EXPECT_EQ(imageOf(rig, 7, 3), 8);
    EXPECT_EQ(iconStates(rig, 7), QStringLiteral("0008 ").repeated(8));
    // The sweep runs outlets 1 to 8, so the newest line is outlet 8's.
    EXPECT_TRUE(rig.log.lines().first().endsWith("ID007 Outlet8 TimeOut"));
    EXPECT_TRUE(rig.log.lines().contains(SystemLog::formatLine(200, "ID007 Outlet3 TimeOut", rig.clock.now())));
}

// Sweeps that find nothing to do are skipped until the first deadline; anything that changes
// the table (here a clock written straight into column 20) must end the quiet at once.
TEST(TimeOutSweep, QuietSweepsStillSeeEveryChange) {
    EvaluatorRig rig;
    rig.settings.timeoutMinutes = 10;
    rig.evaluator.setMonitoring(true);
    registerDevice(rig.tables, 3, "00000000");
    registerDevice(rig.tables, 4, "00000000");
    // Device 3 reports at Start and device 4 at Start + 300; after three 100-second sweeps the
    // clock reads Start + 300.
    receptionPass(rig.evaluator, rig.tables, 3, Start);
    receptionPass(rig.evaluator, rig.tables, 4, Start + 300);
    for (int i = 0; i < 3; ++i) {
        rig.clock.advanceSeconds(100);
        rig.evaluator.Timer4Timer();
    }
    EXPECT_EQ(imageOf(rig, 3, 1), 7);

    // Device 4's tick is now 1300 seconds behind the clock, past the 600-second limit.
    rig.tables.StringGrid1.setCell(DeviceColumn::LastTick, 4, QString::number(Start - 1000));
    rig.evaluator.Timer4Timer();
    EXPECT_EQ(imageOf(rig, 4, 1), 8) << "a clock written into the table is seen by the next sweep";
    EXPECT_EQ(imageOf(rig, 3, 1), 7);

    // The clock is at Start + 600, exactly 600 seconds after device 3's report.
    rig.clock.advanceSeconds(300); // Start + 600: device 3 is not silent yet
    rig.evaluator.Timer4Timer();
    EXPECT_EQ(imageOf(rig, 3, 1), 7);
    rig.clock.advanceSeconds(1);
    rig.evaluator.Timer4Timer();
    EXPECT_EQ(imageOf(rig, 3, 1), 8) << "the first deadline ends the quiet";

    // The report is taken under a 20-minute limit, then the limit drops to 1 minute; 61 seconds
    // later the icon must time out without waiting for the longer deadline.
    rig.settings.timeoutMinutes = 20;
    receptionPass(rig.evaluator, rig.tables, 3, rig.clock.secondsSinceBoot());
    rig.evaluator.Timer4Timer();
    rig.settings.timeoutMinutes = 1;
    rig.clock.advanceSeconds(61);
    rig.evaluator.Timer4Timer();
    EXPECT_EQ(imageOf(rig, 3, 1), 8) << "a shorter time-out setting is seen at once";
}

TEST(TimeOutSweep, TimeOutZeroMeansNoTimeOut) {
    EvaluatorRig rig;
    rig.settings.timeoutMinutes = 0;
    rig.evaluator.setMonitoring(true);
    registerDevice(rig.tables, 1, "00000000");
    receptionPass(rig.evaluator, rig.tables, 1, Start);
    // Even 1,000,000 seconds later, and after a rebuild, the icon keeps picture 7.
    rig.clock.advanceSeconds(1000000);
    rig.evaluator.Timer4Timer();
    rig.evaluator.IconReStetingData();
    EXPECT_EQ(imageOf(rig, 1, 1), 7);
}

TEST(TimeOutSweep, EachDeviceGetsItsOwnMailWithOnlyItsOwnLines) {
    EvaluatorRig rig;
    rig.settings.timeoutMinutes = 10;
    rig.evaluator.setMonitoring(true);
    // Kinds 1 (PING) and 2 (temperature), with only the fourth mail switch on, so only time-out
    // lines are mailed.
    registerDevice(rig.tables, 1, "11111111", "00010000 00000000");
    registerDevice(rig.tables, 2, "22222222", "00010000 00000000");
    receptionPass(rig.evaluator, rig.tables, 1, Start);
    receptionPass(rig.evaluator, rig.tables, 2, Start);
    rig.mails.clear();
    rig.clock.advanceSeconds(601);
    rig.evaluator.Timer4Timer();
    // The rebuild after device 1's first outlet already finds device 2 silent; those lines
    // still go to device 2's own mail.
    ASSERT_EQ(rig.mails.size(), 2u);
    // One mail per device, in row order.
    EXPECT_EQ(rig.mails[0].first, 1);
    EXPECT_EQ(rig.mails[1].first, 2);
    ASSERT_EQ(rig.mails[0].second.size(), 8);
    ASSERT_EQ(rig.mails[1].second.size(), 8);
    EXPECT_EQ(rig.mails[0].second[0], "1: TimeOut" + QString(13, ' ') + "<- PING 正常   Outlet1");
    // Re-added icons start undetermined, so the rebuild's lines say so.
    EXPECT_EQ(rig.mails[0].second[1], "2: TimeOut" + QString(13, ' ') + "<- 不明        Outlet2");
    for (const QString &line : rig.mails[1].second)
        EXPECT_TRUE(line.contains("TimeOut")) << line.toStdString();
    // Sending a mail empties that device's collected body.
    EXPECT_TRUE(rig.evaluator.mailBody(1).isEmpty());
    EXPECT_TRUE(rig.evaluator.mailBody(2).isEmpty());
}

TEST(Counters, CountTheListedIconsByPicture) {
    EvaluatorRig rig;
    registerDevice(rig.tables, 1, "00111222");
    Reception r;
    r.power = {1, 0, 1, 1, 1, 1, 1, 1};
    r.pingJudge = {0, 0, 0, 2, 0, 0, 0, 0};
    r.noResponse[4] = 1; // outlet 5, address 0: caution
    r.tempActions = "01 01 01 01 01 01 00 01";
    r.status = "01"; // temperature caution
    receptionPass(rig.evaluator, rig.tables, 1, Start, r);
    QSignalSpy spy(&rig.evaluator, &Evaluator::countsChanged);
    const IconCounts counts = rig.evaluator.IconDataCheck();
    // pictures: 7 (ON), 6 (OFF), 0 (PING OK), 2 (NG), 1 (caution), 4, 9 (no action), 4
    EXPECT_EQ(counts, (IconCounts{1, 3, 1, 1, 1, 1}));
    // IconDataCheck emits countsChanged exactly once, with the same counts it returns.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<IconCounts>(), counts);

    // With "OK" up the OK counter shows 0 even when everything is healthy.
    receptionPass(rig.evaluator, rig.tables, 1, Start + 1);
    // With mask entry 3 off, only the two power icons stay listed, and the counters count only
    // listed icons.
    rig.settings.iconMask[3] = false;
    rig.evaluator.IconReStetingData();
    const IconCounts filtered = rig.evaluator.IconDataCheck();
    EXPECT_EQ(filtered.ok, 0);
    EXPECT_EQ(filtered.on, 2);
    EXPECT_EQ(rig.icons.count(), 2);
}

TEST(StatusBar, TextsOfTheFocusedIcon) {
    EvaluatorRig rig;
    rig.settings.timeoutMinutes = 10;
    registerDevice(rig.tables, 3, "01200000");
    Reception r;
    r.date = "2024/05/06";
    r.time = "07:08:09";
    receptionPass(rig.evaluator, rig.tables, 3, Start, r);

    // An empty key gives default, empty texts.
    EXPECT_EQ(rig.evaluator.LvIconClk(QString()), StatusTexts{});
    const StatusTexts power = rig.evaluator.LvIconClk(IconListModel::keyOf(3, 1));
    // Panels hold the IP address, the ID padded to three digits with the device name, the group,
    // the state text, and the update time from the record. Every panel but the last starts with a
    // space.
    EXPECT_EQ(power.panels, (std::array<QString, 5>{" 192.168.0.3", " ID003 リモートパワー", " G001 グループ1",
                                                     " 電源ON", "更新時間 2024/05/06 07:08:09"}));
    EXPECT_EQ(rig.evaluator.LvIconClk(IconListModel::keyOf(3, 2)).panels[3], " PING 正常");
    EXPECT_EQ(rig.evaluator.LvIconClk(IconListModel::keyOf(3, 3)).panels[3], " 温度 正常 (21.5℃)");
    // A power outlet in time-out: its state digit 8 gives the bare kind text.
    rig.clock.advanceSeconds(601);
    EXPECT_EQ(rig.evaluator.LvIconClk(IconListModel::keyOf(3, 1)).panels[3], "電源");
    // Undetermined: no state text.
    rig.tables.StringGrid1.setCell(DeviceColumn::MonitorKinds, 3, "22200000");
    setField(rig.tables, 3, RecordField::TempActionList, "00 00 00");
    rig.tables.StringGrid1.setCell(DeviceColumn::LastTick, 3, QString::number(rig.clock.secondsSinceBoot()));
    EXPECT_EQ(rig.evaluator.LvIconClk(IconListModel::keyOf(3, 1)).panels[3], "");
}

TEST(Captions, TemperatureIconsCarryTheTemperatureOnce) {
    EvaluatorRig rig;
    registerDevice(rig.tables, 1, "22222222");
    receptionPass(rig.evaluator, rig.tables, 1, Start);
    const QString first = rig.icons.at(rig.icons.indexOfKey(IconListModel::keyOf(1, 1))).caption;
    // The outlet name is padded with five spaces and then the temperature in parentheses; with no
    // temperature it shows "--".
    EXPECT_EQ(first, "Outlet1" + QString(5, ' ') + "(21.5℃)");
    Reception none;
    none.temperature.clear();
    receptionPass(rig.evaluator, rig.tables, 1, Start + 1, none);
    EXPECT_EQ(rig.icons.at(rig.icons.indexOfKey(IconListModel::keyOf(1, 1))).caption,
              "Outlet1" + QString(5, ' ') + "(--℃)");
}

TEST(Rebuild, FiltersHideAndShowIconsInDeviceAndOutletOrder) {
    EvaluatorRig rig;
    // Rows are registered out of order, yet the keys come in row then outlet order. "2,4" limits
    // row 1 to two outlets, and the icon flags limit how many are shown.
    registerDevice(rig.tables, 2, "01200000");
    registerDevice(rig.tables, 1, "10000000");
    rig.tables.StringGrid1.setCell(DeviceColumn::IconFlags, 2, "11100000");
    rig.tables.StringGrid1.setCell(DeviceColumn::IconFlags, 1, "11000000");
    rig.tables.StringGrid1.setCell(DeviceColumn::OutletPingCount, 1, "2,4");
    receive(rig.tables, 1, Start);
    receive(rig.tables, 2, Start);
    rig.evaluator.IconReStetingData();
    EXPECT_EQ(rig.icons.keys(), (QStringList{"0001 0001", "0001 0002", "0002 0001", "0002 0002", "0002 0003"}));
    rig.settings.iconMask[1] = false; // PING watch up
    rig.evaluator.IconReStetingData();
    // Mask entry 1 hides the PING icons: outlet 1 of row 1 and outlet 2 of row 2.
    EXPECT_EQ(rig.icons.keys(), (QStringList{"0001 0002", "0002 0001", "0002 0003"}));
    rig.settings.iconMask.fill(true);
    rig.evaluator.IconReStetingData();
    EXPECT_EQ(rig.icons.keys(), (QStringList{"0001 0001", "0001 0002", "0002 0001", "0002 0002", "0002 0003"}));
}

TEST(Rebuild, AReceptionTellsTheViewOnlyAboutTheChangedIcon) {
    EvaluatorRig rig;
    for (int row = 1; row <= 50; ++row) {
        registerDevice(rig.tables, row, "01201201");
        receive(rig.tables, row, Start);
    }
    rig.evaluator.IconReStetingData();
    receptionPass(rig.evaluator, rig.tables, 20, Start);
    // The spies start after the first pass, so only row 30's reception and the rebuild after it
    // are observed.
    QSignalSpy changed(&rig.icons, &IconListModel::dataChanged);
    QSignalSpy inserted(&rig.icons, &IconListModel::rowsInserted);
    QSignalSpy removed(&rig.icons, &IconListModel::rowsRemoved);
    QSignalSpy reset(&rig.icons, &IconListModel::modelReset);
    Reception off;
    off.power[0] = 0;
    receptionPass(rig.evaluator, rig.tables, 30, Start + 1, off);
    rig.evaluator.IconReStetingData();
    ASSERT_EQ(changed.count(), 1);
    // Outlet 1 of row 30 sits at model row 29 * 8 = 232. Neither the pass nor the next rebuild
    // inserts, removes or resets anything.
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 29 * 8);
    EXPECT_EQ(inserted.count() + removed.count() + reset.count(), 0);
}

TEST(MailBodies, LinesCollectedOutsideAPassAreDroppedByTheDevicesNextReception) {
    EvaluatorRig rig;
    rig.evaluator.setMonitoring(true);
    registerDevice(rig.tables, 5, "11111111", "11110000 00000000");
    receptionPass(rig.evaluator, rig.tables, 5, Start);
    rig.mails.clear();
    // A refresh outside any pass announces a change and collects its line.
    rig.tables.StringGrid1.setCell(DeviceColumn::IconStates, 5, "0002 " + QStringLiteral("0000 ").repeated(7));
    rig.evaluator.ListDataCheck(5, 1);
    EXPECT_EQ(rig.evaluator.mailBody(5), QStringList{"1: PING 正常" + QString(11, ' ') + "<- PING 正常   Outlet1"});
    Reception bad;
    bad.pingJudge[0] = 2;
    receptionPass(rig.evaluator, rig.tables, 5, Start + 1, bad);
    // The next reception drops that earlier line: the sent mail holds only this pass's line, and
    // the body is empty afterwards.
    ASSERT_EQ(rig.mails.size(), 1u);
    EXPECT_EQ(rig.mails[0].first, 5);
    EXPECT_EQ(rig.mails[0].second, QStringList{"1: PING 異常" + QString(11, ' ') + "<- PING 正常   Outlet1"});
    EXPECT_TRUE(rig.evaluator.mailBody(5).isEmpty());
}

} // namespace
