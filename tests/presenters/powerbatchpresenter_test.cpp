// The power batch presenter without a window: the one question before a batch and the rows of
// the progress as the batch runs against a refused port on 127.0.0.1.

#include "presenters/powerbatchpresenter.h"

#include "data/devicetables.h"
#include "station/powerbatch.h"
#include "support/stationrig.h"

#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace stationrig;

namespace {

class PowerBatchPresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 closed = probe.serverPort();
        probe.close();
        DeviceConfigLines rack;
        rack.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(2));
        rack.name = QStringLiteral("ラックA");
        rack.connect = QStringLiteral("telnet,127.0.0.1,23,,") + QString::number(closed) + QStringLiteral(",0,1");
        rig.writeRegistry({{2, rack}});
        rig.boot();
        rig.station->tables().StringGrid1.setCell(DeviceColumn::OutletNames, 2, QStringLiteral("ルータ,サーバ,,,"));
        presenter = std::make_unique<PowerBatchPresenter>(*rig.station);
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
        const QList<IconKey> &targets;
        QString question;
    };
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
    const auto snapshot = [this] {
        QStringList states;
        for (int row = 0; row < presenter->model().rowCount(); ++row)
            states << presenter->model().stateText(row);
        return states;
    };
    QObject::connect(presenter.get(), &PowerBatchPresenter::changed, presenter.get(), [&] {
        if (seen.isEmpty() || seen.last() != snapshot())
            seen << snapshot();
    });
    QSignalSpy finished(presenter.get(), &PowerBatchPresenter::finished);
    ASSERT_TRUE(presenter->run({{2, 1}, {2, 2}}, PowerAction::Off));
    EXPECT_TRUE(presenter->isRunning());
    EXPECT_FALSE(presenter->run({{2, 1}}, PowerAction::Off)); // one batch at a time
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }));

    const QString refused = PowerCommandAudit::resultText(PowerResult::Refused);
    const QString running = PowerProgressModel::RunningText;
    const QString waiting = PowerProgressModel::WaitingText;
    EXPECT_EQ(seen,
              (QList<QStringList>{{running, waiting}, {refused, waiting}, {refused, running}, {refused, refused}}));
    EXPECT_EQ(presenter->model().headerData(0, Qt::Horizontal).toString(), QStringLiteral("アウトレット"));
    EXPECT_EQ(presenter->model().index(1, PowerProgressModel::OutletColumn).data().toString(),
              QStringLiteral("ID002 ラックA (G001 グループ1) Outlet2 「サーバ」"));
    EXPECT_FALSE(presenter->isRunning());
    EXPECT_FALSE(presenter->canCancel());
    EXPECT_EQ(presenter->summary(), QStringLiteral("OFF 2 個: 終了 2 (受付 0, 失敗 2)"));
    EXPECT_EQ(rig.station->powerCommandAudit().count(PowerAction::Off, PowerResult::Refused), 2u);
}

} // namespace
