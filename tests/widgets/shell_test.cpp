// The shell in one process: window creation, the splash hand-over, the tray menu, the ends of the
// program and the wiring of the dialogs and the data window.

#include "data/sjiscodec.h"
#include "dialogs/debugwindow.h"
#include "dialogs/detaildialog.h"
#include "dialogs/outletwindow.h"
#include "dialogs/powerbatchwindow.h"
#include "dialogs/registrationdialog.h"
#include "dialogs/temperaturechart.h"
#include "evaluation/systemlog.h"
#include "mainwindow/detailgrid.h"
#include "mainwindow/groupdialog.h"
#include "mainwindow/grouptreeview.h"
#include "mainwindow/iconlistpanel.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/noticepanel.h"
#include "mainwindow/treepane.h"
#include "models/grouptreemodel.h"
#include "models/iconlistmodel.h"
#include "presenters/powerbatchpresenter.h"
#include "reception/receptionhandler.h"
#include "shell/splashwindow.h"
#include "shell/stationshell.h"
#include "shell/terminationsignals.h"
#include "shell/trayicon.h"
#include "station/debuginjector.h"
#include "station/station.h"
#include "support/scriptedmessageboxes.h"
#include "support/stationrig.h"
#include "widgetkit/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

using namespace stationrig;

namespace {

// Fixture that builds a station in a temporary folder and a shell over it. The members are
// declared so that rig is destroyed last, after the spy and the shell, so the shell never outlives
// its files or its clock.
class Shell : public ::testing::Test {
protected:
    // Station files in a temporary folder (system log saved there), then the shell over them.
    void boot(const QStringList &extraSystemLines = {}, const QList<std::pair<int, DeviceConfigLines>> &rows = {}) {
        rig.writeSettings(extraSystemLines);
        rig.writeRegistry(rows);
        // The shell is created only after both files exist, because creating it loads the settings
        // (the first test checks the port and log folder it read).
        shell = std::make_unique<StationShell>(BasePath(rig.base()), &rig.clock);
        // The spy only records emissions made after it connects, so it is set up before start() to
        // catch an end that happens during start-up.
        ended = std::make_unique<QSignalSpy>(shell.get(), &StationShell::ended);
        shell->start();
    }

    // Every system-log line written, oldest first.
    QStringList systemLogLines() const {
        // Files are read in name order; each file's lines keep their own order, decoded through
        // the same codec the log is written with.
        QStringList lines;
        const QDir dir(rig.dir.path());
        for (const QString &name : dir.entryList({QStringLiteral("syslog*.log")}, QDir::Files, QDir::Name))
            lines << sjis::readLines(dir.filePath(name));
        return lines;
    }
    // Counts lines ending in a space followed by the text, so a line with anything after the text,
    // or the text glued to a word before it, is not counted.
    int systemLogCount(const QString &text) const {
        int count = 0;
        for (const QString &line : systemLogLines())
            count += line.endsWith(QLatin1Char(' ') + text) ? 1 : 0;
        return count;
    }
    // Used between loop iterations so that counts and last-line checks in the next iteration see
    // only that iteration's lines.
    void removeSystemLogs() const {
        const QDir dir(rig.dir.path());
        for (const QString &name : dir.entryList({QStringLiteral("syslog*.log")}, QDir::Files))
            QFile::remove(dir.filePath(name));
    }
    QString iniPath() const { return rig.path(QStringLiteral("zotowl.Ini")); }

    // Emits the splash timer's timeout directly by name instead of waiting for it to fire. The
    // ASSERT only leaves this helper, so the calling test goes on after a failed lookup.
    void endSplash() { ASSERT_TRUE(QMetaObject::invokeMethod(&shell->form1().Timer2, "timeout")); }

