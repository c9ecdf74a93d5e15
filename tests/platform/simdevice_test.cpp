// The simulated device: reproducible from its seed, and its changing values stay consistent.
#include "sim/datagrambuilder.h"
#include "sim/simdevice.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Builds a fresh device and records the datagram before each tick, so element 0 is the initial
// state and element ticks-1 is the state after ticks-1 ticks; comparing two runs compares whole
// sequences byte for byte.
std::vector<QByteArray> run(const SimDevice::Setup &setup, int ticks) {
    SimDevice device(setup);
    std::vector<QByteArray> datagrams;
    for (int t = 0; t < ticks; ++t) {
        datagrams.push_back(device.datagram());
        device.tick();
    }
    return datagrams;
}

// Every test starts from eight outlets with the temperature sensor on, and only the device number
// and seed vary, so differences between runs come from those two values.
SimDevice::Setup setup(quint32 number, quint32 seed) {
    SimDevice::Setup s;
    s.number = number;
    s.seed = seed;
    s.outlets = 8;
    s.sensor = true;
    return s;
}

TEST(SimDevice, SameSeedGivesSameDatagrams) {
    // Two separate devices with identical setups must agree on all 200 datagrams, so nothing
    // outside the setup may feed the sequence.
    EXPECT_EQ(run(setup(3, 42), 200), run(setup(3, 42), 200));
}

TEST(SimDevice, SeedAndDeviceNumberChangeTheSequence) {
    const auto reference = run(setup(3, 42), 200);
    const auto otherSeed = run(setup(3, 43), 200);
    // Not const, because its datagrams are patched before the comparison.
    auto otherDevice = run(setup(4, 42), 200);
    EXPECT_NE(reference, otherSeed);
    // The MAC differs anyway; compare what follows the identity block.
    for (std::size_t i = 0; i < otherDevice.size(); ++i)
        otherDevice[i].replace(19, 1, reference[i].mid(19, 1));
    // With byte 19 copied from the reference, the MAC no longer tells the runs apart, so this
    // passes only if the device number also changes the generated values.
    EXPECT_NE(reference, otherDevice);
}

TEST(SimDevice, DatagramCarriesTheDeviceIdentityAndBlocks) {
    SimDevice device(setup(258, 1));
    const QByteArray datagram = device.datagram();
    // The slices split the datagram into an 8-byte header, a 12-byte identity block from offset 8,
    // and a block from offset 20 whose 4-byte head depends on the outlet count; the datagram ends
    // with two zero bytes.
    EXPECT_EQ(datagram.left(8), QByteArray::fromHex("0100010E00000000"));
    EXPECT_EQ(datagram.mid(8, 12), QByteArray::fromHex("0001000C000602A7C4000102"));
    EXPECT_EQ(datagram.mid(20, 4), QByteArray::fromHex("01100036")); // 8 outlets
    EXPECT_EQ(datagram.right(2), QByteArray::fromHex("0000"));
    // The device's datagram must equal what the builder encodes from its current status, so the
    // datagram carries nothing that is not in the status.
    EXPECT_EQ(datagram, DatagramBuilder::notification(device.status()));
}

TEST(SimDevice, StatusStaysConsistentAndVisitsEveryVerdict) {
    // Runs 3000 ticks with seed 7 and checks the invariants on every tick; the sets gather the
    // verdicts and temperature states seen, so that the end of the test can require each one at
    // least once.
    SimDevice device(setup(1, 7));
    std::set<quint16> verdicts;
    std::set<quint8> temperatureStates;
    bool powerChanged = false;
    // Power of the first outlet before any tick; later values are compared with it to show that
    // power switches without commands.
    const quint16 firstPower = device.status().outlets[0].power;
    for (int t = 0; t < 3000; ++t) {
        const DeviceStatus &s = device.status();
        ASSERT_EQ(s.outlets.size(), 8u);
        ASSERT_EQ(s.ping.outlets.size(), 8u);
        for (std::size_t o = 0; o < s.outlets.size(); ++o) {
            const PingRecord &r = s.ping.outlets[o];
            const quint16 verdict = r.words[PingRecord::Verdict];
            verdicts.insert(verdict);
            ASSERT_LE(verdict, 3);
            ASSERT_EQ(r.words[PingRecord::Power], s.outlets[o].power);
            // worst becomes the largest no-response count over all addresses; entries past
            // TargetCount must stay zero, e.g. with a TargetCount of 2 only noResponse[0] and
            // noResponse[1] may be nonzero.
            quint16 worst = 0;
            for (std::size_t a = 0; a < r.noResponse.size(); ++a) {
                if (a >= r.words[PingRecord::TargetCount]) {
                    ASSERT_EQ(r.noResponse[a], 0) << "unwatched address " << a;
                }
                worst = std::max(worst, r.noResponse[a]);
            }
            // A switched-off outlet has nothing to ping, so no address may count misses and word2
            // must be zero.
            if (s.outlets[o].power == 0) {
                ASSERT_EQ(worst, 0);
                ASSERT_EQ(s.outlets[o].word2, 0);
            }
            // Abnormal exactly when some address has reached NoResponseLimit misses; below the
            // limit a verdict other than Normal is still allowed, but Normal needs no misses at
            // all.
            ASSERT_EQ(verdict == VerdictAbnormal, worst >= SimDevice::NoResponseLimit);
            if (verdict == VerdictNormal) {
                ASSERT_EQ(worst, 0);
            }
        }
        // The sensor is on in setup(), so temperature is present and enabled on every tick.
        const TemperatureStatus &temp = *s.temperature;
        ASSERT_EQ(temp.enabled, 1);
        const int value = temp.temperature;
        // Upper limits are checked first, so a value at or above UpperAlarm gives 2 even though it
        // also passes UpperCaution; only values strictly between the two caution limits give 0.
        const quint8 expected = value >= SimDevice::UpperAlarm     ? 2
                                : value >= SimDevice::UpperCaution ? 1
                                : value <= SimDevice::LowerAlarm   ? 4
                                : value <= SimDevice::LowerCaution ? 3
                                                                   : 0;
        ASSERT_EQ(temp.status, expected) << value;
        temperatureStates.insert(temp.status);
        device.tick();
        // Sampled after the tick, so a change made by the very first tick counts.
        powerChanged = powerChanged || device.status().outlets[0].power != firstPower;
    }
    // All four verdicts and all five temperature states must appear within 3000 ticks, which ties
    // this test to the sequence that seed 7 produces.
    EXPECT_EQ(verdicts, (std::set<quint16>{0, 1, 2, 3}));
    EXPECT_EQ(temperatureStates, (std::set<quint8>{0, 1, 2, 3, 4})) << "excursions should pass every limit";
    EXPECT_TRUE(powerChanged);
}

