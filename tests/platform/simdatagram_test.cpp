// The datagram builder against byte sequences written out by hand from the notification layout.
#include "sim/datagrambuilder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

QByteArray hex(const char *text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QByteArray zeros(int count) {
    return QByteArray(count, '\0');
}

PingRecord pingRecord(std::array<quint16, PingRecord::WordCount> words, std::vector<quint16> noResponse) {
    PingRecord record;
    record.words = words;
    record.noResponse = std::move(noResponse);
    return record;
}

TemperatureStatus sampleTemperature() {
    TemperatureStatus t;
    t.enabled = 1;
    t.actions = {3, 0};
    t.lowerAlarm = -500;
    t.lowerCaution = 0;
    t.lowerHys = 200;
    t.lowerOff = 1;
    t.upperAlarm = 4000;
    t.upperCaution = 3500;
    t.upperHys = 100;
    t.status = 2;
    t.actionStatus = 1;
    t.temperature = 1234;
    return t;
}

struct BlockCase {
    const char *name;
    std::function<QByteArray()> build;
    QByteArray expected;
};

void PrintTo(const BlockCase &c, std::ostream *os) {
    *os << c.name;
}

class BlockBytes : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockBytes, MatchTheHandWrittenBytes) {
    const BlockCase &c = GetParam();
    EXPECT_EQ(c.build().toHex(' ').toUpper(), c.expected.toHex(' ').toUpper());
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, BlockBytes,
    ::testing::Values(
        BlockCase{"Identity",
                  [] {
                      return DatagramBuilder::identityBlock({0x02, 0xA7, 0xC4, 0x00, 0x00, 0x01});
                  },
                  hex("0001 000C 0006 02A7C4 000001")},
        BlockCase{"IdentityOfDevice300",
                  [] { return DatagramBuilder::identityBlock(DatagramBuilder::simulatedMac(300)); },
                  hex("0001 000C 0006 02A7C4 00012C")},
        BlockCase{"OutletsTwo",
                  [] {
                      return DatagramBuilder::outletBlock({{1, 0x0064, 0x03E8}, {0, 0, 0x03E7}});
                  },
                  hex("0110 0012 0002 0001 0064 03E8 0000 0000 03E7")},
        BlockCase{"OutletsNone", [] { return DatagramBuilder::outletBlock({}); }, hex("0110 0006 0000")},
        BlockCase{"PingFourByteEntries",
                  [] {
                      PingBlock ping;
                      ping.addressesPerOutlet = 4;
                      ping.outlets = {pingRecord({1, 2, 10, 3, 2, 1, 0, 0, 5}, {0, 4})};
                      return DatagramBuilder::pingBlock(ping);
                  },
                  hex("0801 002A 0001 0004"
                      " 0001 0002 000A 0003 0002 0001 0000 0000 0005"
                      " 0000 0000  0000 0004  0000 0000  0000 0000")},
        BlockCase{"PingEightByteEntriesTwoOutlets",
                  [] {
                      PingBlock ping;
                      ping.addressesPerOutlet = 1;
                      ping.entryWidth = 2;
                      ping.outlets = {pingRecord({1, 0, 7, 3, 1, 2, 0, 0, 0}, {2}),
                                      pingRecord({0, 3, 8, 3, 1, 0, 9, 9, 1}, {0x01F4})};
                      return DatagramBuilder::pingBlock(ping);
                  },
                  hex("0801 003C 0002 0001"
                      " 0001 0000 0007 0003 0001 0002 0000 0000 0000  0000 0002 0000 0000"
                      " 0000 0003 0008 0003 0001 0000 0009 0009 0001  0000 01F4 0000 0000")},
        BlockCase{"ShortPing",
                  [] {
                      return DatagramBuilder::shortPingBlock({{2, 1}, {0, 0}});
                  },
                  hex("0300 000E 0002 0002 0001 0000 0000")},
        BlockCase{"Temperature", [] { return DatagramBuilder::temperatureBlock(sampleTemperature()); },
                  hex("0802 0020 0002 01 00 00 00 03 00"
                      " FE0C 0000 00C8 01 00"
                      " 0FA0 0DAC 0064 00 00"
                      " 02 01 04D2")},
        BlockCase{"TemperatureWithoutSensor",
                  [] {
                      TemperatureStatus t;
                      t.actions = {0};
                      return DatagramBuilder::temperatureBlock(t);
                  },
                  hex("0802 001F 0001 00 00 00 00 00 0000 0000 0000 00 00 0000 0000 0000 00 00 00 00 7FFF")},
        BlockCase{"Block0811", [] { return DatagramBuilder::block0811(); }, hex("0811 0036 0008") + zeros(48)},
        BlockCase{"Block0812", [] { return DatagramBuilder::block0812(); }, hex("0812 000A") + zeros(6)},
        BlockCase{"EndMark", [] { return DatagramBuilder::endMark(); }, hex("0000")},
        BlockCase{"AnyBlockWithWrongLength", [] { return DatagramBuilder::blockWithLength(0x0110, 2, hex("0001")); },
                  hex("0110 0002 0001")}),
    [](const ::testing::TestParamInfo<BlockCase> &info) { return std::string(info.param.name); });

