// Start-up, monitoring start and stop, the clock timer and the end of the station core.

#include "data/devicetables.h"
#include "evaluation/evaluator.h"
#include "evaluation/systemlog.h"
#include "models/grouptreemodel.h"
#include "models/iconlistmodel.h"
#include "reception/receptionhandler.h"
#include "support/stationrig.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <chrono>
#include <memory>

using namespace stationrig;

namespace {

// Covers the station core from start-up to shutdown. Each test builds a Rig, which holds a
// temporary base directory, a settable clock that starts at 2024/01/01 12:00:00, a UDP port and
// the collected errors and notices. The test writes settings or registry files into it, then
// drives a Station through start(), the continuation timer Timer3Timer, OwlStart or
// ToolButton1Click, stopMonitoring, the clock timer Timer5Timer and shutdown. Results are checked
// through accessors, spied signals, the system log (newest entry first) and the files left on
// disk. NoticeHead is the fixed opening of the notice shown when no devices are registered.
const QString NoticeHead = QStringLiteral(
    "監視登録データがありません。\n\n監視を行う機器の「状態通知機能」を有効にして監視開始ボタンを押してください。\n"
    "監視データを受信した場合、「G000 未登録グループ」に登録候補として入ります。\n\n\n");

TEST(StationStart, LoadsSettingsAndTodaysLogThenLogsTheStart) {
    Rig rig;
    rig.writeSettings({QStringLiteral("LTIME=3")}, {QStringLiteral("[START]"), QStringLiteral("WINDOW=2")});
    // Today's log holds three lines; the file for the previous day must not be loaded into the
    // system log.
    sjis::writeLinesAtomically(rig.path(QStringLiteral("syslog240101.log")),
                               {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
    sjis::writeLinesAtomically(rig.path(QStringLiteral("syslog231231.log")), {QStringLiteral("yesterday")});

    Station station(BasePath(rig.base()), &rig.clock);
    station.start();

    EXPECT_EQ(station.settings().port, rig.port);
    EXPECT_EQ(station.settings().timeoutMinutes, 3);
    EXPECT_EQ(station.settings().startWindow, 2);
    // The in-memory log is newest first: the fresh start entry (0001) comes before today's file
    // lines, which appear in reverse order.
    EXPECT_EQ(station.systemLog().lines(),
              (QStringList{QStringLiteral("(0001) 2024/01/01 12:00:00 アプリの起動"), QStringLiteral("third"),
                           QStringLiteral("second"), QStringLiteral("first")}));
    // On disk the start entry is appended after the existing lines, so it is the last line of
    // today's file.
    EXPECT_EQ(rig.fileLines(QStringLiteral("syslog240101.log")).last(),
              QStringLiteral("(0001) 2024/01/01 12:00:00 アプリの起動"));
    EXPECT_EQ(station.mailCount().MailCountDate, QStringLiteral("2024/01/01"));
    EXPECT_EQ(station.mailCount().MailSentToday, 0);
    EXPECT_FALSE(station.monitoring());
    EXPECT_EQ(station.indicatorText(), QStringLiteral("停止"));
}

TEST(StationStart, LogRetentionRunsAtStartAndAtEachDayChange) {
    Rig rig;
    rig.writeSettings({}, {QStringLiteral("[RETENTION]"), QStringLiteral("MODE=1"), QStringLiteral("DAYS=2")});
    // Today is 2024/01/01: days 0 to 2 are kept.
    const QStringList weekOld{QStringLiteral("d00101231225.csv"), QStringLiteral("syslog231225.log")};
    const QString twoDaysOld = QStringLiteral("d00308231230.csv");
    for (const QString &name : weekOld + QStringList{twoDaysOld})
        ASSERT_TRUE(sjis::writeLinesAtomically(rig.path(name), {QStringLiteral("line")}));

    Station station(BasePath(rig.base()), &rig.clock);
    station.start();
    // Retention runs asynchronously, so the test polls until the first old file disappears.
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(rig.path(weekOld[0])); }));
    EXPECT_FALSE(QFile::exists(rig.path(weekOld[1])));
    EXPECT_TRUE(QFile::exists(rig.path(twoDaysOld)));
    // The retention summary is logged with the (0940) prefix and must count 2 deleted files, one
    // for each week-old file.
    ASSERT_TRUE(waitUntil([&] { return station.systemLog().lines().first().startsWith(QStringLiteral("(0940)")); }));
    EXPECT_TRUE(station.systemLog().lines().first().contains(QStringLiteral("2 ファイルを削除")));