    // Owns the temporary folder, the settings and registry writers and the clock the shell is
    // given.
    Rig rig;
    // Held by pointer so tests can destroy the shell mid-test with reset() and check what its
    // destruction logs.
    std::unique_ptr<StationShell> shell;
    std::unique_ptr<QSignalSpy> ended;
};

TEST_F(Shell, CreatesItsWindowsWithOnlyTheSplashShown) {
    boot();
    EXPECT_TRUE(shell->form1().isVisible());
    EXPECT_FALSE(shell->form2().isVisible());
    EXPECT_FALSE(shell->form3().isVisible());
    EXPECT_FALSE(shell->form4().isVisible());
    EXPECT_EQ(shell->form2().windowTitle(), QStringLiteral("ZOT-OWL v3"));
    EXPECT_EQ(shell->form3().windowTitle(), QStringLiteral("グループ登録"));
    EXPECT_EQ(shell->form4().windowTitle(), QStringLiteral("通信debug"));

    // The main window's creation loaded the settings and logged the start once.
    EXPECT_EQ(shell->station().settings().port, rig.port);
    EXPECT_EQ(shell->station().settings().logDir, rig.dir.path());
    const QStringList log = systemLogLines();
    // Creation must write exactly one line; a second start entry or any other line fails here.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("(0001) "))) << log[0].toStdString();
    EXPECT_TRUE(log[0].endsWith(QStringLiteral(" アプリの起動"))) << log[0].toStdString();
    // The splash timer still pending shows the hand-over to the main window has not happened yet.
    EXPECT_TRUE(shell->form1().Timer2.isActive());
    EXPECT_FALSE(shell->hasEnded());
}

TEST_F(Shell, TrayIconCarriesTheApplicationIconAnEmptyTipAndItsMenu) {
    boot();
    TrayIcon &tray = shell->trayIcon();
    EXPECT_FALSE(tray.icon().icon().isNull());
    EXPECT_TRUE(tray.icon().toolTip().isEmpty());
    // The order matters: restore, separator, exit, each checked against the tray's own action
    // pointers.
    const QList<QAction *> items = tray.PopupMenu1()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], tray.test1());
    EXPECT_EQ(items[0]->text(), QStringLiteral("元のサイズに戻す(&R)"));
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2], tray.Exit1());
    EXPECT_EQ(items[2]->text(), QStringLiteral("終了(&Q)"));
}

// Runs without a shell: the tray icon alone decides whether its menu opens for each activation
// reason.
TEST(TrayIconCallback, OnlyAButtonPressOpensTheMenu) {
    const struct {
        QSystemTrayIcon::ActivationReason reason;
        bool opens;
    } cases[] = {
        {QSystemTrayIcon::Trigger, true},      {QSystemTrayIcon::Context, true},  {QSystemTrayIcon::DoubleClick, false},
        {QSystemTrayIcon::MiddleClick, false}, {QSystemTrayIcon::Unknown, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.reason));
        // A new tray per case, so a menu left open by an earlier case cannot make a later one
        // pass.
        TrayIcon tray;
        tray.trayCallback(c.reason);
        EXPECT_EQ(tray.PopupMenu1()->isVisible(), c.opens);
    }
}

TEST_F(Shell, SplashEndHandsOverToTheMainWindowAndTheStartUpContinuation) {
    // Installed before boot so that any box shown during start-up or the continuation is captured
    // rather than blocking.
    ScriptedMessageBoxes boxes;
    boot();
    endSplash();
    EXPECT_FALSE(shell->form1().isVisible());
    EXPECT_TRUE(shell->form2().isVisible());
    // The continuation runs from the loop: with nothing registered it ends with the notice.
    ASSERT_TRUE(waitUntil([&] { return !boxes.shown().isEmpty(); }));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Information);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith(QStringLiteral("監視登録データがありません。")));
    EXPECT_FALSE(shell->hasEnded());
}

