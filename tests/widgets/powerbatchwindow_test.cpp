/*
 * Drives the power batch window, and the tree and icon menus that request batches, against
 * simulated telnet controllers. Each test checks what the user is asked, what the controllers
 * receive, what the system log records and what the window shows. The fixture boots four devices,
 * runs one SimTelnetService for each live controller and records each powerCommand it emits in
 * received, and each powerBatchRequested from the main form in requested. Tests call
 * PowerBatchWindow::request, which may ask through the scripted message boxes, then wait until the
 * presenter's batch reports finished before reading results.
 */
#include "data/passcodec.h"
#include "dialogs/powerbatchwindow.h"
#include "mainwindowfixture.h"
#include "presenters/powerbatchpresenter.h"
#include "sim/simtelnetservice.h"
#include "station/acknowledgements.h"
#include "station/powerbatch.h"
#include "station/powercommandaudit.h"

#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTableView>
#include <QTcpServer>
#include <QToolButton>

#include <memory>

namespace {

using Power = SimTelnetService::Power;

// Two registered controllers with four outlets each, answering on 127.0.0.1 (device 3 has power
// control but nobody listens on its port; device 4 has no power control), all in one group, the
// progress window over the main window, and every command the controllers receive.
class PowerBatchWindowTest : public Form2Fixture {
protected:
    void SetUp() override {
        Rows rows;
        for (quint32 number : {1u, 2u}) {
            SimTelnetService::Setup setup;
            setup.number = number;
            setup.outlets = 4;
            // Listening on port 0 lets the system pick a free port, and port() then feeds that
            // number into the device's connect line.
            services.push_back(std::make_unique<SimTelnetService>(setup));
            QString error;
            ASSERT_TRUE(services.back()->listen(0, &error)) << error.toStdString();
            // number is captured by value, so each command is tagged with the device whose
            // simulator got it. The connection's context is the service itself.
            QObject::connect(
                services.back().get(), &SimTelnetService::powerCommand, services.back().get(),
                [this, number](Power action, int outlet) { received << std::make_tuple(number, action, outlet); });
            rows.append({int(number), controlled(int(number), services.back()->port())});
        }
        // Device 3 gets a port that a listener held a moment ago and then released. Nobody answers
        // there, and the reboot test expects the Refused result for that device.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        rows.append({3, controlled(3, closed.serverPort())});
        closed.close();
        // Device 4 keeps device()'s lines without the telnet connect setting that controlled adds.
        rows.append({4, device(4)});
        boot(rows);
        // Built after boot, so it takes the power engine of the booted station.
        presenter = std::make_unique<PowerBatchPresenter>(station().powerEngine());
        // Parented to the main form so the progress window appears over it.
        window = std::make_unique<PowerBatchWindow>(*presenter, form.get());
        QObject::connect(form.get(), &TForm2::powerBatchRequested, form.get(),
                         [this](const QList<IconKey> &targets, PowerAction action) {
                             requested << std::make_pair(targets, action);
                         });
    }
    void TearDown() override { window->hide(); }

    // Builds a comma-separated telnet connect setting whose fields include the PassEncode'd
    // password and the given port; every other field is fixed text.
    static stationrig::DeviceConfigLines controlled(int number, quint16 port) {
        stationrig::DeviceConfigLines lines = device(number);
        lines.connect = QStringLiteral("telnet,127.0.0.1,23,") + PassEncode(QStringLiteral("tulip")) + u',' +
                        QString::number(port) + QStringLiteral(",0,1");
        return lines;
    }

    bool waitForTheEnd() {
        // Polls for up to 30000 ms until a batch exists and reports finished; the tests assert on
        // its result.
        return stationrig::waitUntil([this] { return presenter->batch() && presenter->batch()->isFinished(); }, 30000);
    }

    // Reads the state column of every model row. The tests' expectations show rows follow the
    // request order.
    QStringList states() const {
        QStringList texts;
        for (int row = 0; row < presenter->model().rowCount(); ++row)
            texts << presenter->model().index(row, PowerProgressModel::StateColumn).data().toString();
        return texts;
    }

    void startMonitoring() {
        // Monitoring is started through the main form's toolbar button, as a user would do it.
        child<QToolButton>(QStringLiteral("ToolButton1"))->click();
        ASSERT_TRUE(station().monitoring());
    }

    // One simulator per live device, kept for the whole test so its port stays open.
    std::vector<std::unique_ptr<SimTelnetService>> services;
    // Device number, action and outlet of each command a simulator got, in arrival order.
    QList<std::tuple<quint32, Power, int>> received;
    std::unique_ptr<PowerBatchPresenter> presenter;
    std::unique_ptr<PowerBatchWindow> window;
    // Targets and action of each batch the form asked for; the menu tests check this instead of
    // running a batch.
    QList<std::pair<QList<IconKey>, PowerAction>> requested;
};

TEST_F(PowerBatchWindowTest, NoToTheQuestionSendsNothing) {
    // The scripted No is consumed by the confirmation question. Afterwards there must be no batch,
    // no visible window, no command and no log line.
    boxes.answer({MessageBox::No});
    // Each IconKey is a device number and an outlet, so {1, 2} is outlet 2 of device 1, as the
    // question text lists.
    EXPECT_FALSE(window->request({{1, 2}, {2, 1}}, PowerAction::Off));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Question);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("次の 2 個のアウトレットを OFF にしますか？\n\n"
                                                    "ID001 機器1 (G001 グループ1) Outlet2 「Outlet2」\n"
                                                    "ID002 機器2 (G001 グループ1) Outlet1 「Outlet1」"));
    EXPECT_EQ(presenter->batch(), nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(received.isEmpty());
    EXPECT_TRUE(station().systemLog().lines().filter(QStringLiteral("電源操作")).isEmpty());
}