TEST(SimDevice, WithoutSensorReportsNoTemperature) {
    // With three outlets and no sensor, the temperature status must still exist: disabled, holding
    // NoValue, with one action per outlet.
    SimDevice::Setup s = setup(2, 1);
    s.sensor = false;
    s.outlets = 3;
    SimDevice device(s);
    // The tick runs in the loop's increment, so the initial status is checked before the first
    // tick.
    for (int t = 0; t < 20; ++t, device.tick()) {
        ASSERT_TRUE(device.status().temperature);
        EXPECT_EQ(device.status().temperature->enabled, 0);
        EXPECT_EQ(device.status().temperature->temperature, TemperatureStatus::NoValue);
        EXPECT_EQ(device.status().temperature->actions.size(), 3u);
    }
}

TEST(SimDevice, LegacyFormCarriesTerminalNumberAndFourOutlets) {
    // setup() asks for eight outlets, yet the legacy form must report four; the device number
    // 0x0305 must appear unchanged at offset 4.
    SimDevice::Setup s = setup(0x0305, 1);
    s.form = SimDevice::Form::Legacy;
    SimDevice device(s);
    const QByteArray datagram = device.datagram();
    ASSERT_EQ(datagram.size(), DatagramBuilder::LegacySize);
    EXPECT_EQ(datagram.mid(4, 2), QByteArray::fromHex("0305"));
    EXPECT_EQ(device.status().outlets.size(), 4u);
    EXPECT_EQ(datagram, DatagramBuilder::legacyNotification(device.status()));
    for (const PingRecord &r : device.status().ping.outlets)
        EXPECT_LE(r.words[PingRecord::TargetCount], 3) << "the older form has room for three addresses";
}

TEST(SimDevice, ShortPingFormMirrorsTheVerdict) {
    SimDevice::Setup s = setup(5, 9);
    s.pingForm = DeviceStatus::PingForm::Short;
    s.outlets = 2;
    SimDevice device(s);
    for (int t = 0; t < 200; ++t, device.tick()) {
        const DeviceStatus &status = device.status();
        const QByteArray datagram = device.datagram();
        // Offset 38 = 8 + 12 + 6 + 6 bytes for each of the 2 outlets; the 6-byte head found there
        // must be the same on every tick.
        const int third = 8 + 12 + 6 + 6 * 2;
        ASSERT_EQ(datagram.mid(third, 6), QByteArray::fromHex("0300000E0002"));
        for (std::size_t o = 0; o < 2; ++o) {
            // Each short ping entry must copy the full record's verdict and execution count on
            // every one of the 200 ticks.
            EXPECT_EQ(status.shortPing[o].state, status.ping.outlets[o].words[PingRecord::Verdict]);
            EXPECT_EQ(status.shortPing[o].executed, status.ping.outlets[o].words[PingRecord::ExecCount]);
        }
    }
}

TEST(SimDevice, CommandedOutletKeepsItsPowerWhileAnotherStillSwitches) {
    // A default Setup with only the outlet count set, so number and seed keep their default
    // values.
    SimDevice::Setup setup;
    setup.outlets = 8;
    SimDevice commanded(setup);
    // Outlet numbers here start at 1: outlet 2 is outlets[1] and outlet 5 is outlets[4], as the
    // checks below read them.
    commanded.setOutletPower(2, false);
    commanded.setOutletPower(5, true);
    commanded.setOutletPower(9, true); // no such outlet: ignored
    // The forced off state shows in the ping record at once, before any tick.
    EXPECT_EQ(commanded.status().ping.outlets[1].words[PingRecord::Power], 0);
    bool otherSwitched = false;
    for (int i = 0; i < 500; ++i) {
        const auto before = commanded.status().outlets[0].power;
        commanded.tick();
        ASSERT_EQ(commanded.status().outlets[1].power, 0) << "tick " << i;
        ASSERT_EQ(commanded.status().outlets[4].power, 1) << "tick " << i;
        // Outlet 1 gets no command and must still change power at least once in 500 ticks, so
        // commands pin only the outlets they name.
        otherSwitched = otherSwitched || commanded.status().outlets[0].power != before;
    }
    EXPECT_TRUE(otherSwitched);
}

} // namespace