// An unattended start (START.AUTO=1) over a device file it cannot read whole: the problem is
// listed in the main window's strip and monitoring starts, with no box that waits for a click.
// Boxes are not scripted here: a watcher closes any modal window that opens and remembers it.
TEST_F(Shell, AnUnattendedStartListsWhatItCouldNotReadAndWaitsForNoBox) {
    // Written by hand instead of through boot(), which would rewrite the settings and drop the
    // [START] section.
    rig.writeSettings({}, {QStringLiteral("[START]"), QStringLiteral("AUTO=1")});
    DeviceConfigLines device;
    device.mac = QStringLiteral("02:A7:C4:00:00:01");
    rig.writeRegistry({{1, device}});
    QFile deviceFile(rig.path(QStringLiteral("zotowl.dat")));
    ASSERT_TRUE(deviceFile.open(QIODevice::Append));
    // write() must take all four bytes, or the device file would not be in the half-readable state
    // the start relies on.
    ASSERT_EQ(deviceFile.write("\x81\x7f\r\n"), 4);
    deviceFile.close();
    QStringList modalWindows;
    QTimer watcher;
    // Polls every 20 ms for a modal window; each one is recorded by object name and class and
    // closed, so a waiting box turns into a failure instead of a hang.
    QObject::connect(&watcher, &QTimer::timeout, [&modalWindows] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            modalWindows << modal->objectName() + QLatin1Char(' ') + QString::fromLatin1(modal->metaObject()->className());
            MessageBox::closeAll();
            modal->close();
        }
    });
    watcher.start(20);

    // Built directly, without the fixture's end spy, since boot() would overwrite the settings
    // written above.
    shell = std::make_unique<StationShell>(BasePath(rig.base()), &rig.clock);
    shell->start();
    endSplash();
    ASSERT_TRUE(waitUntil([&] { return shell->station().monitoring(); }));
    // Lets queued updates of the notice strip run after monitoring has started.
    QCoreApplication::processEvents();

    NoticePanel *panel = shell->form2().noticePanel();
    EXPECT_TRUE(panel->isVisible());
    const QStringList lines = panel->lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("読み込めた分で起動します"))) << qPrintable(lines[0]);
    EXPECT_TRUE(modalWindows.isEmpty()) << qPrintable(modalWindows.join(QLatin1Char('\n')));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(shell->station().listeningPort(), rig.port);
}

TEST_F(Shell, TrayRestoreBringsTheMainWindowBackInItsLastState) {
    for (const bool maximised : {true, false}) {
        SCOPED_TRACE(maximised ? "maximised before" : "normal before");
        boot();
        TForm2 &form2 = shell->form2();
        // The tray is reported as available whatever the platform says, so minimising takes the
        // hide-into-tray path.
        form2.setTrayAvailability([] { return true; });
        form2.show();
        form2.setWindowState(maximised ? Qt::WindowMaximized : Qt::WindowNoState);
        // Minimising from each state first makes form1 record the state to come back to: 2 after
        // maximised, 0 after normal, as checked below.
        form2.setWindowState(Qt::WindowMinimized);
        ASSERT_FALSE(form2.isVisible()) << "minimised into the tray";
        EXPECT_EQ(shell->form1().LastWindowState, maximised ? 2 : 0);

        shell->trayIcon().test1()->trigger();

        EXPECT_TRUE(form2.isVisible());
        EXPECT_FALSE(form2.isMinimized());
        EXPECT_EQ(form2.isMaximized(), maximised);
        EXPECT_EQ(ended->count(), 0);
        // Destroys this iteration's shell before the next boot builds another one over rewritten
        // files.
        shell.reset();
    }
}

