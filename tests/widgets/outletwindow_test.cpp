/*
 * Tests the outlet window TForm7 over a booted station that registers devices 1 and 12. The first
 * group of tests covers which buttons it enables from row 12's connect setting, receive time and a
 * monitoring probe, the panels and power picture it fills, and the Connect button. Connect hands a
 * URL or terminal command to injected openers that only record it. DeviceTelnetTest adds a
 * simulated telnet service on a localhost port and a registration dialog. Power commands and
 * information queries then run over real TCP, and the tests check confirmation questions, result
 * boxes, log lines and audit counts. Every message box is scripted through the fixture's boxes.
 */
#include "dialogs/outletwindow.h"

#include "control/rawpeer.h"
#include "data/passcodec.h"
#include "dialogs/devicetelnet.h"
#include "dialogs/registrationdialog.h"
#include "evaluation/systemlog.h"
#include "mainwindowfixture.h"
#include "presenters/detaildialogpresenter.h"
#include "sim/simtelnetservice.h"
#include "station/acknowledgements.h"
#include "station/powercommandaudit.h"
#include "widgetkit/pictures.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>

#include <algorithm>

namespace {

class Form7Test : public Form2Fixture {
protected:
    // Boots a registry with rows 1 and 12. The URL and program openers append their target to
    // opened and report success, so no browser or terminal is started and each test compares
    // strings.
    void SetUp() override {
        boot({{1, device(1)}, {12, device(12)}});
        form7 = std::make_unique<TForm7>(station(), station().powerEngine());
        form7->setUrlOpener([this](const QUrl &url) {
            opened << url.toString();
            return true;
        });
        form7->setProgramStarter([this](const QString &program, const QStringList &arguments) {
            opened << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
            return true;
        });
    }
    void TearDown() override { form7->hide(); }

