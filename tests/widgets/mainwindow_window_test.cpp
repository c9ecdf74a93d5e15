/*
 * Tests the main form's window-level behaviour through Form2Fixture. It covers how the form is
 * built, its stopped starting state and the clock panel driven by Station::Timer5Timer. It also
 * covers start and stop of monitoring with the indicator, error and notice boxes, locking while
 * settings are open, the fixed temperature panel, the close confirmation with its settings write,
 * and minimising to the tray with LastWindowState. Widgets are found by object name through
 * child<>. Boxes are scripted and recorded through boxes, and the clock, port and files come from
 * rig.
 */
#include "mainwindowfixture.h"

#include "data/settingsfile.h"
#include "evaluation/evaluator.h"
#include "mainwindow/topbar.h"
#include "station/station.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUdpSocket>

namespace {

using Window = Form2Fixture;

// Reads the WindowText colour from the palette, where the indicator's state colour is checked.
QColor textColour(const QWidget *widget) { return widget->palette().color(QPalette::WindowText); }

TEST_F(Window, IsBuiltWithItsCaptionSizeAndNamedParts) {
    boot({});
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ZOT-OWL v3"));
    EXPECT_EQ(form->size(), QSize(640, 640));
    EXPECT_EQ(form->font().family(), QStringLiteral("IPAPGothic"));
    EXPECT_EQ(form->font().pixelSize(), 12);

    // Looks up each named part by object name; nothing else is asserted about them in this loop.
    for (const char *name : {"Panel2", "ToolBar1", "Panel1", "Panel20", "Label5", "TimePanel", "RefTimePanel", "Panel7",
                             "PageControl1", "ComboBoxEx1", "TreeView1", "Panel5", "Panel6", "ToolBar2", "Panel21",
                             "TempLabel", "BitBtn1", "PageControl2", "ListView1", "ListBox1", "ListBox2", "StatusBar1"})
        child<QWidget>(QString::fromLatin1(name));
    EXPECT_EQ(child<QWidget>(QStringLiteral("Panel2"))->height(), 40);
    EXPECT_EQ(child<QWidget>(QStringLiteral("Panel6"))->height(), 36);

    auto *left = child<QTabWidget>(QStringLiteral("PageControl1"));
    EXPECT_EQ(left->tabText(0), QStringLiteral("機器一覧"));
    auto *right = child<QTabWidget>(QStringLiteral("PageControl2"));
    ASSERT_EQ(right->count(), 2);
    EXPECT_EQ(right->tabText(0), QStringLiteral("アイコン表示"));
    EXPECT_EQ(right->tabText(1), QStringLiteral("システムログ"));
    EXPECT_EQ(right->currentIndex(), 0);
    EXPECT_EQ(child<QListView>(QStringLiteral("ListBox1"))->font().family(), QStringLiteral("IPAGothic"));
    // The system log list shows the station's own log model rather than a copy.
    EXPECT_EQ(child<QListView>(QStringLiteral("ListBox2"))->model(), &station().systemLog().model());

    auto *icons = child<QListView>(QStringLiteral("ListView1"));
    EXPECT_EQ(icons->viewMode(), QListView::IconMode);
    EXPECT_TRUE(icons->uniformItemSizes());
    EXPECT_EQ(icons->iconSize(), QSize(32, 32));
    EXPECT_EQ(icons->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(icons->model(), &station().icons());

    EXPECT_EQ(treeView()->indentation(), 19);
    EXPECT_EQ(treeView()->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(Window, StartsStoppedWithHintsIndicatorAndEmptyCounters) {
    boot({});
    struct Button {
        const char *name;
        QString hint;
        bool enabled;
    };
    // Before monitoring, start and settings are enabled and stop is disabled. Every button is
    // 32×28 and has an icon.
    for (const Button &button : {Button{"ToolButton1", QStringLiteral("監視開始"), true},
                                 Button{"ToolButton2", QStringLiteral("監視停止"), false},
                                 Button{"ToolButton7", QStringLiteral("設定"), true}}) {
        auto *tool = child<QToolButton>(QString::fromLatin1(button.name));
        EXPECT_EQ(tool->toolTip(), button.hint) << button.name;
        EXPECT_EQ(tool->isEnabled(), button.enabled) << button.name;
        EXPECT_EQ(tool->size(), QSize(32, 28)) << button.name;
        EXPECT_FALSE(tool->icon().isNull()) << button.name;
    }
    auto *indicator = child<QLabel>(QStringLiteral("Panel20"));
    EXPECT_EQ(indicator->text(), QStringLiteral("停止"));
    EXPECT_EQ(textColour(indicator), QColor(64, 192, 255));
    EXPECT_EQ(indicator->font().pixelSize(), 21);
    EXPECT_TRUE(indicator->font().bold());
    EXPECT_TRUE(child<QLabel>(QStringLiteral("Label5"))->isHidden());
    EXPECT_TRUE(child<QWidget>(QStringLiteral("Panel21"))->isHidden());
    EXPECT_EQ(child<QLabel>(QStringLiteral("TimePanel"))->toolTip(), QStringLiteral("現在時刻"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("RefTimePanel"))->toolTip(), QStringLiteral("更新時刻"));
    for (const char *name : {"Panel12", "Panel13", "Panel14", "Panel15", "Panel17", "Panel19"})
        EXPECT_TRUE(child<QLabel>(QString::fromLatin1(name))->text().isEmpty()) << name;
}

// Each Timer5Timer tick writes the rig clock into TimePanel, so advancing 61 seconds moves
// 12:00:00 to 12:01:01.
TEST_F(Window, ClockPanelFollowsTheStationsClockTimer) {
    boot({});
    station().Timer5Timer();
    EXPECT_EQ(child<QLabel>(QStringLiteral("TimePanel"))->text(), QStringLiteral("2024/01/01 12:00:00"));
    rig.clock.advanceSeconds(61);
    station().Timer5Timer();
    EXPECT_EQ(child<QLabel>(QStringLiteral("TimePanel"))->text(), QStringLiteral("2024/01/01 12:01:01"));
}

TEST_F(Window, StartAndStopButtonsDriveMonitoringAndTheIndicator) {
    boot({});
    auto *start = child<QToolButton>(QStringLiteral("ToolButton1"));
    auto *stop = child<QToolButton>(QStringLiteral("ToolButton2"));
    auto *settings = child<QToolButton>(QStringLiteral("ToolButton7"));
    auto *indicator = child<QLabel>(QStringLiteral("Panel20"));
    auto *mark = child<QLabel>(QStringLiteral("Label5"));

    // Starting binds rig.port, disables start and settings, enables stop and turns the indicator
    // green.
    start->click();
    EXPECT_TRUE(station().monitoring());
    EXPECT_EQ(station().listeningPort(), rig.port);
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_FALSE(settings->isEnabled());
    EXPECT_EQ(indicator->text(), QStringLiteral("監視中"));
    EXPECT_EQ(textColour(indicator), QColor(0, 255, 0));

    // While monitoring, each tick toggles the Label5 mark: shown after the first tick, hidden
    // after the second. Whatever the third leaves, stopping must hide it.
    station().Timer5Timer();
    EXPECT_FALSE(mark->isHidden());
    station().Timer5Timer();
    EXPECT_TRUE(mark->isHidden());
    station().Timer5Timer();

    stop->click();
    EXPECT_FALSE(station().monitoring());
    // A listening port of 0 means the station holds no socket after stopping.
    EXPECT_EQ(station().listeningPort(), 0);
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(settings->isEnabled());
    EXPECT_EQ(indicator->text(), QStringLiteral("停止"));
    EXPECT_EQ(textColour(indicator), QColor(64, 192, 255));
    EXPECT_TRUE(mark->isHidden());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(Window, PortInUseIsShownInAnErrorBoxAndMonitoringStaysStopped) {
    boot({});
    // Holding rig.port exclusively makes the station's own bind fail, so starting must report the
    // port in an error box and leave everything stopped.
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, rig.port, QAbstractSocket::DontShareAddress));

    child<QToolButton>(QStringLiteral("ToolButton1"))->click();

    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Error);
    EXPECT_TRUE(boxes.shown()[0].text.contains(QString::number(rig.port)));
    EXPECT_FALSE(station().monitoring());
    EXPECT_TRUE(child<QToolButton>(QStringLiteral("ToolButton1"))->isEnabled());
    EXPECT_FALSE(child<QToolButton>(QStringLiteral("ToolButton2"))->isEnabled());
    EXPECT_EQ(child<QLabel>(QStringLiteral("Panel20"))->text(), QStringLiteral("停止"));
}

TEST_F(Window, StationErrorsAndNoticesAreShownInTheirBoxes) {
    boot({});
    // Station errors appear as error boxes. A Timer3Timer tick with no registered device gives an
    // information notice that ends with the local port.
    emit station().errorRaised(QStringLiteral("書き込めません"));
    station().Timer3Timer(); // no device registered: the start-up notice

    const QList<MessageBox::Shown> shown = boxes.shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].kind, MessageBox::Error);
    EXPECT_EQ(shown[0].text, QStringLiteral("書き込めません"));
    EXPECT_EQ(shown[1].kind, MessageBox::Information);
    EXPECT_TRUE(shown[1].text.startsWith(QStringLiteral("監視登録データがありません。")));
    EXPECT_TRUE(shown[1].text.endsWith(QStringLiteral("・ローカル通知先センターポート   ") + QString::number(rig.port)));
}