    rig.clock.setNow(QDateTime(QDate(2024, 1, 1), QTime(23, 59, 59)));
    // At 23:59:59 the date has not changed yet, so no retention pass runs and the 231230 file
    // survives.
    station.Timer5Timer();
    EXPECT_TRUE(QFile::exists(rig.path(twoDaysOld)));
    rig.clock.advanceSeconds(1);
    // One second later the date is 2024/01/02. That makes 231230 three days old, outside the
    // two-day window, so the day-change pass removes it.
    station.Timer5Timer();
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(rig.path(twoDaysOld)); }));
}

TEST(StationStart, ContinuationWithoutDevicesShowsTheNotice) {
    Rig rig;
    rig.writeSettings({}, {QStringLiteral("[START]"), QStringLiteral("WINDOW=1")});
    Station station(BasePath(rig.base()), &rig.clock);
    QSignalSpy notice(&station, &Station::noticeRequested);
    QSignalSpy window(&station, &Station::windowStateRequested);
    station.start();
    // The continuation runs without devices. It should raise the notice instead of starting
    // monitoring, and still create the unregistered group node.
    station.beginStartupContinuation();
    ASSERT_TRUE(waitUntil([&] { return notice.count() > 0; }));

    // The notice is NoticeHead followed by the local address and the listening port, so the user
    // can point devices at this station.
    const QString expected = NoticeHead + QStringLiteral("\n・ローカル通知先センターIP       ") +
                             station.localAddress() + QStringLiteral("\n・ローカル通知先センターポート   ") +
                             QString::number(rig.port);
    EXPECT_EQ(notice[0][0].toString(), expected);
    EXPECT_EQ(station.noticeText(), expected);
    ASSERT_EQ(window.count(), 1);
    // WINDOW=1 from the [START] section arrives as the single window-state request.
    EXPECT_EQ(window[0][0].toInt(), 1);
    EXPECT_FALSE(station.monitoring());
    EXPECT_NE(station.tree().unregisteredGroupNode(), nullptr);
}

TEST(StationStart, ContinuationWithADeviceAndAutoStart) {
    Rig rig;
    DeviceConfigLines device;
    device.mac = QStringLiteral("02:A7:C4:00:00:01");
    rig.writeRegistry({{2, device}});
    rig.writeSettings({}, {QStringLiteral("[START]"), QStringLiteral("AUTO=1")});
    Station station(BasePath(rig.base()), &rig.clock);
    QSignalSpy notice(&station, &Station::noticeRequested);
    QSignalSpy window(&station, &Station::windowStateRequested);
    station.start();
    // Timer3Timer drives the same continuation as beginStartupContinuation. With a registered
    // device and AUTO=1 it starts monitoring directly, with no notice and no window request.
    station.Timer3Timer();

    EXPECT_EQ(notice.count(), 0);
    EXPECT_EQ(window.count(), 0);
    EXPECT_TRUE(station.monitoring());
    EXPECT_EQ(station.listeningPort(), rig.port);
    // The device registered under index 2 is expected in grid row 2.
    EXPECT_EQ(station.tables().StringGrid1.cell(DeviceColumn::DeviceName, 2), QStringLiteral("テスト機"));
    EXPECT_EQ(station.icons().count(), 3);
    EXPECT_EQ(station.systemLog().lines().value(0), QStringLiteral("(0010) 2024/01/01 12:00:00 監視開始"));
}