DeviceStatus oneOutletDevice() {
    DeviceStatus status;
    status.mac = DatagramBuilder::simulatedMac(7);
    status.outlets = {{1, 0x0120, 0x03F2}};
    status.ping.addressesPerOutlet = 4;
    status.ping.outlets = {pingRecord({1, 1, 0x20, 3, 2, 2, 0, 0, 4}, {1, 3})};
    TemperatureStatus t;
    t.enabled = 1;
    t.actions = {4};
    t.temperature = -550;
    status.temperature = t;
    return status;
}

TEST(SimNotification, WholeDatagramIsHeaderBlocksAndEndMark) {
    const QByteArray expected = hex("0100010E 00000000"
                                    " 0001 000C 0006 02A7C4000007"
                                    " 0110 000C 0001 0001 0120 03F2"
                                    " 0801 002A 0001 0004 0001 0001 0020 0003 0002 0002 0000 0000 0004"
                                    "   0000 0001  0000 0003  0000 0000  0000 0000"
                                    " 0802 001F 0001 01 00 00 00 04 0000 0000 0000 00 00 0000 0000 0000 00 00 00 00"
                                    "   FDDA") +
                                hex("0811 0036 0008") + zeros(48) + hex("0812 000A") + zeros(6) + hex("0000");
    EXPECT_EQ(DatagramBuilder::notification(oneOutletDevice()).toHex(' '), expected.toHex(' '));
}

TEST(SimNotification, OptionalBlocksCanBeLeftOut) {
    DeviceStatus status = oneOutletDevice();
    status.pingForm = DeviceStatus::PingForm::Short;
    status.shortPing = {{2, 5}};
    status.temperature.reset();
    status.trailerBlocks = false;
    const QByteArray expected = hex("0100010E 00000000"
                                    " 0001 000C 0006 02A7C4000007"
                                    " 0110 000C 0001 0001 0120 03F2"
                                    " 0300 000A 0001 0002 0005"
                                    " 0000");
    EXPECT_EQ(DatagramBuilder::notification(status).toHex(' '), expected.toHex(' '));
}

TEST(SimNotification, LegacyFormHasTheFixedLayout) {
    DeviceStatus status;
    status.mac = {0x02, 0xA7, 0xC4, 0x00, 0x01, 0x02};
    status.outlets = {{1, 0x0011, 0x0022}, {0, 0x0033, 0x0044}};
    status.ping.outlets = {pingRecord({1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4})};
    const QByteArray expected = hex("00000000 0102 0000"
                                    " 0001 0011 0022  0000 0033 0044  0000 0000 0000  0000 0000 0000"
                                    // Record 1: nine words and three address entries; the fourth is cut off.
                                    " 0001 0002 0003 0004 0005 0006 0007 0008 0009 0000 0001 0000 0002 0000 0003") +
                                zeros(3 * 30) + zeros(30);
    const QByteArray legacy = DatagramBuilder::legacyNotification(status);
    ASSERT_EQ(legacy.size(), DatagramBuilder::LegacySize);
    EXPECT_EQ(legacy.toHex(' '), expected.toHex(' '));
}

TEST(SimNotification, MacTextIsUpperCaseWithColons) {
    EXPECT_EQ(DatagramBuilder::macText(DatagramBuilder::simulatedMac(0xABCDEF)), QStringLiteral("02:A7:C4:AB:CD:EF"));
    EXPECT_EQ(DatagramBuilder::macText(DatagramBuilder::simulatedMac(1)), QStringLiteral("02:A7:C4:00:00:01"));
}