TEST_F(Shell, TrayExitEndsAtOnceWithoutWritingTheSettingsOrAsking) {
    ScriptedMessageBoxes boxes;
    boot();
    // Monitoring is started so that a nonzero listening port exists for the exit to close.
    ASSERT_TRUE(shell->station().OwlStart());
    ASSERT_NE(shell->station().listeningPort(), 0);
    // With the settings file gone, its absence afterwards shows the tray exit wrote nothing.
    ASSERT_TRUE(QFile::remove(iniPath()));

    shell->trayIcon().Exit1()->trigger();

    EXPECT_EQ(ended->count(), 1);
    EXPECT_TRUE(shell->hasEnded());
    EXPECT_FALSE(QFile::exists(iniPath()));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(shell->station().listeningPort(), 0);
    EXPECT_FALSE(shell->station().sweepRunning());
    EXPECT_FALSE(shell->form1().isVisible());
    // The second log line, after the start line, is the end.
    EXPECT_TRUE(systemLogLines().constLast().startsWith(QStringLiteral("(0002) ")));
    EXPECT_TRUE(systemLogLines().constLast().endsWith(QStringLiteral(" アプリの終了")));

    // A second road to the end and the shell going away log nothing more.
    shell->Exit1Click();
    shell.reset();
    EXPECT_EQ(systemLogCount(QStringLiteral("アプリの終了")), 1);
    EXPECT_EQ(ended->count(), 1);
}

TEST_F(Shell, CloseRequestWritesTheSettingsAndEndsOnlyOnYes) {
    // No is tried first, then Yes, each with its own shell and scripted answer.
    for (const MessageBox::Answer answer : {MessageBox::No, MessageBox::Yes}) {
        const bool yes = answer == MessageBox::Yes;
        SCOPED_TRACE(yes ? "Yes" : "No");
        ScriptedMessageBoxes boxes({answer});
        boot();
        TForm2 &form2 = shell->form2();
        form2.show();
        ASSERT_TRUE(shell->station().OwlStart());
        ASSERT_TRUE(QFile::remove(iniPath()));

        // close() returns whether the window accepted the close, which follows the scripted
        // answer.
        EXPECT_EQ(form2.close(), yes);

        // The settings file is removed above, so its presence here means it was written before the
        // question whatever the answer.
        EXPECT_TRUE(QFile::exists(iniPath())) << "written before the question, whatever the answer";
        ASSERT_EQ(boxes.texts(), QStringList{QStringLiteral("終了してよろしいですか？")});
        EXPECT_EQ(ended->count(), yes ? 1 : 0);
        EXPECT_EQ(shell->station().monitoring() && shell->station().listeningPort() != 0, !yes);
        EXPECT_EQ(shell->station().sweepRunning(), !yes);
        EXPECT_EQ(systemLogLines().constLast().endsWith(QStringLiteral(" アプリの終了")), yes);
        shell.reset();
        // With No the end is logged by the shell's destruction, with Yes by the close; either way
        // exactly once.
        EXPECT_EQ(systemLogCount(QStringLiteral("アプリの終了")), 1) << "the end is logged once";
        // Clears this iteration's log files so the next iteration's count and last line start
        // fresh.
        removeSystemLogs();
    }
}

TEST_F(Shell, EndDismissesAnOpenMessageBoxAndTheGroupDialog) {
    boot();
    shell->form2().show();
    // Opens the group dialog in edit mode so the end has a second window to dismiss.
    shell->form3().EditMode(QStringLiteral("G001 グループ1"));
    ASSERT_TRUE(shell->form3().isVisible());

    bool boxReturned = false;
    bool guardFired = false;
    // The guard's 20 s lies below the 30 s wait further down, so a box the end left open is closed
    // and reported through guardFired.
    QTimer guard; // dismisses the box should the end fail to, so a fault fails instead of hanging
    guard.setSingleShot(true);
    guard.setInterval(20000);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        guardFired = true;
        MessageBox::closeAll();
    });
    // The end arrives while a real box runs its own loop, as a termination signal would.
    QTimer::singleShot(0, shell.get(), [&] {
        QTimer::singleShot(0, shell.get(), [&] {
            ASSERT_EQ(MessageBox::openCount(), 1);
            shell->Exit1Click();
        });
        guard.start();
        MessageBox::information(&shell->form2(), QStringLiteral("開いたままの箱"));
        boxReturned = true;
    });
    // boxReturned only turns true once information() has come back, whether the end or the guard
    // closed the box.
    ASSERT_TRUE(waitUntil([&] { return boxReturned; }, 30000));

    EXPECT_FALSE(guardFired) << "the end did not dismiss the box";
    EXPECT_EQ(MessageBox::openCount(), 0);
    EXPECT_FALSE(shell->form3().isVisible());
    EXPECT_EQ(ended->count(), 1);
    EXPECT_TRUE(systemLogLines().constLast().endsWith(QStringLiteral(" アプリの終了")));
}