    // The connect setting is a comma-separated cell. In these tests its fields are: method, host,
    // web port, encoded password, telnet port, then two flags.
    void setConnect(int row, const QString &setting) {
        station().tables().StringGrid1.setCell(DeviceColumn::ConnectSetting, row, setting);
    }
    // Status fields are stored in the device table from column StatusBase onward, at StatusBase
    // plus the field number.
    void setRecord(int row, int field, const QString &value) {
        station().tables().StringGrid1.setCell(DeviceTables::StatusBase + field, row, value);
    }
    QPushButton *button(const char *name) {
        auto *found = form7->findChild<QPushButton *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString panel(const char *name) { return form7->findChild<QLabel *>(QString::fromLatin1(name))->text(); }
    // The ON (BitBtn7), OFF (BitBtn8) and REBOOT (BitBtn9) buttons must always share one enabled
    // state. The helper returns that state.
    bool powerButtonsEnabled() {
        const bool on = button("BitBtn7")->isEnabled();
        EXPECT_EQ(button("BitBtn8")->isEnabled(), on);
        EXPECT_EQ(button("BitBtn9")->isEnabled(), on);
        return on;
    }

    std::unique_ptr<TForm7> form7;
    QStringList opened;
};

TEST_F(Form7Test, ButtonStatesFollowTheDeviceRowAndMonitoring) {
    struct Case {
        const char *what;
        QString connect;
        bool received;
        bool running;
        bool power, connectButton, edit;
    };
    // With a final flag of 1 the power buttons are enabled; with 0 they are not. Method なし
    // disables Connect but still allows power. While monitoring runs, power and edit are both off.
    const QList<Case> cases{
        {"direct power on, http", QStringLiteral("http,h,80,,23,0,1"), true, false, true, true, true},
        {"direct power off", QStringLiteral("http,h,80,,23,0,0"), true, false, false, true, true},
        {"method なし", QStringLiteral("なし,h,80,,23,0,1"), false, false, true, false, true},
        {"monitoring runs", QStringLiteral("telnet,h,23,,23,0,0"), true, true, false, true, false},
    };
    bool running = false;
    // The probe reads running through a reference, so each case's value is what the window sees on
    // that call.
    form7->setMonitoringStoppedProbe([&running] { return !running; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setConnect(12, c.connect);
        setRecord(12, RecordField::RxDate, c.received ? QStringLiteral("2024/01/01") : QString());
        setRecord(12, RecordField::RxTime, c.received ? QStringLiteral("12:00:00") : QString());
        running = c.running;
        // A second argument of 1 fills the window and sets its buttons but leaves it hidden, as
        // the next check expects.
        form7->listicondata(OutletRequest{12, 3, 7}, 1);
        EXPECT_FALSE(form7->isVisible());
        EXPECT_EQ(powerButtonsEnabled(), c.power);
        EXPECT_EQ(form7->PowerBtnEnabled(), c.power);
        EXPECT_EQ(button("BitBtn4")->isEnabled(), c.connectButton);
        EXPECT_EQ(button("BitBtn2")->isEnabled(), c.edit);
        // No detail window answers yet: "詳細(&S)" stays off.
        EXPECT_FALSE(button("BitBtn1")->isEnabled());
    }
}

// Details need a receiver on detailRequested and a receive date on the row. Before RxDate is set
// the button stays off even with the receiver connected. Clicking it emits row 12 and hides the
// window.
TEST_F(Form7Test, DetailsAreOfferedOnceADetailWindowListensAndTheDeviceHasSent) {
    int asked = 0;
    QObject::connect(form7.get(), &TForm7::detailRequested, form7.get(), [&asked](int row) { asked = row; });
    form7->listicondata(OutletRequest{12, 1, 7}, 1);
    EXPECT_FALSE(button("BitBtn1")->isEnabled());
    setRecord(12, RecordField::RxDate, QStringLiteral("2024/01/01"));
    form7->listicondata(OutletRequest{12, 1, 7}, 0);
    ASSERT_TRUE(button("BitBtn1")->isEnabled());
    button("BitBtn1")->click();
    EXPECT_EQ(asked, 12);
    EXPECT_FALSE(form7->isVisible());
}

TEST_F(Form7Test, FillShowsTheOutletAndItsState) {
    setRecord(12, RecordField::RxDate, QStringLiteral("2024/03/05"));
    setRecord(12, RecordField::RxTime, QStringLiteral("08:09:10"));
    setRecord(12, RecordField::Temperature, QStringLiteral("24.5"));
    station().tables().StringGrid1.setCell(DeviceColumn::IpAddress, 12, QStringLiteral("192.168.0.12"));
    // A second argument of 0 shows the window. The device ID is padded to four digits (ID0012),
    // and the receive date and time are joined by a space.
    form7->listicondata(OutletRequest{12, 3, 4}, 0);
    EXPECT_TRUE(form7->isVisible());
    EXPECT_EQ(form7->IconRow(), 12);
    EXPECT_EQ(panel("Panel1"), QStringLiteral("Outlet3"));
    EXPECT_EQ(panel("Panel2"), QStringLiteral("機器12"));
    EXPECT_EQ(panel("Panel4"), QStringLiteral("ID0012"));
    EXPECT_EQ(panel("Panel6"), QStringLiteral("3"));
    EXPECT_EQ(panel("Panel0"), QStringLiteral("2024/03/05 08:09:10"));
    EXPECT_EQ(panel("Panel7"), QStringLiteral("192.168.0.12"));
    EXPECT_EQ(panel("Panel3"), QStringLiteral("温度 注意 (24.5℃)"));

    // The row digits alone fill the device part only.
    form7->listicondata(OutletRequest::devicePart(12), 1);
    EXPECT_EQ(panel("Panel6"), QString());
    EXPECT_EQ(panel("Panel3"), QString());
    EXPECT_EQ(panel("Panel2"), QStringLiteral("機器12"));
}

TEST_F(Form7Test, PictureShowsTheOutletPowerEntry) {
    struct Case {
        QString entries;
        bool shown;
        bool on;
    };
    // The entries are space-separated and outlet 2 reads the second one: "0001" is ON and "0000"
    // is OFF. With only one entry, or with a second entry that is neither value, the picture is
    // hidden and its accessible description is empty.
    const QList<Case> cases{{QStringLiteral("0000 0001"), true, true},
                            {QStringLiteral("0001 0000"), true, false},
                            {QStringLiteral("0001"), false, false},
                            {QStringLiteral("0001 0002"), false, false}};
    auto *picture = form7->findChild<QLabel *>(QStringLiteral("OlImage1"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entries.toStdString());
        setRecord(12, RecordField::OutletPower, c.entries);
        form7->listicondata(OutletRequest{12, 2, 7}, 1);
        EXPECT_EQ(!picture->isHidden(), c.shown);
        if (c.shown) {
            EXPECT_EQ(picture->pixmap().toImage(), Pictures::onOffPicture(c.on).toImage());
        }
        // The screen reader hears what the picture shows.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(picture);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("電源状態"));
        EXPECT_EQ(face->text(QAccessible::Description), c.shown ? QString::fromLatin1(c.on ? "ON" : "OFF") : QString());
    }
}

TEST_F(Form7Test, ConnectOpensTheWebPageOrATerminal) {
    struct Case {
        QString setting;
        QString received;
        QString expected;
    };
    // Port 80 is dropped from the URL and any other web port is appended. A sixth field of 1 takes
    // the address from the row's received IP cell. Telnet adds its port only when it is not 23. An
    // empty host opens nothing and shows no box.
    const QList<Case> cases{
        {QStringLiteral("http,10.1.2.3,8080,,23,0,0"), {}, QStringLiteral("http://10.1.2.3:8080")},
        // Port 80 leaves "http://host:", which names the same page as "http://host".
        {QStringLiteral("http,10.1.2.3,80,,23,0,0"), {}, QStringLiteral("http://10.1.2.3")},
        {QStringLiteral("http,10.1.2.3,80,,23,1,0"), QStringLiteral("192.168.9.9"),
         QStringLiteral("http://192.168.9.9")},
        {QStringLiteral("telnet,pdu-1.example,23,,23,0,0"),
         {},
         QStringLiteral("x-terminal-emulator -e telnet pdu-1.example")},
        {QStringLiteral("telnet,10.1.2.3,2323,,23,0,0"),
         {},
         QStringLiteral("x-terminal-emulator -e telnet 10.1.2.3 2323")},
        {QStringLiteral("http,,80,,23,0,0"), {}, QString()},
    };
    // Each Connect click also emits detailRowChosen, so the detail presenter is set to row 12 in
    // every case.
    DetailDialogPresenter detail(station());
    QObject::connect(&form7->presenter(), &OutletPresenter::detailRowChosen, &detail,
                     &DetailDialogPresenter::chooseRow);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting.toStdString());
        opened.clear();
        setConnect(12, c.setting);
        station().tables().StringGrid1.setCell(DeviceColumn::IpAddress, 12, c.received);
        form7->listicondata(OutletRequest{12, 1, 7}, 0);
        button("BitBtn4")->click();
        EXPECT_FALSE(form7->isVisible());
        EXPECT_EQ(opened, c.expected.isEmpty() ? QStringList() : QStringList{c.expected});
        EXPECT_EQ(detail.row(), 12);
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// Only a plain address or host name and a numeric port reach the browser or the terminal.
TEST_F(Form7Test, UnsafeHostOrPortIsNeverHandedOn) {
    // These settings use a host starting with a dash, a host with a space, ";", "/" or "?" in it,
    // an octet above 255, or a port that is not a plain number. Each one must produce exactly one
    // warning that points to the 接続 tab, and nothing may be opened.
    const QStringList settings{
        QStringLiteral("telnet,-oProxyCommand=evil,23,,23,0,0"),
        QStringLiteral("telnet,host name,23,,23,0,0"),
        QStringLiteral("http,a;b,80,,23,0,0"),
        QStringLiteral("http,10.0.0.1/x?y,80,,23,0,0"),
        QStringLiteral("http,999.1.1.1,80,,23,0,0"),
        QStringLiteral("telnet,10.0.0.1,-e,,23,0,0"),
        QStringLiteral("http,10.0.0.1,80@evil,,23,0,0"),
    };
    for (const QString &setting : settings) {
        SCOPED_TRACE(setting.toStdString());
        // Clears the record for each setting, so the count of 1 refers only to this click.
        MessageBox::clearShown();
        setConnect(12, setting);
        form7->listicondata(OutletRequest{12, 1, 7}, 0);
        button("BitBtn4")->click();
        EXPECT_TRUE(opened.isEmpty());
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Warning);
        EXPECT_TRUE(boxes.shown()[0].text.contains(QStringLiteral("機器情報の「接続」タブで確認してください。")));
    }
}

// Edit emits the window's row and hides it. The station's ButtonPushMode call also hides a window
// that is showing.
TEST_F(Form7Test, EditAndResetCommands) {
    int edited = 0;
    QObject::connect(form7.get(), &TForm7::editRequested, form7.get(), [&edited](int row) { edited = row; });
    form7->listicondata(OutletRequest{12, 1, 7}, 0);
    button("BitBtn2")->click();
    EXPECT_EQ(edited, 12);
    EXPECT_FALSE(form7->isVisible());
    form7->listicondata(OutletRequest{12, 1, 7}, 0);
    station().ButtonPushMode();
    EXPECT_FALSE(form7->isVisible());
}

// Real TCP on 127.0.0.1 against the simulator's telnet service.
class DeviceTelnetTest : public Form7Test {
protected:
    void SetUp() override {
        Form7Test::SetUp();
        SimTelnetService::Setup setup;
        setup.number = 12;
        setup.outlets = 4;
        service = std::make_unique<SimTelnetService>(setup);
        QString error;
        ASSERT_TRUE(service->listen(0, &error)) << error.toStdString();
        form5 = std::make_unique<TForm5>(station(), form.get());
        telnet = std::make_unique<DeviceTelnet>(*form5);
        // A short login pause keeps each conversation quick.
        telnet->conversation().setLoginPause(10);
        QObject::connect(
            service.get(), &SimTelnetService::powerCommand, service.get(),
            [this](SimTelnetService::Power action, int outlet) { switched << std::make_pair(action, outlet); });
        CellTable &devices = station().tables().StringGrid1;
        devices.setCell(DeviceColumn::IpAddress, 12, QStringLiteral("127.0.0.1"));
        setConnect(12, QStringLiteral("http,127.0.0.1,80,") + PassEncode(QStringLiteral("tulip")) + QLatin1Char(',') +
                           QString::number(service->port()) + QStringLiteral(",0,1"));
    }
    // Hides the registration dialog before the outlet window and the rig are torn down.
    void TearDown() override {
        form5->hide();
        Form7Test::TearDown();
    }