// Offset of the second block: header and the 12-byte identity block come first.
constexpr int SecondBlock = DatagramBuilder::HeaderSize + 12;

TEST(SimBrokenNotification, WrongVendorPrefixChangesOnlyThePrefix) {
    const QByteArray good = DatagramBuilder::notification(oneOutletDevice());
    const QByteArray bad =
        DatagramBuilder::brokenNotification(oneOutletDevice(), DatagramBuilder::Fault::WrongVendorPrefix);
    ASSERT_EQ(bad.size(), good.size());
    EXPECT_EQ(bad.mid(14, 3), hex("112233"));
    EXPECT_EQ(bad.left(14) + bad.mid(17), good.left(14) + good.mid(17));
}

TEST(SimBrokenNotification, IdentityNotFirstSwapsTheFirstTwoBlocks) {
    const DeviceStatus status = oneOutletDevice();
    const QByteArray good = DatagramBuilder::notification(status);
    const QByteArray bad = DatagramBuilder::brokenNotification(status, DatagramBuilder::Fault::IdentityNotFirst);
    const QByteArray outlets = DatagramBuilder::outletBlock(status.outlets);
    const QByteArray identity = DatagramBuilder::identityBlock(status.mac);
    ASSERT_EQ(bad.size(), good.size());
    EXPECT_EQ(bad.mid(DatagramBuilder::HeaderSize, outlets.size()), outlets);
    EXPECT_EQ(bad.mid(DatagramBuilder::HeaderSize + outlets.size(), identity.size()), identity);
    EXPECT_EQ(bad.mid(SecondBlock + outlets.size()), good.mid(SecondBlock + outlets.size()));
}

TEST(SimBrokenNotification, ShortAndZeroLengthsHitTheSecondBlock) {
    const QByteArray good = DatagramBuilder::notification(oneOutletDevice());
    const struct {
        DatagramBuilder::Fault fault;
        QByteArray length;
    } cases[] = {{DatagramBuilder::Fault::ShortBlockLength, hex("0002")},
                 {DatagramBuilder::Fault::ZeroBlockLength, hex("0000")}};
    for (const auto &c : cases) {
        const QByteArray bad = DatagramBuilder::brokenNotification(oneOutletDevice(), c.fault);
        ASSERT_EQ(bad.size(), good.size());
        EXPECT_EQ(bad.mid(SecondBlock, 2), hex("0110"));
        EXPECT_EQ(bad.mid(SecondBlock + 2, 2), c.length);
        EXPECT_EQ(bad.left(SecondBlock + 2) + bad.mid(SecondBlock + 4),
                  good.left(SecondBlock + 2) + good.mid(SecondBlock + 4));
    }
}

TEST(SimBrokenNotification, TruncatedEndsInsideTheThirdBlock) {
    const DeviceStatus status = oneOutletDevice();
    const QByteArray good = DatagramBuilder::notification(status);
    const QByteArray bad = DatagramBuilder::brokenNotification(status, DatagramBuilder::Fault::Truncated);
    const int third = SecondBlock + int(DatagramBuilder::outletBlock(status.outlets).size());
    EXPECT_EQ(bad.size(), third + 6);
    EXPECT_EQ(bad, good.left(bad.size()));
    EXPECT_EQ(bad.mid(third, 2), hex("0801"));
}

TEST(SimBrokenNotification, UnreachableBlockLeavesDatagramAlone) {
    const QByteArray good = DatagramBuilder::notification(oneOutletDevice());
    EXPECT_EQ(DatagramBuilder::withBlockLength(good, 40, 4), good);
    EXPECT_EQ(DatagramBuilder::withBlockLength(good, 0, 4), good);
    const QByteArray zeroSecond = DatagramBuilder::withBlockLength(good, 2, 0);
    EXPECT_EQ(DatagramBuilder::withBlockLength(zeroSecond, 3, 4), zeroSecond);
}

TEST(SimEntryWidth, BuiltLengthsAreTheDocumentedOnes) {
    PingBlock ping;
    ping.outlets.resize(8);
    EXPECT_EQ(DatagramBuilder::pingBlock(ping).size(), 280);
    ping.entryWidth = 2;
    EXPECT_EQ(DatagramBuilder::pingBlock(ping).size(), 408);
}

} // namespace
