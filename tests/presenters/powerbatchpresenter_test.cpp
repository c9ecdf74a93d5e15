// The power batch presenter without a window: the one question before a batch and the rows of
// the progress as the batch runs against a refused port on 127.0.0.1.

#include "presenters/powerbatchpresenter.h"

#include "control/rawpeer.h"
#include "data/devicetables.h"
#include "data/passcodec.h"
#include "station/powerbatch.h"
#include "support/stationrig.h"

#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace stationrig;

namespace {

// Row 2 is a telnet device whose telnet port nothing listens on, so every command of a batch ends
// refused.
class PowerBatchPresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Listening on port 0 gets a free port from the system; closing the listener again leaves
        // a local port with no listener.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 closed = probe.serverPort();
        probe.close();
        DeviceConfigLines rack;
        rack.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(2));
        rack.name = QStringLiteral("ラックA");
        // The closed port goes in the telnet port field (the fifth); the last field 1 turns on
        // power control for the device.
        rack.connect = QStringLiteral("telnet,127.0.0.1,23,,") + QString::number(closed) + QStringLiteral(",0,1");
        rig.writeRegistry({{2, rack}});
        rig.boot();
        // These outlet names are what the question and the progress rows quote in 「」.
        rig.station->tables().StringGrid1.setCell(DeviceColumn::OutletNames, 2, QStringLiteral("ルータ,サーバ,,,"));
        presenter = std::make_unique<PowerBatchPresenter>(rig.station->powerEngine());
    }

    Rig rig;
    std::unique_ptr<PowerBatchPresenter> presenter;
};

TEST_F(PowerBatchPresenterTest, OffAndRebootAskUnlessTurnedOffOnAsksOnlyForSeveral) {
    const QList<IconKey> one{{2, 1}};
    const QList<IconKey> two{{2, 1}, {2, 2}};
    const QString listed = QStringLiteral("\r\rID002 ラックA (G001 グループ1) Outlet1 「ルータ」"
                                          "\rID002 ラックA (G001 グループ1) Outlet2 「サーバ」");
    struct Case {
        PowerAction action;
        bool confirm;
        // Held by reference: one and two outlive cases, so each case needs no copy of its list.
        const QList<IconKey> &targets;
        QString question;
    };
    // With powerConfirm on, OFF and REBOOT ask for one outlet or more while ON asks only for two
    // or more; with it off nothing asks. Each outlet is listed on its own \r-separated line after
    // a blank line.
    const QList<Case> cases{
        {PowerAction::Off, true, two, QStringLiteral("次の 2 個のアウトレットを OFF にしますか？") + listed},
        {PowerAction::Reboot, true, two, QStringLiteral("次の 2 個のアウトレットを REBOOT にしますか？") + listed},
        {PowerAction::On, true, two, QStringLiteral("次の 2 個のアウトレットを ON にしますか？") + listed},
        {PowerAction::Off, true, one,
         QStringLiteral(
             "次の 1 個のアウトレットを OFF にしますか？\r\rID002 ラックA (G001 グループ1) Outlet1 「ルータ」")},
        {PowerAction::On, true, one, QString()},
        {PowerAction::Off, false, two, QString()},
        {PowerAction::Reboot, false, two, QString()},
        {PowerAction::On, false, two, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.question.toStdString());
        rig.station->settings().powerConfirm = c.confirm;
        EXPECT_EQ(presenter->question(c.targets, c.action), c.question);
    }
}