TEST_F(PowerBatchWindowTest, WithoutTheConfirmationSettingSeveralOffGoAtOnce) {
    // With powerConfirm off, request starts the batch at once and shows no box.
    station().settings().powerConfirm = false;
    EXPECT_TRUE(window->request({{1, 1}, {2, 3}}, PowerAction::Off));
    EXPECT_TRUE(boxes.shown().isEmpty());
    ASSERT_TRUE(waitForTheEnd());
    // Commands to different devices can arrive in either order, so the list is sorted before
    // comparing.
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, (QList<std::tuple<quint32, Power, int>>{{1, Power::Off, 1}, {2, Power::Off, 3}}));
    // Each accepted command writes one marked line naming the action and the login name.
    const QStringList audit = station().systemLog().lines().filter(QStringLiteral("(0330) "));
    EXPECT_EQ(audit.size(), 2);
    for (const QString &line : audit)
        EXPECT_TRUE(line.contains(QStringLiteral(" OFF [") + Acknowledgements::loginName() +
                                  QStringLiteral("] 機器が受け付けました")))
            << line.toStdString();
}

TEST_F(PowerBatchWindowTest, TheWindowShowsEachOutletAndItsResult) {
    boxes.answer({MessageBox::Yes});
    // Two reachable outlets of device 1 plus device 3, whose port has no listener.
    ASSERT_TRUE(window->request({{1, 1}, {1, 2}, {3, 1}}, PowerAction::Reboot));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("電源操作"));
    ASSERT_EQ(presenter->model().rowCount(), 3);
    EXPECT_EQ(presenter->model().index(2, PowerProgressModel::OutletColumn).data().toString(),
              QStringLiteral("ID003 機器3 (G001 グループ1) Outlet1 「Outlet1」"));
    ASSERT_TRUE(waitForTheEnd());
    const QString ok = PowerCommandAudit::resultText(PowerResult::Ok);
    // Both outlets of device 1 end Ok and device 3 ends Refused. The summary counts three
    // finished, two accepted and one failed.
    EXPECT_EQ(states(), (QStringList{ok, ok, PowerCommandAudit::resultText(PowerResult::Refused)}));
    // Cancel is disabled once the batch has finished.
    EXPECT_FALSE(window->cancelButton()->isEnabled());
    EXPECT_TRUE(window->findChild<QLabel *>(QStringLiteral("PowerBatchSummary"))
                    ->text()
                    .startsWith(QStringLiteral("REBOOT 3 個: 終了 3 (受付 2, 失敗 1)")));

    // What a screen reader gets: the table by its name, each result cell by its text.
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(window->table());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(table->text(QAccessible::Name), QStringLiteral("電源操作の結果"));
    ASSERT_NE(table->tableInterface(), nullptr);
    for (int row = 0; row < 3; ++row) {
        QAccessibleInterface *cell = table->tableInterface()->cellAt(row, PowerProgressModel::StateColumn);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text(QAccessible::Name), states()[row]);
    }
}

TEST_F(PowerBatchWindowTest, CancelLeavesTheRestUnsent) {
    station().settings().powerConfirm = false;
    ASSERT_TRUE(window->request({{1, 1}, {1, 2}, {1, 3}, {1, 4}}, PowerAction::Off));
    // One device: its outlets go one after another, so three are still waiting.
    ASSERT_TRUE(window->cancelButton()->isEnabled());
    // Clicked straight after request returns, before the waiting outlets have gone out; only those
    // are marked cancelled.
    window->cancelButton()->click();
    EXPECT_FALSE(window->cancelButton()->isEnabled());
    ASSERT_TRUE(waitForTheEnd());
    EXPECT_EQ(states(), (QStringList{PowerCommandAudit::resultText(PowerResult::Ok), PowerProgressModel::CancelledText,
                                     PowerProgressModel::CancelledText, PowerProgressModel::CancelledText}));
    EXPECT_TRUE(window->findChild<QLabel *>(QStringLiteral("PowerBatchSummary"))
                    ->text()
                    .endsWith(QStringLiteral("中止 3 (送信していません)")));
    // Only the first outlet reached the simulator, and only it was logged.
    EXPECT_EQ(received, (QList<std::tuple<quint32, Power, int>>{{1, Power::Off, 1}}));
    EXPECT_EQ(station().systemLog().lines().filter(QStringLiteral("(0330) ")).size(), 1);
}