TEST_F(Window, SettingsButtonLocksStartAndEditingUntilTheDialogCloses) {
    // The device and TEMP=1 are booted so the temperature panel exists. Monitoring is started and
    // stopped first, so the settings button is reached from a stopped state.
    boot({{1, device(1)}}, {QStringLiteral("TEMP=1")});
    child<QToolButton>(QStringLiteral("ToolButton1"))->click();
    child<QToolButton>(QStringLiteral("ToolButton2"))->click();
    QSignalSpy requested(form.get(), &TForm2::settingsDialogRequested);
    QSignalSpy closing(&station(), &Station::dialogsCloseRequested);

    // The settings button emits one request and one dialogsCloseRequested, disables start and
    // settings, and hides Panel21. The tree pane does not count as stopped until
    // settingsDialogClosed runs.
    child<QToolButton>(QStringLiteral("ToolButton7"))->click();
    EXPECT_EQ(requested.count(), 1);
    EXPECT_EQ(closing.count(), 1); // ButtonPushMode ran
    EXPECT_FALSE(child<QToolButton>(QStringLiteral("ToolButton1"))->isEnabled());
    EXPECT_FALSE(child<QToolButton>(QStringLiteral("ToolButton7"))->isEnabled());
    EXPECT_TRUE(child<QWidget>(QStringLiteral("Panel21"))->isHidden());
    EXPECT_FALSE(form->treePane()->monitoringStopped());

    form->settingsDialogClosed();
    EXPECT_TRUE(child<QToolButton>(QStringLiteral("ToolButton1"))->isEnabled());
    EXPECT_TRUE(child<QToolButton>(QStringLiteral("ToolButton7"))->isEnabled());
    EXPECT_TRUE(form->treePane()->monitoringStopped());
}