// An unattended restart with files it cannot read whole, or with its port held by another
// program, starts watching without anyone pressing a button: what it met is in the system log
// and told as a notice, never as a box that waits.
TEST(StationStart, AutoStartWatchesWhateverStartUpFoundUnreadable) {
    // Each case appends bytes to a valid file, so start-up reads only part of that file and must
    // still auto-start.
    const struct {
        const char *name;
        const char *file;
        QByteArray appended;
    } cases[] = {
        {"invalid Shift-JIS in the device file", "zotowl.dat", QByteArray("\x81\x7f\r\n")},
        {"a megabyte of garbage after the settings", "zotowl.Ini", QByteArray(1024 * 1024, '\xfe')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        DeviceConfigLines device;
        device.mac = QStringLiteral("02:A7:C4:00:00:01");
        rig.writeRegistry({{1, device}});
        rig.writeSettings({}, {QStringLiteral("[START]"), QStringLiteral("AUTO=1")});
        QFile file(rig.path(QString::fromLatin1(c.file)));
        ASSERT_TRUE(file.open(QIODevice::Append) && file.write(c.appended) == c.appended.size());
        file.close();

        // rig.boot() builds and starts the station and runs the continuation, collecting errors
        // and notices into the rig.
        Station &station = rig.boot();
        EXPECT_TRUE(station.monitoring());
        EXPECT_EQ(station.listeningPort(), rig.port);
        // Partial reads must not raise an error, because an error could block an unattended start.
        // They must give exactly one notice and a (0920) log entry instead.
        EXPECT_TRUE(rig.errors.isEmpty()) << qPrintable(rig.errors.join(QLatin1Char('\n')));
        ASSERT_EQ(rig.notices.size(), 1);
        EXPECT_TRUE(rig.notices.first().contains(QStringLiteral("読み込めた分で起動します")));
        const QStringList log = station.systemLog().lines();
        EXPECT_FALSE(log.filter(QStringLiteral("(0920) 2024/01/01 12:00:00 ")).isEmpty()) << qPrintable(log.join('\n'));
        EXPECT_FALSE(log.filter(QStringLiteral("(0010) 2024/01/01 12:00:00 監視開始")).isEmpty());
    }
}

TEST(StationStart, AutoStartRetriesABusyPortUntilItBinds) {
    Rig rig;
    rig.writeSettings({}, {QStringLiteral("[START]"), QStringLiteral("AUTO=1")});
    auto holder = std::make_unique<QUdpSocket>();
    // DontShareAddress makes the port really busy, so the station's first bind attempt fails.
    ASSERT_TRUE(holder->bind(QHostAddress::AnyIPv4, rig.port, QAbstractSocket::DontShareAddress));
    Station station(BasePath(rig.base()), &rig.clock);
    // With a 100 ms retry interval, the 500 ms wait below gives several bind attempts, which lets
    // the test check that the notice is not repeated.
    station.setBindRetryInterval(std::chrono::milliseconds(100));
    QStringList notices;
    QObject::connect(&station.notices(), &StationNotices::noticeAdded,
                     [&notices](const StationNotice &notice) { notices << notice.text; });
    QSignalSpy errors(&station, &Station::errorRaised);
    station.start();
    station.Timer3Timer();

    EXPECT_FALSE(station.monitoring());
    EXPECT_TRUE(station.bindRetrying());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().contains(QString::number(rig.port))) << qPrintable(notices.first());
    // Tried several times while held, told only once.
    QTest::qWait(500);
    EXPECT_EQ(notices.size(), 1);
    EXPECT_FALSE(station.monitoring());

    // Releasing the holder lets a later retry bind. Monitoring must then start without an error,
    // with a second notice and single (0921) and (0922) log entries.
    holder.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return station.monitoring(); }, 5000));
    EXPECT_FALSE(station.bindRetrying());
    EXPECT_EQ(station.listeningPort(), rig.port);
    EXPECT_EQ(errors.count(), 0);
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(notices.last().contains(QStringLiteral("受信を開始しました")));
    const QStringList log = station.systemLog().lines();
    EXPECT_EQ(log.filter(QStringLiteral("(0921)")).size(), 1) << qPrintable(log.join('\n'));
    EXPECT_EQ(log.filter(QStringLiteral("(0922)")).size(), 1);
    // Exactly one start entry shows that the retries did not log a start each time.
    EXPECT_EQ(log.filter(QStringLiteral("監視開始")).size(), 1);
}

class Monitoring : public ::testing::Test {
protected:
    // station() dereferences rig.station, so it is only valid after rig.boot().
    Station &station() { return *rig.station; }
    Rig rig;
};

TEST_F(Monitoring, StartSetsEverythingRunning) {
    rig.writeSettings({QStringLiteral("LTIME=7"), QStringLiteral("TEMP=5"), QStringLiteral("DEBUG=1")});
    rig.boot();
    QSignalSpy debugWindow(&station(), &Station::debugWindowRequested);
    QSignalSpy dialogs(&station(), &Station::dialogsCloseRequested);
    QSignalSpy indicator(&station(), &Station::indicatorChanged);

    // ToolButton1Click starts monitoring and also asks for the debug window (DEBUG=1) and for open
    // dialogs to close, each exactly once.
    ASSERT_TRUE(station().ToolButton1Click());

    EXPECT_EQ(debugWindow.count(), 1);
    EXPECT_EQ(dialogs.count(), 1);
    ASSERT_EQ(indicator.count(), 1);
    EXPECT_EQ(indicator[0][0].toString(), QStringLiteral("監視中"));
    EXPECT_TRUE(station().monitoring());
    EXPECT_TRUE(station().evaluator().monitoring());
    EXPECT_TRUE(station().tempPanelVisible());
    EXPECT_TRUE(station().sweepRunning());
    // LTIME=7 becomes a sweep interval of 7.
    EXPECT_EQ(station().sweepIntervalMs(), 7);
    EXPECT_EQ(station().listeningPort(), rig.port);
    EXPECT_EQ(station().systemLog().lines().value(0), QStringLiteral("(0010) 2024/01/01 12:00:00 監視開始"));
}

