/*
 * Checks the detail dialog TForm6 against a station booted by Form2Fixture. Datagrams are sent
 * through the rig, so status reaches the dialog by the same reception path as in normal use. SetUp
 * boots the registry from rows(), clicks ToolButton1 to start monitoring, and only then builds the
 * dialog, so every test starts with monitoring on. Derived fixtures change only rows(). Tests read
 * labels and grid cells by object name, check colours through model roles, and check that a
 * reception refreshes only a visible dialog that shows that device, while a hidden dialog is
 * marked pending until it is shown.
 */
#include "mainwindowfixture.h"

#include "dialogs/detaildialog.h"
#include "dialogs/olgridmodel.h"
#include "evaluation/evaluator.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace {

// Device 1 with four outlets (1 power, 2 PING, 3 temperature, 4 power) sending over the real
// reception road, and the detail dialog over the same station.
class DetailDialog : public Form2Fixture {
protected:
    // rows() is called from SetUp and not from the constructor, so the override in
    // TerminalDetailDialog is the one used.
    void SetUp() override {
        boot(rows());
        child<QToolButton>(QStringLiteral("ToolButton1"))->click();
        // A fatal failure here stops the test before its body, so no test runs without monitoring
        // on.
        ASSERT_TRUE(station().monitoring());
        dialog = std::make_unique<TForm6>(station());
    }

    virtual Rows rows() { return {{1, device(1)}, {2, device(2)}}; }

    // Outlet 2 in PING caution (address 2 does not answer; 8-byte address entries); outlet 3
    // switched on by the upper temperature limit, which is exceeded, and the action running.
    static DeviceStatus cautionStatus(int device = 1) {
        // Starts from the rig's four-outlet status and changes only the PING words of outlet 2
        // (index 1) and the temperature fields.
        DeviceStatus status = stationrig::fourOutletStatus(device);
        status.ping.entryWidth = 2;
        PingRecord &ping = status.ping.outlets[1];
        ping.words[PingRecord::Power] = 1;
        ping.words[PingRecord::Verdict] = VerdictCaution;
        ping.words[PingRecord::SendCount] = 10;
        ping.words[PingRecord::NoRespLimit] = 3;
        ping.words[PingRecord::TargetCount] = 2;
        ping.words[PingRecord::ExecCount] = 1;
        // One counter per target address: address 2 has missed two answers, which the 応答状態 grid
        // shows as 注意 with count 2.
        ping.noResponse = {0, 2, 0, 0};
        status.temperature->status = 2;
        status.temperature->actionStatus = 1;
        // The temperature is in hundredths of a degree, so 4250 is shown as 42.5.
        status.temperature->temperature = 4250;
        return status;
    }

    // The row and column index the model directly, without any row mapping.
    QString cell(const QString &grid, int row, int column, int role = Qt::DisplayRole) {
        QTableView *view = dialog->findChild<QTableView *>(grid);
        return view->model()->index(row, column).data(role).toString();
    }
    QString text(const QString &name) { return dialog->findChild<QLabel *>(name)->text(); }

    std::unique_ptr<TForm6> dialog;
};