TEST_F(PowerBatchWindowTest, ASecondBatchWaitsForTheFirst) {
    station().settings().powerConfirm = false;
    ASSERT_TRUE(window->request({{1, 1}}, PowerAction::Off));
    window->close(); // the batch goes on without the window
    // While the first batch runs, a new request is refused with a warning and the second command
    // is never sent.
    EXPECT_FALSE(window->request({{2, 1}}, PowerAction::Off));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Warning);
    EXPECT_TRUE(window->isVisible()); // back, showing the running batch
    ASSERT_TRUE(waitForTheEnd());
    EXPECT_EQ(received, (QList<std::tuple<quint32, Power, int>>{{1, Power::Off, 1}}));
}

// The tree's group and device nodes offer ON, OFF and REBOOT for every outlet below them with
// direct power control, only while monitoring.
TEST_F(PowerBatchWindowTest, TreeNodesOfferPowerForTheOutletsBelowThemWhileMonitoring) {
    // A tree node, whether monitoring must be on, whether the three power items must be enabled,
    // and the targets a reboot must request.
    struct Case {
        const char *node;
        bool monitoring;
        bool enabled;
        QList<IconKey> targets;
    };
    // Twelve keys in device-then-outlet order for devices 1–3. Device 3 counts even though it is
    // unreachable, because it has power control; device 4 adds none.
    QList<IconKey> group1;
    for (int row : {1, 2, 3})
        for (int outlet = 1; outlet <= 4; ++outlet)
            group1 << IconKey{row, outlet};
    const QList<Case> cases{
        {"G001", false, false, {}},
        {"G001", true, true, group1},
        {"ID002", true, true, {{2, 1}, {2, 2}, {2, 3}, {2, 4}}},
        {"ID004", true, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.node) + (c.monitoring ? " monitoring" : " stopped"));
        requested.clear();
        // Cases run in order and monitoring is only ever started, never stopped, so only the first
        // case runs with it off.
        if (c.monitoring && !station().monitoring())
            startMonitoring();
        treeView()->setCurrentIndex(node(QString::fromLatin1(c.node)));
        form->treePane()->PopupMenu1Popup();
        for (const char *name : {"PopBtnPowerOn", "PopBtnPowerOff", "PopBtnPowerReboot"}) {
            QAction *item = treeMenuItem(QString::fromLatin1(name));
            ASSERT_NE(item, nullptr);
            EXPECT_TRUE(item->isVisible()) << name;
            EXPECT_EQ(item->isEnabled(), c.enabled) << name;
        }
        if (!c.enabled)
            continue;
        treeMenuItem(QStringLiteral("PopBtnPowerReboot"))->trigger();
        ASSERT_EQ(requested.size(), 1);
        EXPECT_EQ(requested[0].first, c.targets);
        EXPECT_EQ(requested[0].second, PowerAction::Reboot);
    }
    // G000 must hide the power items entirely, not just disable them.
    treeView()->setCurrentIndex(node(QStringLiteral("G000")));
    form->treePane()->PopupMenu1Popup();
    EXPECT_FALSE(treeMenuItem(QStringLiteral("PopBtnPowerOff"))->isVisible());
}

// Several icons may be selected; the icon menu's power items take those with power control.
TEST_F(PowerBatchWindowTest, IconMenuSendsTheSelectedOutletsWithPowerControl) {
    QListView *view = form->iconListPanel()->iconView();
    // Extended selection lets several icons be chosen for one request.
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    const auto icon = [this](int row, int outlet) {
        return station().icons().index(station().icons().indexOfKey(IconListModel::keyOf(row, outlet)));
    };
    ASSERT_TRUE(icon(2, 3).isValid());
    ASSERT_TRUE(icon(4, 1).isValid());
    // setCurrentIndex leaves only device 4's icon selected, so no selected outlet has power
    // control and the item is disabled.
    view->setCurrentIndex(icon(4, 1));
    form->iconListPanel()->PopupMenu2Popup();
    EXPECT_FALSE(iconMenuItem(QStringLiteral("SNPowerOff"))->isEnabled()); // no power control on device 4

    // Select adds to the selection, so device 4 stays selected but is left out of the request.
    view->selectionModel()->select(icon(2, 3), QItemSelectionModel::Select);
    view->selectionModel()->select(icon(1, 2), QItemSelectionModel::Select);
    form->iconListPanel()->PopupMenu2Popup();
    for (const char *name : {"SNPowerOn", "SNPowerOff", "SNPowerReboot"})
        EXPECT_TRUE(iconMenuItem(QString::fromLatin1(name))->isEnabled()) << name;
    iconMenuItem(QStringLiteral("SNPowerOn"))->trigger();
    ASSERT_EQ(requested.size(), 1);
    // {1, 2} comes first although it was selected last, so targets are not in selection order.
    EXPECT_EQ(requested[0].first, (QList<IconKey>{{1, 2}, {2, 3}}));
    EXPECT_EQ(requested[0].second, PowerAction::On);
}

} // namespace