TEST_F(Shell, GroupCommandsOfTheMainWindowOpenTheGroupDialog) {
    ScriptedMessageBoxes boxes;
    boot();
    shell->form2().show();

    emit shell->form2().groupNewRequested();
    EXPECT_TRUE(shell->form3().isVisible());
    EXPECT_EQ(shell->form3().mode(), TForm3::Mode::New);
    // Closed before the rename request so its visibility is checked afresh.
    shell->form3().reject();

    emit shell->form2().groupRenameRequested(QStringLiteral("G001 グループ1"));
    EXPECT_TRUE(shell->form3().isVisible());
    EXPECT_EQ(shell->form3().mode(), TForm3::Mode::Rename);
    EXPECT_EQ(shell->form3().renameText(), QStringLiteral("G001 グループ1"));

    // Monitoring start closes the dialogs, as every reset does.
    ASSERT_TRUE(shell->station().OwlStart());
    EXPECT_FALSE(shell->form3().isVisible());
}

// ON/OFF/REBOOT of the main window's menus for several outlets reach the progress window, which
// asks once over the main window and runs the batch (here against a port nobody listens on).
TEST_F(Shell, PowerCommandsForSeveralOutletsOpenTheProgressWindow) {
    ScriptedMessageBoxes boxes({MessageBox::Yes});
    // Listening on port 0 gets a free port from the system; closing it straight away leaves a port
    // on which connections are refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 closed = probe.serverPort();
    probe.close();
    DeviceConfigLines device;
    device.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(1));
    // The closed port number is placed into the device's connect line, so each outlet command
    // fails at connect.
    device.connect = QStringLiteral("telnet,127.0.0.1,23,,") + QString::number(closed) + QStringLiteral(",0,1");
    boot({}, {{1, device}});
    // Loads the registry and builds the tree, as the start-up continuation would.
    shell->station().Timer3Timer();
    shell->form2().show();

    // Two outlets of row 1, so one question covers both and the progress table gets two rows.
    emit shell->form2().powerBatchRequested({{1, 1}, {1, 2}}, PowerAction::Off);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith(QStringLiteral("次の 2 個のアウトレットを OFF にしますか？")));
    PowerBatchWindow &window = shell->powerBatchWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.table()->model()->rowCount(), 2);
    // One refusal per outlet in the system log shows the batch ran for both, not only the first.
    ASSERT_TRUE(waitUntil([&] {
        return shell->station().systemLog().lines().filter(QStringLiteral("接続を拒否されました")).size() == 2;
    }));
}

TEST_F(Shell, DeviceCommandsOfTheMainWindowOpenTheDetailDialogAndTheChart) {
    ScriptedMessageBoxes boxes;
    DeviceConfigLines device;
    device.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(1));
    boot({}, {{1, device}});
    shell->form2().show();
    shell->station().Timer3Timer();

    emit shell->form2().deviceDetailsRequested(1);
    EXPECT_TRUE(shell->form6().isVisible());
    EXPECT_EQ(shell->form6().presenter().row(), 1);
    EXPECT_EQ(shell->form6().content().namePanel, QStringLiteral("テスト機"));

    emit shell->form2().temperatureChartRequested(QStringLiteral("ID001 テスト機"));
    EXPECT_TRUE(shell->form11().isVisible());
    EXPECT_TRUE(shell->form11().ChartOpen());

    // A reset closes the detail dialog; the chart stays.
    ASSERT_TRUE(shell->station().OwlStart());
    EXPECT_FALSE(shell->form6().isVisible());
    EXPECT_TRUE(shell->form11().isVisible());

    // The end closes the chart, which outlived the reset above.
    shell->Exit1Click();
    EXPECT_FALSE(shell->form11().isVisible());
    EXPECT_FALSE(shell->form11().ChartOpen());
}