TEST_F(Monitoring, ZeroTimeOutMeansNoSweepAndNoTemperaturePanel) {
    // LTIME=0 turns off both the timeout sweep and the temperature panel, even though monitoring
    // starts.
    rig.writeSettings({QStringLiteral("LTIME=0")});
    rig.boot();
    ASSERT_TRUE(station().OwlStart());
    EXPECT_TRUE(station().monitoring());
    EXPECT_FALSE(station().sweepRunning());
    EXPECT_FALSE(station().tempPanelVisible());
}

TEST_F(Monitoring, StartEmptiesTheTemperatureHistory) {
    rig.writeSettings({QStringLiteral("TEMP=1")});
    DeviceConfigLines device;
    device.mac = QStringLiteral("02:A7:C4:00:00:01");
    rig.writeRegistry({{1, device}});
    rig.boot();
    // A status notification from device 1 fills the temperature label with 24.5 before the start.
    station().reception().NMUDP1DataReceived(DatagramBuilder::notification(fourOutletStatus(1)),
                                             QStringLiteral("127.0.0.1"), 1);
    ASSERT_EQ(station().reception().tempLabelText(), QStringLiteral("24.5"));
    ASSERT_TRUE(station().OwlStart());
    EXPECT_EQ(station().reception().tempLabelText(), QString());
    // OwlStart clears the label and refills the history with TempHistorySize empty entries.
    EXPECT_EQ(station().reception().TempHistory(), QStringList(ReceptionHandler::TempHistorySize));
}

TEST_F(Monitoring, StopSavesTheRegistryAndHidesTheMark) {
    DeviceConfigLines device;
    device.mac = QStringLiteral("02:A7:C4:00:00:01");
    rig.writeRegistry({{1, device}});
    rig.boot();
    ASSERT_TRUE(station().OwlStart());
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(fourOutletStatus(1))));
    // One clock tick while bound turns the blink mark on, so the test can check that stopping
    // hides it.
    station().Timer5Timer();
    ASSERT_TRUE(station().blinkVisible());
    // Removing the registry file ensures the file read below was written by stopMonitoring itself.
    QFile::remove(rig.path(QStringLiteral("zotowl.dat")));

    station().stopMonitoring();

    EXPECT_FALSE(station().monitoring());
    EXPECT_FALSE(station().evaluator().monitoring());
    EXPECT_EQ(station().indicatorText(), QStringLiteral("停止"));
    EXPECT_FALSE(station().sweepRunning());
    EXPECT_EQ(station().listeningPort(), 0);
    EXPECT_FALSE(station().blinkVisible());
    EXPECT_EQ(station().systemLog().lines().value(0), QStringLiteral("(0011) 2024/01/01 12:00:00 監視停止"));
    const QStringList saved = rig.fileLines(QStringLiteral("zotowl.dat"));
    // The saved record is 20 lines long: the MAC address comes first and LastTick last.
    ASSERT_EQ(saved.size(), 20);
    EXPECT_EQ(saved[0], QStringLiteral("02:A7:C4:00:00:01"));
    EXPECT_EQ(saved[19], QStringLiteral("1000")); // LastTick is part of the saved record
    // After stopping, further ticks must keep the mark hidden, because blinking requires a bound
    // port.
    station().Timer5Timer();
    EXPECT_FALSE(station().blinkVisible());
}

TEST_F(Monitoring, FailedRegistrySaveIsReported) {
    rig.boot();
    ASSERT_TRUE(station().OwlStart());
    // A directory named zotowl.dat makes the registry write fail. The failure is reported once,
    // and monitoring still ends.
    ASSERT_TRUE(QDir(rig.dir.path()).mkdir(QStringLiteral("zotowl.dat")));
    station().stopMonitoring();
    ASSERT_EQ(rig.errors.size(), 1);
    EXPECT_TRUE(rig.errors[0].contains(QStringLiteral("zotowl.dat に書き込めません"))) << rig.errors[0].toStdString();
    EXPECT_FALSE(station().monitoring());
}

