// The power engine over a booted station: the one confirmation rule, and the end of the program
// cancelling what every road has not sent yet, against telnet peers on 127.0.0.1.

#include "station/powerengine.h"

#include "control/rawpeer.h"
#include "data/devicetables.h"
#include "data/passcodec.h"
#include "station/powerbatch.h"
#include "support/stationrig.h"

#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace stationrig;

namespace {

constexpr int Row = 2;

class PowerEngineTest : public ::testing::Test {
protected:
    // Row 2: four outlets with power control, telnet on 127.0.0.1:port.
    void boot(quint16 port) {
        DeviceConfigLines rack;
        rack.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(Row));
        rack.connect = QStringLiteral("telnet,127.0.0.1,23,") + PassEncode(QStringLiteral("pw")) + u',' +
                       QString::number(port) + QStringLiteral(",0,1");
        rig.writeRegistry({{Row, rack}});
        rig.boot();
    }
    PowerEngine &engine() { return rig.station->powerEngine(); }

    Rig rig;
};

TEST_F(PowerEngineTest, OffAndRebootAskOnOnlyForSeveralAndNothingWithTheSettingOff) {
    boot(closedPort());
    const QList<IconKey> none;
    const QList<IconKey> one{{Row, 1}};
    const QList<IconKey> two{{Row, 1}, {Row, 2}};
    struct Case {
        const QList<IconKey> &targets;
        PowerAction action;
        bool confirm;
        bool asks;
    };
    const QList<Case> cases{
        {one, PowerAction::Off, true, true},      {one, PowerAction::Reboot, true, true},
        {one, PowerAction::On, true, false},      {two, PowerAction::On, true, true},
        {two, PowerAction::Off, true, true},      {two, PowerAction::Off, false, false},
        {one, PowerAction::Reboot, false, false}, {none, PowerAction::Off, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.targets.size() << " outlets " << powerActionText(c.action).toStdString()
                                        << " confirm " << c.confirm);
        rig.station->settings().powerConfirm = c.confirm;
        EXPECT_EQ(engine().asksBefore(c.targets, c.action), c.asks);
        // Both questions follow the one rule.
        EXPECT_EQ(!engine().question(c.targets, c.action).isEmpty(), c.asks);
        if (c.targets.size() == 1)
            EXPECT_EQ(!engine().outletQuestion(c.targets[0], c.action).isEmpty(), c.asks);
    }
}

// A device that takes the connection and never asks for the password: the first outlet's
// conversation runs, the device's other outlets wait their turn.
TEST_F(PowerEngineTest, TheEndOfTheProgramCancelsTheWaitingOutletsOfEveryRoad) {
    RawPeer silent;
    boot(silent.port());
    QObject window; // a window's batch is owned by its presenter
    const QList<IconKey> outlets{{Row, 1}, {Row, 2}, {Row, 3}};
    PowerBatch *owned = engine().batch(outlets, PowerAction::Off, QStringLiteral("taro"), &window);
    PowerBatch *kept = engine().batch(outlets, PowerAction::Reboot, QStringLiteral("スケジュール:夜間"));
    owned->start();
    kept->start();
    EXPECT_EQ(engine().unfinished(), (QList<PowerBatch *>{owned, kept}));
    EXPECT_EQ(engine().kept(), QList<PowerBatch *>{kept});
    ASSERT_EQ(owned->state(1), PowerBatch::State::Waiting);
    ASSERT_EQ(kept->state(1), PowerBatch::State::Waiting);

    rig.station->shutdown();
    for (PowerBatch *batch : {owned, kept}) {
        EXPECT_TRUE(batch->wasCancelled());
        EXPECT_EQ(batch->state(0), PowerBatch::State::Running); // a running conversation ends on its own
        EXPECT_EQ(batch->state(1), PowerBatch::State::Cancelled);
        EXPECT_EQ(batch->state(2), PowerBatch::State::Cancelled);
    }
}

// The engine deletes the batches nobody owns once they finished; an owner's batch stays its own.
TEST_F(PowerEngineTest, AKeptBatchIsDeletedWhenItFinishedAnOwnedOneIsNot) {
    boot(closedPort());
    QObject window;
    QPointer<PowerBatch> owned = engine().batch({{Row, 1}}, PowerAction::On, QStringLiteral("taro"), &window);
    QPointer<PowerBatch> kept = engine().batch({{Row, 1}}, PowerAction::On, QStringLiteral("taro"));
    QSignalSpy ownedEnded(owned.data(), &PowerBatch::finished);
    owned->start();
    kept->start();
    ASSERT_TRUE(waitUntil([&] { return kept.isNull() && ownedEnded.size() == 1; }));
    ASSERT_FALSE(owned.isNull());
    EXPECT_EQ(owned->result(0), PowerResult::Refused);
    EXPECT_TRUE(engine().unfinished().isEmpty());
    EXPECT_EQ(rig.station->powerCommandAudit().count(PowerAction::On, PowerResult::Refused), 2u);
}

} // namespace