TEST_F(Shell, DeviceCommandsOfTheMainWindowOpenTheRegistrationDialogAndTheOutletWindow) {
    ScriptedMessageBoxes boxes;
    DeviceConfigLines device;
    device.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(1));
    boot({}, {{1, device}});
    shell->station().Timer3Timer(); // registry load and tree, as the start-up continuation does
    TForm2 &form2 = shell->form2();
    form2.show();

    emit form2.registrationRequested(QStringLiteral("00:11:22:33:44:55"), {QStringLiteral("G001 グループ1")},
                                     QStringLiteral("G001 グループ1"));
    EXPECT_TRUE(shell->form5().isVisible());
    // A new registration has no row to edit, hence 0.
    EXPECT_EQ(shell->form5().EditRow(), 0);
    // The main window stays disabled while the registration dialog is open, and reject() gives it
    // back.
    EXPECT_FALSE(form2.isEnabled());
    shell->form5().reject();
    EXPECT_TRUE(form2.isEnabled());

    emit form2.outletWindowRequested(OutletRequest{1, 2, 7}, 0);
    ASSERT_TRUE(shell->form7().isVisible());
    EXPECT_EQ(shell->form7().IconRow(), 1);
    // "編集(&E)" of the outlet window opens the edit, the main window staying enabled.
    shell->form7().BitBtn2Click();
    EXPECT_FALSE(shell->form7().isVisible());
    EXPECT_TRUE(shell->form5().isVisible());
    EXPECT_EQ(shell->form5().EditRow(), 1);
    EXPECT_TRUE(form2.isEnabled());

    // The tree menu copies the outlet window's buttons: "詳細(&S)" is on for a device that has
    // sent data, and the outlet window's button opens the detail dialog.
    shell->station().tables().StringGrid1.setCell(DeviceTables::StatusBase + RecordField::RxDate, 1,
                                                  QStringLiteral("2024/01/01"));
    TreePane *tree = form2.treePane();
    QStandardItem *node = shell->station().tree().firstNodeContaining(QStringLiteral("ID001"));
    ASSERT_NE(node, nullptr);
    tree->treeView()->setCurrentIndex(node->index());
    // Opening the menu recomputes which of its actions are enabled from the current tree node.
    tree->PopupMenu1Popup();
    EXPECT_TRUE(tree->popupMenu()->findChild<QAction *>(QStringLiteral("PopBtn8"))->isEnabled());
    EXPECT_TRUE(tree->popupMenu()->findChild<QAction *>(QStringLiteral("PopBtn9"))->isEnabled());
    // Refreshing the tree menu does not move the outlet window to another device.
    EXPECT_EQ(shell->form7().IconRow(), 1);
    // Closes the edit that BitBtn2Click left open before reopening the outlet window.
    shell->form5().reject();
    emit form2.outletWindowRequested(OutletRequest{1, 2, 7}, 0);
    shell->form7().BitBtn1Click();
    EXPECT_TRUE(shell->form6().isVisible());
    EXPECT_EQ(shell->form6().presenter().row(), 1);

    ASSERT_TRUE(shell->station().OwlStart());
    EXPECT_FALSE(shell->form5().isVisible());
}