TEST_F(PowerBatchPresenterTest, RowsGoFromWaitingToRunningToTheirResult) {
    QList<QStringList> seen;
    // One state text per progress row, in batch order.
    const auto snapshot = [this] {
        QStringList states;
        for (int row = 0; row < presenter->model().rowCount(); ++row)
            states << presenter->model().stateText(row);
        return states;
    };
    // changed may fire without any visible change, so a snapshot is recorded only when it differs
    // from the last one.
    QObject::connect(presenter.get(), &PowerBatchPresenter::changed, presenter.get(), [&] {
        if (seen.isEmpty() || seen.last() != snapshot())
            seen << snapshot();
    });
    QSignalSpy finished(presenter.get(), &PowerBatchPresenter::finished);
    ASSERT_TRUE(presenter->run({{2, 1}, {2, 2}}, PowerAction::Off));
    EXPECT_TRUE(presenter->isRunning());
    // A second run while one is in progress is refused and leaves the running batch alone.
    EXPECT_FALSE(presenter->run({{2, 1}}, PowerAction::Off)); // one batch at a time
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }));

    const QString refused = PowerCommandAudit::resultText(PowerResult::Refused);
    const QString running = PowerProgressModel::RunningText;
    const QString waiting = PowerProgressModel::WaitingText;
    // The outlets run one after another: the first runs while the second waits, the first is
    // refused, then the second runs and is refused too.
    EXPECT_EQ(seen,
              (QList<QStringList>{{running, waiting}, {refused, waiting}, {refused, running}, {refused, refused}}));
    EXPECT_EQ(presenter->model().headerData(0, Qt::Horizontal).toString(), QStringLiteral("アウトレット"));
    EXPECT_EQ(presenter->model().index(1, PowerProgressModel::OutletColumn).data().toString(),
              QStringLiteral("ID002 ラックA (G001 グループ1) Outlet2 「サーバ」"));
    EXPECT_FALSE(presenter->isRunning());
    EXPECT_FALSE(presenter->canCancel());
    // 2 outlets done, 0 accepted by the device and 2 failed, all from the refused connections.
    EXPECT_EQ(presenter->summary(), QStringLiteral("OFF 2 個: 終了 2 (受付 0, 失敗 2)"));
    // Each refused command is also counted in the station's power command audit, under OFF and
    // refused.
    EXPECT_EQ(rig.station->powerCommandAudit().count(PowerAction::Off, PowerResult::Refused), 2u);
}

// An accepting device whose following report shows one outlet switched and the other not: each
// row ends on the outcome of its outlet's check.
TEST(PowerBatchPresenterOutcome, RowsEndOnWhatTheOutletsReported) {
    RawPeer peer;
    // The peer plays the device side of a telnet login: a password prompt on connect, a > prompt
    // after the password pw, and OK. to lines ending in 1 or 4, the two outlets of the batch.
    peer.onConnected([&peer] { peer.write("Password:"); });
    peer.onReceived([&peer] {
        if (peer.received().endsWith("pw\r\n"))
            peer.write(">");
        else if (peer.received().endsWith("1\r\n") || peer.received().endsWith("4\r\n"))
            peer.write("OK.");
    });
    Rig rig;
    DeviceConfigLines rack;
    rack.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(3));
    // The password is stored encoded in the fourth field, and the fifth field points the telnet
    // connection at the peer's local port.
    rack.connect = QStringLiteral("telnet,127.0.0.1,23,") + PassEncode(QStringLiteral("pw")) + u',' +
                   QString::number(peer.port()) + QStringLiteral(",0,1");
    rig.writeRegistry({{3, rack}});
    rig.writeSettings({}, {QStringLiteral("[START]"), QStringLiteral("AUTO=1"), QStringLiteral("[POWER]"),
                           QStringLiteral("ON_DELAY=0"), QStringLiteral("VERIFY_SEC=1")});
    rig.boot();
    PowerBatchPresenter presenter(rig.station->powerEngine());
    QSignalSpy finished(&presenter, &PowerBatchPresenter::finished);
    // Both rows end accepted as soon as the device answers OK.; the outlet check happens after
    // that, on the next report.
    ASSERT_TRUE(presenter.run({{3, 1}, {3, 4}}, PowerAction::On));
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }));
    const QString accepted = PowerCommandAudit::resultText(PowerResult::Ok);
    EXPECT_EQ(presenter.model().stateText(0), accepted);
    EXPECT_EQ(presenter.model().stateText(1), accepted);

    // fourOutletStatus gives outlet 1 on and outlet 4 off, so after ON outlet 1 matches the
    // command and outlet 4 does not.
    DeviceStatus status = fourOutletStatus(3); // outlet 1 on, outlet 4 off
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(status)));
    // The check for outlet 1 completes on receipt of the datagram, with no waiting needed.
    EXPECT_EQ(presenter.model().stateText(0), QStringLiteral("状態を確認しました"));
    // Row 2 only leaves the accepted state after the wait for a change runs out, so the test waits
    // for it.
    ASSERT_TRUE(waitUntil([&] { return presenter.model().stateText(1) != accepted; }));
    EXPECT_EQ(presenter.model().stateText(1), QStringLiteral("状態が変わりません"));
    // ON for 2 outlets: 2 done, 2 accepted, 0 failed, with 1 confirmed and 1 unchanged by the
    // check.
    EXPECT_EQ(presenter.summary(), QStringLiteral("ON 2 個: 終了 2 (受付 2, 失敗 0), 状態確認 1, 状態変化なし 1"));
}

} // namespace