TEST_F(Monitoring, InvalidPortIsRefused) {
    rig.writeSettings();
    rig.boot();
    // 70000 is above the largest UDP port, 65535. OwlStart must refuse it, report the number and
    // log no start.
    station().settings().port = 70000;
    EXPECT_FALSE(station().OwlStart());
    ASSERT_EQ(rig.errors.size(), 1);
    EXPECT_TRUE(rig.errors[0].contains(QStringLiteral("70000")));
    EXPECT_FALSE(station().monitoring());
    EXPECT_TRUE(station().systemLog().lines().filter(QStringLiteral("監視開始")).isEmpty());
}

TEST_F(Monitoring, ButtonPushModeRestartsOnlyRunningClocks) {
    rig.boot();
    CellTable &grid = station().tables().StringGrid1;
    grid.setCell(DeviceColumn::MacAddress, 4, QStringLiteral("02:A7:C4:00:00:04"));
    // Row 4 has a MAC and a LastTick, row 5 has a MAC but no LastTick, and row 999 has only a
    // LastTick.
    grid.setCell(DeviceColumn::LastTick, 4, QStringLiteral("12"));
    grid.setCell(DeviceColumn::MacAddress, 5, QStringLiteral("02:A7:C4:00:00:05"));
    grid.setCell(DeviceColumn::LastTick, 999, QStringLiteral("1"));
    rig.clock.setSecondsSinceBoot(5000);
    QSignalSpy dialogs(&station(), &Station::dialogsCloseRequested);

    station().ButtonPushMode();

    // A row is restarted when its LastTick is non-empty, whatever its MAC cell holds. Rows 4 and
    // 999 get the current 5000 seconds since boot, and row 5 stays empty.
    EXPECT_EQ(grid.cell(DeviceColumn::LastTick, 4), QStringLiteral("5000"));
    EXPECT_EQ(grid.cell(DeviceColumn::LastTick, 5), QString());
    EXPECT_EQ(grid.cell(DeviceColumn::LastTick, 999), QStringLiteral("5000"));
    EXPECT_EQ(dialogs.count(), 1);
}

TEST_F(Monitoring, ClockTimerShowsTimeBlinksOnlyWhileBoundAndResetsTheMailCountDaily) {
    rig.boot();
    QSignalSpy clockText(&station(), &Station::clockTextChanged);
    station().Timer5Timer();
    EXPECT_EQ(station().clockText(), QStringLiteral("2024/01/01 12:00:00"));
    EXPECT_EQ(clockText.count(), 1);
    // Before OwlStart no port is bound, so repeated ticks never show the blink mark.
    station().Timer5Timer();
    EXPECT_FALSE(station().blinkVisible());

    ASSERT_TRUE(station().OwlStart());
    station().Timer5Timer();
    // Once bound, the mark toggles on each tick: visible, then hidden.
    EXPECT_TRUE(station().blinkVisible());
    station().Timer5Timer();
    EXPECT_FALSE(station().blinkVisible());

    station().mailCount().MailSentToday = 7;
    rig.clock.setNow(QDateTime(QDate(2024, 1, 1), QTime(23, 59, 59)));
    station().Timer5Timer();
    // At 23:59:59 it is still 2024/01/01, so the daily mail count of 7 is kept.
    EXPECT_EQ(station().mailCount().MailSentToday, 7);
    rig.clock.advanceSeconds(1);
    station().Timer5Timer();
    EXPECT_EQ(station().clockText(), QStringLiteral("2024/01/02 00:00:00"));
    // The first tick on the new date resets the count to 0 and stamps the new date.
    EXPECT_EQ(station().mailCount().MailSentToday, 0);
    EXPECT_EQ(station().mailCount().MailCountDate, QStringLiteral("2024/01/02"));
}

TEST_F(Monitoring, ShutdownLogsTheEndAndReleasesThePort) {
    rig.boot();
    ASSERT_TRUE(station().OwlStart());
    station().shutdown();
    EXPECT_EQ(station().listeningPort(), 0);
    EXPECT_FALSE(station().sweepRunning());
    EXPECT_EQ(rig.fileLines(QStringLiteral("syslog240101.log")).last(),
              QStringLiteral("(0002) 2024/01/01 12:00:00 アプリの終了"));
    QUdpSocket again;
    // An exclusive bind by a fresh socket succeeds only if shutdown really released the listening
    // port.
    EXPECT_TRUE(again.bind(QHostAddress::AnyIPv4, rig.port, QAbstractSocket::DontShareAddress));
}

} // namespace