    std::unique_ptr<SimTelnetService> service;
    std::unique_ptr<TForm5> form5;
    std::unique_ptr<DeviceTelnet> telnet;
    QList<std::pair<SimTelnetService::Power, int>> switched;

    QString lastLogLine() { return station().systemLog().lines().value(0); }
};

TEST_F(DeviceTelnetTest, OffAsksFirstThenSwitchesTheOutletAndWritesWhoDidIt) {
    // Outlet 2's name, サーバB, is taken from the second comma field and quoted in the question.
    station().tables().StringGrid1.setCell(DeviceColumn::OutletNames, 12, QStringLiteral("ルータA,サーバB,,,"));
    form7->listicondata(OutletRequest{12, 2, 7}, 0);
    ASSERT_TRUE(powerButtonsEnabled());
    boxes.answer({MessageBox::Yes});
    button("BitBtn8")->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Question);
    EXPECT_EQ(boxes.texts()[0],
              QStringLiteral("ID012 機器12 (G001 グループ1) の Outlet2 「サーバB」 を OFF にしますか？"));
    // After Yes, the window hides and the power buttons stay disabled until the conversation ends.
    // Waiting for BitBtn8 to come back marks the end of the command.
    EXPECT_FALSE(form7->isVisible());
    EXPECT_FALSE(powerButtonsEnabled());
    ASSERT_TRUE(stationrig::waitUntil([this] { return button("BitBtn8")->isEnabled(); }));
    EXPECT_EQ(switched, (QList<std::pair<SimTelnetService::Power, int>>{{SimTelnetService::Power::Off, 2}}));
    // No box follows the question on success. The log line carries the action, the login name, the
    // acceptance and the device's prompt.
    EXPECT_EQ(boxes.shown().size(), 1) << boxes.texts().join(u'|').toStdString();
    EXPECT_TRUE(lastLogLine().startsWith(QStringLiteral("(0330) ")));
    EXPECT_TRUE(lastLogLine().endsWith(QStringLiteral(" 電源操作 ID012 機器12 Outlet2 OFF [") +
                                       Acknowledgements::loginName() +
                                       QStringLiteral("] 機器が受け付けました 応答「OK. SIM012>」")))
        << lastLogLine().toStdString();
    EXPECT_EQ(station().powerCommandAudit().count(PowerAction::Off, PowerResult::Ok), 1u);
}

// A device that refuses the command line: the outlet window's road logs a refusal with the answer
// and shows it, not the acceptance it used to log.
TEST_F(DeviceTelnetTest, ARefusedCommandIsLoggedAndShownWithTheDevicesAnswer) {
    // The peer asks for a password, answers ">" to "tulip", and answers "Command not found." when
    // it receives the PON3 line sent for ON on outlet 3.
    RawPeer refusing;
    refusing.onConnected([&refusing] { refusing.write("Password:"); });
    refusing.onReceived([&refusing] {
        if (refusing.received().endsWith("tulip\r\n"))
            refusing.write(">");
        else if (refusing.received().endsWith("PON3\r\n"))
            refusing.write("\r\nCommand not found.\r\n");
    });
    setConnect(12, QStringLiteral("http,127.0.0.1,80,") + PassEncode(QStringLiteral("tulip")) + QLatin1Char(',') +
                       QString::number(refusing.port()) + QStringLiteral(",0,1"));
    form7->listicondata(OutletRequest{12, 3, 7}, 0);
    button("BitBtn7")->click();
    ASSERT_TRUE(stationrig::waitUntil([this] { return button("BitBtn7")->isEnabled(); }));
    EXPECT_TRUE(lastLogLine().endsWith(QStringLiteral("Outlet3 ON [") + Acknowledgements::loginName() +
                                       QStringLiteral("] 機器がコマンドを拒否しました 応答「Command not found.」")))
        << lastLogLine().toStdString();
    EXPECT_EQ(station().powerCommandAudit().count(PowerAction::On, PowerResult::Rejected), 1u);
    EXPECT_EQ(station().powerCommandAudit().count(PowerAction::On, PowerResult::Ok), 0u);
    // ON asks nothing beforehand, so the only box is the error. Its text is the refusal followed
    // by the device's answer on a new line.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Error);
    EXPECT_TRUE(boxes.texts()[0].startsWith(QStringLiteral("機器がコマンドを拒否しました")));
    EXPECT_TRUE(boxes.texts()[0].endsWith(QStringLiteral("\nCommand not found."))) << boxes.texts()[0].toStdString();
}

// The window opened again for another outlet while its first command still runs: the second
// command goes out beside the first, and each is sent and audited.
TEST_F(DeviceTelnetTest, ASecondCommandWhileTheFirstRunsDropsNeither) {
    // While outlet 1's ON runs, the buttons are off. Reopening for outlet 2 turns them back on, so
    // a second ON can start beside the first.
    form7->listicondata(OutletRequest{12, 1, 7}, 0);
    button("BitBtn7")->click();
    ASSERT_FALSE(powerButtonsEnabled());
    form7->listicondata(OutletRequest{12, 2, 7}, 0);
    ASSERT_TRUE(powerButtonsEnabled());
    button("BitBtn7")->click();
    ASSERT_TRUE(stationrig::waitUntil([this] {
        return station().powerCommandAudit().count(PowerAction::On, PowerResult::Ok) == 2;
    })) << lastLogLine().toStdString();
    // The two conversations may finish in either order, so the switched list is sorted before
    // comparing.
    std::sort(switched.begin(), switched.end());
    EXPECT_EQ(switched, (QList<std::pair<SimTelnetService::Power, int>>{{SimTelnetService::Power::On, 1},
                                                                        {SimTelnetService::Power::On, 2}}));
    // Each outlet gets exactly one audit log line, and no box is shown.
    const QStringList audit = station().systemLog().lines().filter(QStringLiteral("(0330) "));
    EXPECT_EQ(audit.filter(QStringLiteral(" Outlet1 ON [")).size(), 1);
    EXPECT_EQ(audit.filter(QStringLiteral(" Outlet2 ON [")).size(), 1);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// The registration dialog's "情報取得" while the outlet window's command runs: both conversations
// end, the command audited and the dialog filled.
TEST_F(DeviceTelnetTest, TheInformationQueryLeavesARunningCommandAlone) {
    // The ON for outlet 3 starts first. The dialog's query then runs against the same service once
    // its Yes is answered, and both must finish.
    form7->listicondata(OutletRequest{12, 3, 7}, 0);
    button("BitBtn7")->click();
    form5->editRegistration(12);
    form5->findChild<QLineEdit *>(QStringLiteral("Edit12"))->setText(QString::number(service->port()));
    boxes.answer({MessageBox::Yes});
    form5->findChild<QPushButton *>(QStringLiteral("BitBtn3"))->click();
    auto *name = form5->findChild<QLineEdit *>(QStringLiteral("Edit9"));
    ASSERT_TRUE(stationrig::waitUntil([&] { return name->text() == service->sysName(); }));
    ASSERT_TRUE(stationrig::waitUntil([this] { return button("BitBtn7")->isEnabled(); }));
    EXPECT_EQ(switched, (QList<std::pair<SimTelnetService::Power, int>>{{SimTelnetService::Power::On, 3}}));
    EXPECT_TRUE(lastLogLine().endsWith(QStringLiteral(" 電源操作 ID012 機器12 Outlet3 ON [") +
                                       Acknowledgements::loginName() +
                                       QStringLiteral("] 機器が受け付けました 応答「OK. SIM012>」")))
        << lastLogLine().toStdString();
}

TEST_F(DeviceTelnetTest, NoToTheQuestionSendsNothingAndOnNeverAsks) {
    // OFF and REBOOT each ask first. A No answer leaves no conversation running, and the window
    // stays open with its buttons enabled.
    for (const PowerAction action : {PowerAction::Off, PowerAction::Reboot}) {
        SCOPED_TRACE(PowerCommandAudit::actionText(action).toStdString());
        MessageBox::clearShown();
        form7->listicondata(OutletRequest{12, 3, 7}, 0);
        boxes.answer({MessageBox::No});
        button(action == PowerAction::Off ? "BitBtn8" : "BitBtn9")->click();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.texts()[0].endsWith(QStringLiteral(" を ") + PowerCommandAudit::actionText(action) +
                                              QStringLiteral(" にしますか？")));
        // Declined: no conversation was started, the window stays open with its buttons.
        EXPECT_FALSE(telnet->conversation().isRunning());
        EXPECT_TRUE(form7->isVisible());
        EXPECT_TRUE(powerButtonsEnabled());
    }
    // ON goes at once; it is the only command the device ever receives.
    MessageBox::clearShown();
    button("BitBtn7")->click();
    EXPECT_TRUE(boxes.shown().isEmpty());
    ASSERT_TRUE(stationrig::waitUntil([this] { return button("BitBtn7")->isEnabled(); }));
    EXPECT_EQ(switched, (QList<std::pair<SimTelnetService::Power, int>>{{SimTelnetService::Power::On, 3}}));
    EXPECT_TRUE(lastLogLine().contains(QStringLiteral("Outlet3 ON [")));
}

TEST_F(DeviceTelnetTest, WithoutTheConfirmationSettingRebootGoesAtOnce) {
    // With confirmation turned off in the settings, even REBOOT sends at once without a box.
    station().settings().powerConfirm = false;
    form7->listicondata(OutletRequest{12, 1, 7}, 0);
    button("BitBtn9")->click();
    EXPECT_TRUE(boxes.shown().isEmpty());
    ASSERT_TRUE(stationrig::waitUntil([this] { return button("BitBtn9")->isEnabled(); }));
    EXPECT_EQ(switched, (QList<std::pair<SimTelnetService::Power, int>>{{SimTelnetService::Power::Reboot, 1}}));
    EXPECT_TRUE(lastLogLine().contains(QStringLiteral("Outlet1 REBOOT [")));
}

TEST_F(DeviceTelnetTest, FailedCommandsAreAuditedWithTheirEnding) {
    // Listening and then closing leaves a local port with no listener, so connecting to it is
    // refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    struct Case {
        const char *what;
        QString password;
        quint16 port;
        PowerResult result;
        QString message;
    };
    // A wrong password reaches the live service and fails at login. The closed port fails to
    // connect. Each case gets its own result text and audit count, and neither switches anything.
    const QList<Case> cases{
        {"wrong password", QStringLiteral("wrong"), service->port(), PowerResult::Password,
         QStringLiteral("パスワードが違います")},
        {"nobody listens", QStringLiteral("tulip"), closedPort, PowerResult::Refused,
         QStringLiteral("接続が出来ませんでした")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MessageBox::clearShown();
        setConnect(12, QStringLiteral("http,127.0.0.1,80,") + PassEncode(c.password) + QLatin1Char(',') +
                           QString::number(c.port) + QStringLiteral(",0,1"));
        form7->listicondata(OutletRequest{12, 4, 7}, 0);
        boxes.answer({MessageBox::Yes});
        button("BitBtn8")->click();
        // The two boxes are the Yes question and then the error message that shows the failure.
        ASSERT_TRUE(stationrig::waitUntil([this] { return boxes.shown().size() == 2; }));
        EXPECT_EQ(boxes.texts()[1], c.message);
        EXPECT_TRUE(lastLogLine().endsWith(QStringLiteral("電源操作 ID012 機器12 Outlet4 OFF [") +
                                           Acknowledgements::loginName() + QStringLiteral("] ") +
                                           PowerCommandAudit::resultText(c.result)))
            << lastLogLine().toStdString();
        EXPECT_EQ(station().powerCommandAudit().count(PowerAction::Off, c.result), 1u);
    }
    EXPECT_TRUE(switched.isEmpty());
}

TEST_F(DeviceTelnetTest, QueryFillsTheBoxesOnYes) {
    // The query sends the dialog's telnet port, which is set to the service's port. On Yes, the
    // device name goes to Edit9, the fourth outlet name to Edit4 and the description to Label1.
    // The query button is enabled again afterwards.
    form5->editRegistration(12);
    form5->findChild<QLineEdit *>(QStringLiteral("Edit12"))->setText(QString::number(service->port()));
    boxes.answer({MessageBox::Yes});
    form5->findChild<QPushButton *>(QStringLiteral("BitBtn3"))->click();
    auto *name = form5->findChild<QLineEdit *>(QStringLiteral("Edit9"));
    ASSERT_TRUE(stationrig::waitUntil([&] { return name->text() == service->sysName(); }));
    ASSERT_EQ(boxes.shown().size(), 1);
    const QString question = boxes.shown()[0].text;
    EXPECT_TRUE(question.startsWith(QStringLiteral("下記の情報を設定に入力しますか？")));
    EXPECT_TRUE(question.contains(QStringLiteral("機器名称 : ") + service->sysName()));
    const QStringList names = service->outletNames().split(QLatin1Char(','));
    EXPECT_EQ(form5->findChild<QLineEdit *>(QStringLiteral("Edit4"))->text(), names.value(3));
    EXPECT_EQ(form5->findChild<QLabel *>(QStringLiteral("Label1"))->text(), service->sysDescr());
    EXPECT_TRUE(form5->findChild<QPushButton *>(QStringLiteral("BitBtn3"))->isEnabled());
}

TEST_F(DeviceTelnetTest, WrongPasswordOrBadPortIsReported) {
    form5->editRegistration(12);
    auto *password = form5->findChild<QLineEdit *>(QStringLiteral("MaskEdit1"));
    auto *port = form5->findChild<QLineEdit *>(QStringLiteral("Edit12"));
    auto *query = form5->findChild<QPushButton *>(QStringLiteral("BitBtn3"));
    // The password is typed here in plain text, unlike the encoded connect setting. The only box
    // is the error, so the query asked no question first.
    password->setText(QStringLiteral("wrong"));
    port->setText(QString::number(service->port()));
    query->click();
    ASSERT_TRUE(stationrig::waitUntil([this] { return !boxes.shown().isEmpty(); }));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("パスワードが違います")});
    EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Error);

    MessageBox::clearShown();
    // A port that is not a number is reported at once, without waiting for a connection, and the
    // query button stays disabled.
    port->setText(QStringLiteral("abc"));
    query->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].contains(QStringLiteral("PORT「abc」")));
    EXPECT_FALSE(query->isEnabled());
}

} // namespace