// "編集" and "接続" choose the device the detail dialog follows without opening it, from the icon
// list's menu, the tree's menu and the outlet window alike.
TEST_F(Shell, DeviceCommandsChooseTheDeviceTheDetailDialogFollows) {
    // Two devices, so that each command can be seen moving the detail dialog's row away from the
    // previous one.
    ScriptedMessageBoxes boxes;
    QList<std::pair<int, DeviceConfigLines>> rows;
    for (int row : {1, 2}) {
        DeviceConfigLines device;
        device.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(quint32(row)));
        rows.append({row, device});
    }
    boot({}, rows);
    Station &station = shell->station();
    station.Timer3Timer();
    // Both devices get a receive date so the edit and connect actions are enabled for either.
    for (int row : {1, 2})
        station.tables().StringGrid1.setCell(DeviceTables::StatusBase + RecordField::RxDate, row,
                                             QStringLiteral("2024/01/01"));
    TForm2 &form2 = shell->form2();
    form2.show();
    QStringList opened;
    // URLs are recorded and reported as opened, so 接続 never starts a real browser.
    shell->form7().setUrlOpener([&opened](const QUrl &url) {
        opened << url.toString();
        return true;
    });
    const DetailDialogPresenter &detail = shell->form6().presenter();
    // No device is followed before the first command.
    ASSERT_EQ(detail.row(), 0);

    IconListPanel *icons = form2.iconListPanel();
    // The icon of device 2 is chosen so the icon list's 編集 moves the row from 0 to 2.
    const int icon = station.icons().indexOfKey(IconListModel::keyOf(2, 1));
    ASSERT_GE(icon, 0);
    icons->iconView()->setCurrentIndex(station.icons().index(icon));
    // Opening the menu updates which actions are enabled for the current icon.
    icons->PopupMenu2Popup();
    QAction *iconEdit = icons->popupMenu()->findChild<QAction *>(QStringLiteral("SN3"));
    ASSERT_TRUE(iconEdit->isEnabled());
    iconEdit->trigger();
    EXPECT_TRUE(shell->form5().isVisible());
    EXPECT_EQ(shell->form5().EditRow(), 2);
    EXPECT_EQ(detail.row(), 2) << "the icon list's 編集";
    shell->form5().reject();

    TreePane *tree = form2.treePane();
    QStandardItem *node = station.tree().firstNodeContaining(QStringLiteral("ID001"));
    ASSERT_NE(node, nullptr);
    tree->treeView()->setCurrentIndex(node->index());
    tree->PopupMenu1Popup();
    QAction *treeConnect = tree->popupMenu()->findChild<QAction *>(QStringLiteral("PopBtn9"));
    ASSERT_TRUE(treeConnect->isEnabled());
    treeConnect->trigger();
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://127.0.0.1")});
    // The tree's 接続 on ID001 moves the followed row from 2 to 1.
    EXPECT_EQ(detail.row(), 1) << "the tree's 接続";

    emit form2.outletWindowRequested(OutletRequest{2, 1, 7}, 0);
    shell->form7().BitBtn2Click();
    EXPECT_EQ(shell->form5().EditRow(), 2);
    EXPECT_EQ(detail.row(), 2) << "the outlet window's 編集";
    shell->form5().reject();

    // All three commands changed the followed device without ever showing the detail dialog or a
    // box.
    EXPECT_FALSE(shell->form6().isVisible());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(Shell, TreeClicksFillTheDetailGridUnderTheTree) {
    DeviceConfigLines device;
    device.mac = QStringLiteral("02:A7:C4:00:00:01");
    device.name = QStringLiteral("詳細機");
    boot({}, {{1, device}});
    shell->station().Timer3Timer();
    // The grid is found by object name, so a renamed widget fails this ASSERT instead of crashing
    // below.
    auto *grid = shell->form2().findChild<DetailGrid *>(QStringLiteral("StringGrid2"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->selectedGridRow(), 0);

    // The first top-level item is the group; its first child must be device ID001, checked before
    // it is clicked.
    QStandardItem *group = shell->station().tree().item(0);
    ASSERT_NE(group, nullptr);
    ASSERT_GT(group->rowCount(), 0);
    QStandardItem *deviceNode = group->child(0);
    ASSERT_TRUE(deviceNode->text().startsWith(QStringLiteral("ID001 "))) << deviceNode->text().toStdString();
    // A copy of the page before the click, so any cell that differs afterwards shows the device's
    // page was loaded.
    const DetailPage before = grid->page();
    emit shell->form2().treeNodeClicked(deviceNode->index());
    bool changed = false;
    // Column 0 is left out of the comparison; once a change is found the inner loops stop and the
    // outer one runs out.
    for (int column = 1; column < DetailPage::ColumnCount; ++column) {
        for (int row = 0; row < DetailPage::RowCount && !changed; ++row)
            changed = grid->cellText(column, row) != before.cell(column, row);
    }
    EXPECT_TRUE(changed) << "the device's page is shown";
}

TEST_F(Shell, DebugSettingShowsTheDataWindowWhenMonitoringStarts) {
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "SYSTEM.DEBUG=1" : "SYSTEM.DEBUG=0");
        // The extra line goes into the system section and only switches the data window on when
        // monitoring starts.
        boot({debug ? QStringLiteral("DEBUG=1") : QStringLiteral("DEBUG=0")});
        EXPECT_FALSE(shell->form4().isVisible());
        ASSERT_TRUE(shell->station().OwlStart());
        EXPECT_EQ(shell->form4().isVisible(), debug);
        shell.reset();
    }
}

