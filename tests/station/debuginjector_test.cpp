// The data window's buttons: the row dump and the datagram injector, driven on a booted station.

#include "data/devicetables.h"
#include "models/grouptreemodel.h"
#include "reception/receptionhandler.h"
#include "station/debuginjector.h"
#include "support/receptionfixture.h"
#include "support/stationrig.h"

#include <gtest/gtest.h>

using namespace stationrig;

namespace {

TEST_F(RegisteredReception, DebugDumpListsColumnsOneToSixtyFour) {
    DebugInjector injector(tables(), handler(), rig.clock);
    receive(datagramOf(1));
    // The argument selects the row to dump. Lines are numbered with two digits from 01 to 64, and
    // an empty cell gives "NN: " with nothing after. Row 0 yields an empty list.
    const QStringList dump = injector.BitBtn1Click(3);
    ASSERT_EQ(dump.size(), 64);
    EXPECT_EQ(dump[0], QStringLiteral("01: 02:A7:C4:00:00:01"));
    EXPECT_EQ(dump[9], QStringLiteral("10: テスト機"));
    EXPECT_EQ(dump[19], QStringLiteral("20: 1000"));
    EXPECT_EQ(dump[63], QStringLiteral("64: "));
    EXPECT_TRUE(injector.BitBtn1Click(0).isEmpty());
}

TEST_F(Reception, DebugInjectorSimulatesANewSenderPerPress) {
    DebugInjector injector(tables(), handler(), rig.clock);
    // Any complete transcription serves as the sample.
    QStringList memo4{QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("2100")};
    handler().NMUDP1DataReceived(datagramOf(1), QStringLiteral("127.0.0.1"), 2100);
    // The sample is four placeholder lines followed by the fields of a real transcription from
    // Memo1, from index 4 on.
    memo4 << tables().Memo1().mid(4);

    QString edit1 = DebugInjector::InitialEdit1;
    // Each press sends the sample as a new sender at the given address, then returns edit1 with
    // its trailing count raised by one. The MAC that reaches Memo2, ending 00, is the value from
    // before the press.
    edit1 = injector.BitBtn2Click(edit1, QStringLiteral("10.0.0.9"), memo4);
    EXPECT_EQ(edit1, QStringLiteral("0001000C000602A7C4000001"));
    EXPECT_EQ(tables().Memo1().value(2), QStringLiteral("10.0.0.9"));
    EXPECT_EQ(tables().Memo1().value(0), QStringLiteral("2024/01/01"));
    EXPECT_EQ(tables().Memo2.value(4), QStringLiteral("02:A7:C4:00:00:00"));
    edit1 = injector.BitBtn2Click(edit1, QStringLiteral("10.0.0.9"), memo4);
    EXPECT_EQ(edit1, QStringLiteral("0001000C000602A7C4000002"));
    EXPECT_EQ(tables().TestMacCount, 2);
    // The second press's sender ends 01, the same as the real datagram's sender already at row 1.
    // The tree still shows two unregistered entries.
    EXPECT_EQ(tables().candidateRow(QStringLiteral("02:A7:C4:00:00:00")), 2);
    EXPECT_EQ(tables().candidateRow(QStringLiteral("02:A7:C4:00:00:01")), 1); // the datagram's own sender
    EXPECT_EQ(rig.station->tree().unregisteredGroupNode()->rowCount(), 2);
    // 0x1F more presses on top of the two above give 0x21.
    for (int i = 0; i < 0x1F; ++i)
        edit1 = injector.BitBtn2Click(edit1, QStringLiteral("10.0.0.9"), memo4);
    EXPECT_EQ(edit1, QStringLiteral("0001000C000602A7C4000021"));
}

} // namespace
