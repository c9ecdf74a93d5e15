// The outlet window's presenter driven without a window: what it shows for an outlet after real
// datagrams over 127.0.0.1, its button states, the power commands it hands on and the detail
// row it selects.

#include "presenters/outletpresenter.h"

#include "data/devicetables.h"
#include "models/iconlistmodel.h"
#include "presenters/detaildialogpresenter.h"
#include "support/stationrig.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace stationrig;

// Gives gtest failure messages a readable name for a picture; every value other than On and Off
// prints as None.
static void PrintTo(PowerPicture picture, std::ostream *out) {
    *out << (picture == PowerPicture::On ? "On" : picture == PowerPicture::Off ? "Off" : "None");
}

// Prints the request's row, outlet and image, so a failed request comparison shows all three
// fields rather than raw bytes.
static void PrintTo(const OutletRequest &request, std::ostream *out) {
    *out << "row " << request.row << " outlet " << request.outlet << " image " << request.image;
}

namespace {

// The registry row and the simulated device number are both 3, so the datagram built from
// DeviceNumber comes from the MAC registered at DeviceRow, and the view's ID reads ID0003.
constexpr int DeviceRow = 3;
constexpr quint32 DeviceNumber = 3;

// Each test boots its own station through boot(). The presenter keeps the station and its power
// engine it was built with, so it is created after the boot and must be reset before the station
// is.
class OutletPresenterTest : public ::testing::Test {
protected:
    // Row 1 is registered but silent; row DeviceRow is the four-outlet device the tests hear from.
    void boot(const QString &connectSetting = QStringLiteral("http,127.0.0.1,80,,23,0,0")) {
        // Row 1 gets only a MAC and a name and no connect setting; no test sends from it, so it
        // stays a registered device that has never been heard.
        DeviceConfigLines silent;
        silent.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(1));
        silent.name = QStringLiteral("無音機");
        DeviceConfigLines heard;
        heard.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(DeviceNumber));
        heard.name = QStringLiteral("電源B");
        // Connect setting fields, as the registration test shows: method, IP, port, encoded
        // password, telnet port, an unused-here field, and a last flag where 1 enables power
        // control.
        heard.connect = connectSetting;
        rig.bootMonitoring({{1, silent}, {DeviceRow, heard}});
        // An ASSERT inside a helper only returns from the helper, so a failed boot leaves
        // presenter null and the calling test goes on.
        ASSERT_TRUE(rig.station->monitoring());
        presenter = std::make_unique<OutletPresenter>(*rig.station, rig.station->powerEngine());
    }

    // Sends one notification for DeviceNumber with outlet 1 on or off and returns whether the
    // datagram went out; the rig's clock is not advanced, so every datagram carries the same
    // receive time.
    bool hear(bool firstOutletOn) {
        DeviceStatus status = fourOutletStatus(DeviceNumber);
        status.outlets[0].power = firstOutletOn ? 1 : 0;
        // The ping record's power word is set to the same value as the outlet's power flag, so the
        // two parts of the status agree about outlet 1.
        status.ping.outlets[0].words[PingRecord::Power] = firstOutletOn ? 1 : 0;
        return rig.send(DatagramBuilder::notification(status));
    }

    // Shows the outlet as the main window asks for it: its icon's key and picture index.
    void showOutlet(int row, int outlet) {
        const QString key = IconListModel::keyOf(row, outlet);
        // A negative index means the icon list has no icon for that key, for example when the row
        // is not registered or the outlet is beyond the device's count.
        const int index = rig.station->icons().indexOfKey(key);
        ASSERT_GE(index, 0) << key.toStdString();
        // Passes the icon's own picture index with the key, just as the main window does, so the
        // presenter sees the same pair it gets in use.
        presenter->showRequest(OutletRequest::ofIcon(key, rig.station->icons().at(index).image));
    }

    Rig rig;
    std::unique_ptr<OutletPresenter> presenter;
};