TEST_F(DetailDialog, ShowsADeviceInPingCautionWithATemperatureAction) {
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(cautionStatus())));
    // The DeviceInfo cell is written after the reception and before showDevice, and Label26 must
    // show it.
    station().tables().StringGrid1.setCell(DeviceColumn::DeviceInfo, 1, QStringLiteral("RPC-4"));
    dialog->showDevice(1);

    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->presenter().row(), 1);
    EXPECT_EQ(dialog->windowTitle(), "詳細情報");
    EXPECT_EQ(dialog->tabs()->currentIndex(), TForm6::TabBasic);
    EXPECT_TRUE(dialog->tabs()->isTabVisible(TForm6::TabTemperature));
    EXPECT_EQ(text("NamePanel"), "機器1");
    EXPECT_EQ(text("DatePanel"), "2024/01/01 12:00:00");
    EXPECT_EQ(text("IpaddrPanel"), "127.0.0.1");
    EXPECT_EQ(text("Label7"), "MACアドレス");
    EXPECT_EQ(text("MacAddrPanel"), macOf(1));
    EXPECT_EQ(text("Label26"), "RPC-4");
    EXPECT_EQ(text("OlNamePanel2"), "Outlet2");
    EXPECT_FALSE(dialog->findChild<QLabel *>(QStringLiteral("OlImage1"))->pixmap().isNull());
    // The device has four outlets, so the outlet 4 name is visible and the outlet 5 name is
    // hidden. isVisibleTo checks visibility relative to the dialog.
    EXPECT_TRUE(dialog->findChild<QLabel *>(QStringLiteral("OlNamePanel4"))->isVisibleTo(dialog.get()));
    EXPECT_FALSE(dialog->findChild<QLabel *>(QStringLiteral("OlNamePanel5"))->isVisibleTo(dialog.get()));

    // "死活状態": PING settings of outlet 2, temperature meanings in outlet 3's row, and the
    // painted verdicts.
    const QStringList row2{"2", "ON", "注意", "10", "3", "2", "ログのみ", "1"};
    const QStringList row3{"3", "OFF", "実行中", "上限ON", "40℃", "35℃", "0℃", "42.5℃"};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(cell("OlGrid", 2, c), row2[c]) << "outlet 2 column " << c;
        EXPECT_EQ(cell("OlGrid", 3, c), row3[c]) << "outlet 3 column " << c;
    }
    const QTableView *olGrid = dialog->findChild<QTableView *>(QStringLiteral("OlGrid"));
    // Each verdict cell is painted through BackgroundRole: the caution of outlet 2 and the running
    // action of outlet 3 each have their own colour, and row 0 column 3 has a third colour.
    EXPECT_EQ(olGrid->model()->index(2, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 160));
    EXPECT_EQ(olGrid->model()->index(3, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 160, 160));
    EXPECT_EQ(olGrid->model()->index(0, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(166, 202, 240));

    // "応答状態": address 2 of outlet 2 counts two missed answers.
    const QStringList answers{"2", "正常", "0", "注意", "2", "正常", "0", "正常", "0"};
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(cell("OlGrid2", 2, c), answers[c]) << "column " << c;
    // A cell of an outlet with no PING action stays empty.
    EXPECT_EQ(cell("OlGrid2", 1, 1), "") << "outlet 1 has no PING action";

    // "温度情報".
    EXPECT_EQ(text("Panel18"), "温度が40℃以上になった場合、アウトレット3をON");
    EXPECT_EQ(text("Panel10"), "40");
    EXPECT_EQ(text("Panel13"), "5");
    EXPECT_EQ(text("AlamPanel"), "上限警報");
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("AlamPanel"))->palette().color(QPalette::Window),
              QColor(Qt::red));
    EXPECT_EQ(text("TempLabel"), "42.5");
}

// Device 1 is a controller of the older form, known by its terminal number 0x1234.
class TerminalDetailDialog : public DetailDialog {
protected:
    Rows rows() override {
        stationrig::DeviceConfigLines terminal = device(1);
        // The registry MAC of the older form ends in the terminal number bytes 12 and 34.
        terminal.mac = QStringLiteral("FF:FF:FF:00:12:34");
        return {{1, terminal}};
    }
};

TEST_F(TerminalDetailDialog, ShowsTheTerminalIdInsteadOfTheMac) {
    DeviceStatus status = stationrig::fourOutletStatus(1);
    // The last two MAC bytes form the terminal number: 0x12 * 256 + 0x34 = 4660, which is shown in
    // decimal.
    status.mac[4] = 0x12;
    status.mac[5] = 0x34;
    ASSERT_TRUE(rig.send(DatagramBuilder::legacyNotification(status)));
    dialog->showDevice(1);
    EXPECT_EQ(text("Label7"), "ターミナルID");
    EXPECT_EQ(text("MacAddrPanel"), "4660");
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("MacAddrPanel"))->accessibleName(), "ターミナルID");
    // A legacy notification carries no temperature sensor, so its tab is hidden.
    EXPECT_FALSE(dialog->tabs()->isTabVisible(TForm6::TabTemperature)) << "the older form carries no sensor";
}

TEST_F(DetailDialog, AHiddenDialogCatchesUpWhenShownWithTheSameCells) {
    // A second, visible dialog on the same device receives the refresh normally and serves as the
    // reference.
    TForm6 visible(station());
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(stationrig::fourOutletStatus(1))));
    visible.showDevice(1);
    dialog->showDevice(1);
    dialog->hide();
    // The content is snapshotted after hide(), so any work done on a later reception would show as
    // a difference.
    const DetailContent before = dialog->content();

    // Advancing the clock 60 s before the reception moves the date panel from 12:00:00 to
    // 12:01:00.
    rig.clock.advanceSeconds(60);
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(cautionStatus())));
    EXPECT_TRUE(dialog->refreshPending());
    EXPECT_TRUE(dialog->content() == before) << "a hidden dialog does no work on a reception";
    EXPECT_EQ(visible.content().datePanel, "2024/01/01 12:01:00");

    // Showing the dialog must apply the pending refresh, so that its content equals the visible
    // dialog's content.
    dialog->show();
    EXPECT_FALSE(dialog->refreshPending());
    EXPECT_TRUE(dialog->content() == visible.content());
    EXPECT_EQ(text("DatePanel"), "2024/01/01 12:01:00");
    EXPECT_EQ(cell("OlGrid", 2, 2), "注意");
}