TEST_F(Shell, DataWindowButtonsReachTheInjectorAndTheDump) {
    boot();
    TForm4 &form4 = shell->form4();

    emit form4.injectRequested(DebugInjector::InitialEdit1, QStringLiteral("192.168.1.50"),
                               TForm4::sampleTranscription());
    // After the injection the input field holds the next sender's text.
    EXPECT_EQ(form4.edit1Text(), QStringLiteral("0001000C000602A7C4000001")) << "the next sender";
    EXPECT_EQ(shell->station().tables().Memo1().value(2), QStringLiteral("192.168.1.50")) << "decoded as received";

    // Row 3 is given a MAC so the dump has a known value to find.
    shell->station().tables().StringGrid1.setCell(DeviceColumn::MacAddress, 3, QStringLiteral("02:A7:C4:00:00:03"));
    emit form4.dumpRequested(3);
    const QStringList dump = form4.memo3Lines();
    // The dump holds 64 lines, one per column starting at column 1, so a column's line sits at
    // index column − 1.
    ASSERT_EQ(dump.size(), 64);
    // The column number is written with two digits and a leading zero, so column 7 would read "07:
    // " before the value.
    EXPECT_EQ(dump[DeviceColumn::MacAddress - 1],
              QStringLiteral("%1: 02:A7:C4:00:00:03").arg(DeviceColumn::MacAddress, 2, 10, QLatin1Char('0')));
}

TEST(TerminationSignalsTest, TurnsSigtermAndSigintIntoOneSignalEachAndRestoresTheHandlers) {
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        // The handler in place before the watcher exists, compared after the watcher is destroyed.
        struct sigaction before {};
        ::sigaction(signalNumber, nullptr, &before);
        {
            // Scoped so that its destructor, which must restore the handler, runs before the check
            // below.
            TerminationSignals watcher;
            ASSERT_TRUE(watcher.isActive()) << watcher.errorString().toStdString();
            QSignalSpy received(&watcher, &TerminationSignals::received);
            ASSERT_EQ(::raise(signalNumber), 0);
            // Delivery reaches the signal through the event loop, so the test waits instead of
            // checking at once.
            ASSERT_TRUE(waitUntil([&] { return received.count() > 0; }));
            // One raise gives exactly one emission, carrying the signal number.
            ASSERT_EQ(received.count(), 1);
            EXPECT_EQ(received[0][0].toInt(), signalNumber);

            // While the first watcher lives a second one cannot take the handler over.
            TerminationSignals second;
            EXPECT_FALSE(second.isActive()) << "one watcher at a time";
        }
        struct sigaction after {};
        ::sigaction(signalNumber, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
    }
}

} // namespace