TEST_F(Window, FixedTemperaturePanelShowsWithMonitoringWhenADeviceIsSet) {
    // With TEMP=1 and device 1 registered, starting shows Panel21. A four-outlet status
    // notification from device 1 fills TempLabel and RefTimePanel. BitBtn1 asks for the chart of
    // that device's text.
    boot({{1, device(1)}}, {QStringLiteral("TEMP=1")});
    child<QToolButton>(QStringLiteral("ToolButton1"))->click();
    EXPECT_FALSE(child<QWidget>(QStringLiteral("Panel21"))->isHidden());
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(stationrig::fourOutletStatus(1))));
    EXPECT_EQ(child<QLabel>(QStringLiteral("TempLabel"))->text(), QStringLiteral("24.5"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("RefTimePanel"))->text(), QStringLiteral("2024/01/01 12:00:00"));

    QSignalSpy chart(form.get(), &TForm2::temperatureChartRequested);
    child<QPushButton>(QStringLiteral("BitBtn1"))->click();
    ASSERT_EQ(chart.count(), 1);
    EXPECT_EQ(chart[0][0].toString(), QStringLiteral("ID001 機器1"));
}

// ---- close request ----

TEST_F(Window, CloseAnsweredNoKeepsTheWindowButWritesTheSettings) {
    // Answering No refuses the close and keeps the window and exitRequested silent. The settings
    // file is still written, and before the question, since its reappearance is checked.
    boot({});
    const QString ini = rig.path(QStringLiteral("zotowl.Ini"));
    // Removing the file first means its reappearance proves the close wrote it.
    ASSERT_TRUE(QFile::remove(ini));
    QSignalSpy exit(form.get(), &TForm2::exitRequested);
    form->show();
    boxes.answer({MessageBox::No});

    EXPECT_FALSE(form->close());

    EXPECT_TRUE(QFile::exists(ini));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(exit.count(), 0);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Question);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("終了してよろしいですか？"));
}