TEST_F(DetailDialog, PaintedVerdictOfASilentTemperatureOutletClearsAtTheNextPaint) {
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(stationrig::fourOutletStatus(1))));
    dialog->showDevice(1);
    dialog->tabs()->setCurrentIndex(TForm6::TabLiveness);
    QTableView *grid = dialog->findChild<QTableView *>(QStringLiteral("OlGrid"));
    // grab() renders the grid offscreen, and the verdict is read after that paint.
    grid->grab();
    ASSERT_EQ(cell("OlGrid", 3, 2), "正常");

    station().settings().timeoutMinutes = 1;
    // 61 s is past the one-minute timeout set above, with no new reception. The temperature
    // outlet's verdict must therefore clear at the next paint, while the date panel keeps the old
    // time.
    rig.clock.advanceSeconds(61);
    grid->grab();
    EXPECT_EQ(cell("OlGrid", 3, 2), "");
    EXPECT_EQ(grid->model()->index(3, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(cell("OlGrid", 2, 2), "正常") << "a PING outlet shows the device's own verdict";
    EXPECT_EQ(text("DatePanel"), "2024/01/01 12:00:00");
}

TEST_F(DetailDialog, OnlyTheShownDeviceRefreshesIt) {
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(stationrig::fourOutletStatus(1))));
    dialog->showDevice(1);
    // A reception from device 2 must not touch a dialog that shows device 1.
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(cautionStatus(2))));
    EXPECT_EQ(text("MacAddrPanel"), macOf(1));
    EXPECT_EQ(cell("OlGrid", 2, 2), "正常");
}

TEST_F(DetailDialog, ResetAndCloseButtonCloseIt) {
    dialog->showDevice(1);
    // A station reset through ButtonPushMode must hide an open dialog.
    station().ButtonPushMode();
    EXPECT_FALSE(dialog->isVisible());
    dialog->showDevice(1);
    dialog->findChild<QPushButton *>(QStringLiteral("CloseButton"))->click();
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(DetailDialog, StatePicturesAreReadOutAsTheyShowOnOrOff) {
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(stationrig::fourOutletStatus(1))));
    dialog->showDevice(1);
    const auto description = [this](int outlet) {
        auto *picture = dialog->findChild<QLabel *>(QStringLiteral("OlImage%1").arg(outlet));
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(picture);
        // A missing accessible interface gives a marker string, so the expectation fails with a
        // readable value.
        return face ? face->text(QAccessible::Name) + QLatin1Char('|') + face->text(QAccessible::Description)
                    : QStringLiteral("<no interface>");
    };
    EXPECT_EQ(description(1), QStringLiteral("状態1|ON"));
    EXPECT_EQ(description(2), QStringLiteral("状態2|OFF"));
    // Outlet 5 does not exist on this device, so its picture has a name but no ON/OFF description.
    EXPECT_EQ(description(5), QStringLiteral("状態5|"));

    // It follows the device: outlet 1 switched off and outlet 2 on.
    DeviceStatus changed = stationrig::fourOutletStatus(1);
    changed.outlets[0].power = 0;
    changed.outlets[1].power = 1;
    // The description follows a new reception without another showDevice call.
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(changed)));
    EXPECT_EQ(description(1), QStringLiteral("状態1|OFF"));
    EXPECT_EQ(description(2), QStringLiteral("状態2|ON"));
}

TEST_F(DetailDialog, EveryControlCarriesItsCaptionAsAccessibleName) {
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("NamePanel"))->accessibleName(), "機器名称");
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("Panel12"))->accessibleName(), "上限Hys");
    EXPECT_EQ(dialog->findChild<QPushButton *>(QStringLiteral("CloseButton"))->accessibleName(), "閉じる");
    EXPECT_EQ(dialog->findChild<QTableView *>(QStringLiteral("OlGrid2"))->accessibleName(), "応答状態");
    // The tab order must be basic, liveness, answers, temperature.
    const QStringList tabs{"基本情報", "死活状態", "応答状態", "温度情報"};
    for (int i = 0; i < tabs.size(); ++i)
        EXPECT_EQ(dialog->tabs()->tabText(i), tabs[i]);
}

} // namespace