TEST_F(OutletPresenterTest, ViewOfAnOutletAfterADatagram) {
    boot();
    struct Case {
        const char *what;
        bool firstOutletOn;
        int outlet;
        QString outletName;
        QString stateText;
        PowerPicture picture;
    };
    // fourOutletStatus gives outlet 1 power, outlet 2 PING and outlet 3 temperature watch; only
    // the power outlet has an On or Off picture that follows the datagram, the others show Off.
    const QList<Case> cases{
        {"power outlet on", true, 1, QStringLiteral("Outlet1"), QStringLiteral("電源 ON"), PowerPicture::On},
        {"power outlet off", false, 1, QStringLiteral("Outlet1"), QStringLiteral("電源 OFF"), PowerPicture::Off},
        {"PING outlet", true, 2, QStringLiteral("Outlet2"), QStringLiteral("PING 正常"), PowerPicture::Off},
        {"temperature outlet", true, 3, QStringLiteral("Outlet3"), QStringLiteral("温度 正常 (24.5℃)"),
         PowerPicture::Off},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sends a fresh datagram, so the off case replaces the on state left by the case
        // before it.
        ASSERT_TRUE(hear(c.firstOutletOn));
        showOutlet(DeviceRow, c.outlet);
        EXPECT_EQ(presenter->row(), DeviceRow);
        EXPECT_EQ(presenter->outlet(), c.outlet);
        const OutletView &view = presenter->view();
        // The receive time is the rig clock's fixed time, the same in every case because nothing
        // advances the clock.
        EXPECT_EQ(view.updated, QStringLiteral("2024/01/01 12:00:00"));
        EXPECT_EQ(view.outletName, c.outletName);
        EXPECT_EQ(view.deviceName, QStringLiteral("電源B"));
        EXPECT_EQ(view.ipAddress, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(view.stateText, c.stateText);
        EXPECT_EQ(view.id, QStringLiteral("ID0003"));
        EXPECT_EQ(view.outletNumber, QString::number(c.outlet));
        EXPECT_EQ(view.picture, c.picture);
    }
}

TEST_F(OutletPresenterTest, DevicePartAloneAndKeysThatNameNoDevice) {
    boot();
    ASSERT_TRUE(hear(true));
    struct Case {
        const char *what;
        QString key;
        QString id;
        QString deviceName;
        QString updated;
        QString outletNumber;
        QString stateText;
    };
    // Keys are four row digits, a space and four outlet digits. The silent device's updated text
    // is a single space because it has never sent, and keys that are empty or not numbers fall
    // back to row 0.
    const QList<Case> cases{
        {"the row digits alone", QStringLiteral("0003"), QStringLiteral("ID0003"), QStringLiteral("電源B"),
         QStringLiteral("2024/01/01 12:00:00"), QString(), QString()},
        {"a silent device", QStringLiteral("0001"), QStringLiteral("ID0001"), QStringLiteral("無音機"),
         QStringLiteral(" "), QString(), QString()},
        // No device behind row 0: only what the key itself says.
        {"row 0", QStringLiteral("0000 0001"), QStringLiteral("ID0000"), QString(), QStringLiteral(" "),
         QStringLiteral("1"), QStringLiteral("電源 ON")},
        {"empty key", QString(), QStringLiteral("ID0000"), QString(), QStringLiteral(" "), QString(), QString()},
        {"not a number", QStringLiteral("abcd efgh"), QStringLiteral("ID0000"), QString(), QStringLiteral(" "),
         QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case passes the same picture index 7, so any differences between the cases come
        // from the key alone.
        presenter->showRequest(OutletRequest::ofIcon(c.key, 7));
        const OutletView &view = presenter->view();
        EXPECT_EQ(view.id, c.id);
        EXPECT_EQ(view.deviceName, c.deviceName);
        EXPECT_EQ(view.updated, c.updated);
        EXPECT_EQ(view.outletNumber, c.outletNumber);
        EXPECT_EQ(view.stateText, c.stateText);
        EXPECT_EQ(view.outletName, QString());
        // Without a device's outlet there is no power picture.
        EXPECT_EQ(view.picture, PowerPicture::None);
        // Only keys that name no device (row 0, empty, not a number) are checked for row 0, no
        // buttons and no power control; the two device rows keep theirs.
        if (c.deviceName.isEmpty()) {
            EXPECT_EQ(presenter->row(), 0);
            EXPECT_EQ(view.buttons, OutletButtons{});
            EXPECT_FALSE(view.powerControl);
        }
    }
}

// The tree asks for a device by its row alone; the icon list by the icon's key and picture. A
// device-part request reads like the four row digits of a key without an outlet or a picture.
TEST_F(OutletPresenterTest, TheTreesDevicePartRequestShowsTheDeviceWithoutAnOutlet) {
    boot();
    ASSERT_TRUE(hear(true));
    const OutletRequest request = OutletRequest::devicePart(DeviceRow);
    // A device-part request is the aggregate {row, outlet 0, image 0}, the same value the key
    // "0003" with picture 0 makes.
    EXPECT_EQ(request, OutletRequest::ofIcon(QStringLiteral("0003"), 0));
    EXPECT_EQ(request, (OutletRequest{DeviceRow, 0, 0}));

    // Showing an outlet first leaves outlet text in the view, so the checks below prove that the
    // device-part request clears it rather than keeping it.
    showOutlet(DeviceRow, 2);
    ASSERT_FALSE(presenter->view().stateText.isEmpty());
    presenter->showRequest(request);
    EXPECT_EQ(presenter->row(), DeviceRow);
    EXPECT_EQ(presenter->outlet(), 0);
    const OutletView &view = presenter->view();
    EXPECT_EQ(view.id, QStringLiteral("ID0003"));
    EXPECT_EQ(view.deviceName, QStringLiteral("電源B"));
    EXPECT_EQ(view.ipAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(view.updated, QStringLiteral("2024/01/01 12:00:00"));
    EXPECT_EQ(view.outletName, QString());
    EXPECT_EQ(view.outletNumber, QString());
    EXPECT_EQ(view.stateText, QString());
    EXPECT_EQ(view.picture, PowerPicture::None);
    // Details needs only that the device has sent; connect follows the http method in boot's
    // default connect setting.
    EXPECT_TRUE(view.buttons.details); // the device has sent
    EXPECT_TRUE(view.buttons.connect);
}

TEST_F(OutletPresenterTest, ButtonStatesFollowTheConnectSettingAndMonitoring) {
    struct Case {
        const char *what;
        QString connect;
        bool monitoringStopped;
        bool powerControl, connectButton, telnet, edit;
    };
    // Power control follows the setting's last flag, the connect button is offered for http and
    // telnet but not for なし, and edit follows the stopped-monitoring probe in each case.
    const QList<Case> cases{
        {"web page with power control", QStringLiteral("http,127.0.0.1,80,,23,0,1"), false, true, true, false, false},
        {"web page without power control", QStringLiteral("http,127.0.0.1,80,,23,0,0"), false, false, true, false,
         false},
        {"terminal, monitoring stopped", QStringLiteral("telnet,127.0.0.1,23,,23,0,0"), true, false, true, true, true},
        {"no connection, power control", QStringLiteral("なし,127.0.0.1,80,,23,0,1"), true, true, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The presenter is dropped before the station it refers to, and then boot builds both
        // again with this case's connect setting.
        presenter.reset();
        rig.station.reset();
        boot(c.connect);
        // The probe replaces the station's own monitoring state for the edit button; it captures c
        // by reference, which holds because the presenter is reset before the next iteration.
        presenter->setMonitoringStoppedProbe([&c] { return c.monitoringStopped; });
        ASSERT_TRUE(hear(true));
        showOutlet(DeviceRow, 1);
        const OutletView &view = presenter->view();
        EXPECT_EQ(view.powerControl, c.powerControl);
        EXPECT_EQ(view.buttons.connect, c.connectButton);
        EXPECT_EQ(view.connectsByTelnet, c.telnet);
        EXPECT_EQ(view.buttons.edit, c.edit);
        EXPECT_TRUE(view.buttons.details); // the device has sent
        EXPECT_TRUE(view.buttons.close);
    }
}

TEST_F(OutletPresenterTest, EditIsOfferedWhileTheStationDoesNotMonitor) {
    boot();
    // No datagram is sent here: the view is built from the registration alone, and edit is refused
    // while the station monitors.
    showOutlet(DeviceRow, 1);
    EXPECT_FALSE(presenter->view().buttons.edit);
    rig.station->stopMonitoring();
    ASSERT_FALSE(rig.station->monitoring());
    // The outlet is shown again because the view is built when a request is shown; stopping
    // monitoring alone does not update it.
    showOutlet(DeviceRow, 1);
    EXPECT_TRUE(presenter->view().buttons.edit);
}

TEST_F(OutletPresenterTest, PowerHandsOnTheShownRowActionAndOutlet) {
    boot(QStringLiteral("http,127.0.0.1,80,,23,0,1"));
    ASSERT_TRUE(hear(true));
    QList<std::tuple<int, PowerAction, int>> requested;
    // The presenter is the connection's context object, so the lambda is disconnected when the
    // fixture destroys the presenter.
    QObject::connect(
        presenter.get(), &OutletPresenter::powerCommandRequested, presenter.get(),
        [&requested](int row, PowerAction action, int outlet) { requested << std::tuple(row, action, outlet); });
    const struct {
        PowerAction action;
        int outlet;
    } cases[] = {{PowerAction::On, 1}, {PowerAction::Off, 2}, {PowerAction::Reboot, 3}};
    for (const auto &c : cases) {
        requested.clear();
        showOutlet(DeviceRow, c.outlet);
        // power() hands on the row and outlet of the last shown request with the given action, one
        // signal per call.
        presenter->power(c.action);
        ASSERT_EQ(requested.size(), 1);
        EXPECT_EQ(requested[0], std::tuple(DeviceRow, c.action, c.outlet));
    }
}

TEST_F(OutletPresenterTest, OffAndRebootAskUnlessTheSettingIsOffAndOnNeverAsks) {
    boot(QStringLiteral("http,127.0.0.1,80,,23,0,1"));
    ASSERT_TRUE(hear(true));
    // Outlet names are a comma list per row; the second entry is the name the question quotes in
    // 「」 for outlet 2.
    rig.station->tables().StringGrid1.setCell(DeviceColumn::OutletNames, DeviceRow, QStringLiteral("ルータ,DB サーバ,,"));
    showOutlet(DeviceRow, 2);
    const struct {
        PowerAction action;
        bool confirm;
        QString question;
    } cases[] = {
        {PowerAction::Off, true, QStringLiteral("ID003 電源B (G001 グループ1) の Outlet2 「DB サーバ」 を OFF にしますか？")},
        {PowerAction::Reboot, true,
         QStringLiteral("ID003 電源B (G001 グループ1) の Outlet2 「DB サーバ」 を REBOOT にしますか？")},
        {PowerAction::On, true, QString()},
        {PowerAction::Off, false, QString()},
        {PowerAction::Reboot, false, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.question.toStdString());
        rig.station->settings().powerConfirm = c.confirm;
        EXPECT_EQ(presenter->powerQuestion(c.action), c.question);
    }
}

TEST_F(OutletPresenterTest, DetailsEditAndConnectSelectTheDetailRow) {
    boot(QStringLiteral("telnet,10.1.2.3,2323,,23,0,0"));
    DetailDialogPresenter detail(*rig.station);
    // The outlet presenter's row choice is wired straight to the detail dialog's presenter, as the
    // window would wire them.
    QObject::connect(presenter.get(), &OutletPresenter::detailRowChosen, &detail, &DetailDialogPresenter::chooseRow);
    // The detail dialog starts on row 1 so that its move to DeviceRow shows that the signal fired.
    detail.chooseRow(1);
    presenter->showRequest(OutletRequest::devicePart(DeviceRow));
    EXPECT_EQ(presenter->selectShownRow(), DeviceRow);
    EXPECT_EQ(detail.row(), DeviceRow);

    detail.chooseRow(1);
    const ConnectTarget target = presenter->connectTarget(DeviceRow);
    EXPECT_EQ(detail.row(), DeviceRow);
    EXPECT_TRUE(target.isTelnet());
    EXPECT_EQ(target.host, QStringLiteral("10.1.2.3"));
    EXPECT_EQ(target.port, QStringLiteral("2323"));
}

TEST_F(OutletPresenterTest, TheStationsResetAsksToClose) {
    boot();
    int asked = 0;
    QObject::connect(presenter.get(), &OutletPresenter::closeRequested, presenter.get(), [&asked] { ++asked; });
    // Resetting the station asks an open outlet window to close, exactly once.
    rig.station->ButtonPushMode();
    EXPECT_EQ(asked, 1);
}

} // namespace