TEST_F(Window, CloseAnsweredYesAsksTheShellToEnd) {
    boot({});
    QSignalSpy exit(form.get(), &TForm2::exitRequested);
    form->show();
    boxes.answer({MessageBox::Yes});
    // Yes accepts the close and emits exitRequested once.
    EXPECT_TRUE(form->close());
    EXPECT_EQ(exit.count(), 1);
}

TEST_F(Window, SettingsWriteFailureShowsTheErrorAndAsksNothing) {
    // When writing the settings fails, the close shows a single error box, asks no question and is
    // refused.
    boot({});
    const QString ini = rig.path(QStringLiteral("zotowl.Ini"));
    ASSERT_TRUE(QFile::remove(ini));
    ASSERT_TRUE(QDir().mkpath(ini)); // a folder where the file should go cannot be written
    QSignalSpy exit(form.get(), &TForm2::exitRequested);
    form->show();

    EXPECT_FALSE(form->close());

    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Error);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(exit.count(), 0);
}

TEST_F(Window, ClosingWhileExitingNeitherWritesNorAsks) {
    boot({});
    const QString ini = rig.path(QStringLiteral("zotowl.Ini"));
    ASSERT_TRUE(QFile::remove(ini));
    form->show();
    // While exiting, the close is accepted with no settings write and no box.
    form->setExiting(true);
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(QFile::exists(ini));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// ---- window state ----

TEST_F(Window, MinimisingHidesToTheTrayOnlyWhenATrayExists) {
    // Minimising hides the window and emits hiddenToTray only when the availability callback
    // returns true; otherwise the window stays visible.
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "tray" : "no tray");
        boot({});
        form->setTrayAvailability([tray] { return tray; });
        QSignalSpy hidden(form.get(), &TForm2::hiddenToTray);
        form->show();
        form->setWindowState(Qt::WindowMinimized);
        EXPECT_EQ(form->isVisible(), !tray);
        EXPECT_EQ(hidden.count(), tray ? 1 : 0);
        form.reset();
        rig.station.reset();
    }
}

// Maximised is recorded as 2 and normal as 0, also under the LastWindowState property. Minimising
// records nothing, so restoreFromTray brings the window back maximised. Only two changes are
// signalled, the last carrying 0.
TEST_F(Window, LastWindowStateRecordsMaximisedAndNormalForTheTraysRestore) {
    boot({});
    form->setTrayAvailability([] { return true; });
    QSignalSpy changes(form.get(), &TForm2::lastWindowStateChanged);
    form->show();
    form->setWindowState(Qt::WindowMaximized);
    EXPECT_EQ(form->lastWindowState(), 2);
    EXPECT_EQ(form->property("LastWindowState").toInt(), 2);

    form->setWindowState(Qt::WindowMinimized); // a minimised state is never recorded
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->lastWindowState(), 2);
    form->restoreFromTray();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isMaximized());

    form->setWindowState(Qt::WindowNoState);
    EXPECT_EQ(form->lastWindowState(), 0);
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes[1][0].toInt(), 0);
}

TEST_F(Window, StartWindowSettingMaximisesTheWindow) {
    // A station request for state 2 maximises the window and records 2 as its last state.
    boot({}, {});
    form->show();
    emit station().windowStateRequested(2);
    EXPECT_TRUE(form->isMaximized());
    EXPECT_EQ(form->lastWindowState(), 2);
}

} // namespace
