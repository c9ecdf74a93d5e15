/*
 * Builds and advances the status of one simulated controller. The constructor fixes the shape of
 * the status (outlet count, watched addresses, sensor limits) and then runs one round of the
 * per-outlet and temperature updates without counting a tick, so the first datagram already
 * carries readings. Each tick() repeats that round after letting uncommanded outlets flip, and
 * datagram() turns the current status into bytes through DatagramBuilder. Every random choice
 * draws from one generator seeded from the seed and the device number, so the order of the
 * chance() and bounded() calls fixes the whole sequence of states.
 */
#include "sim/simdevice.h"

#include "sim/datagrambuilder.h"

#include <algorithm>
#include <array>

namespace {

// Hundredths of a degree, so 25.00 degrees; at 40.00 the pull in tickTemperature is (2500 - 4000)
// / 15 = -100, one degree down per tick before noise.
constexpr int CoolTemperature = 2500; // the drift pulls back towards this

// The first value of a generator seeded with both words becomes the seed of the device's own
// generator.
quint32 seedFor(const SimDevice::Setup &setup) {
    // Two words so that devices of one run differ and runs with different seeds differ.
    const std::array<quint32, 2> words{setup.seed, setup.number};
    return QRandomGenerator(words.data(), qsizetype(words.size())).generate();
}

} // namespace

SimDevice::SimDevice(const Setup &setup) : m_setup(setup), m_random(seedFor(setup)) {
    const bool legacy = m_setup.form == Form::Legacy;
    // The legacy form is fixed at 4 outlets and 4 address slots; otherwise out-of-range values are
    // clamped, so 12 outlets become 8 and 0 addresses become 1.
    const int outlets = legacy ? 4 : std::clamp(m_setup.outlets, 1, 8);
    // The older form keeps only three address entries per outlet.
    const int addresses = legacy ? 4 : std::clamp(m_setup.addresses, 1, 4);
    // Outlets watch 1, 2, ... up to maxWatched addresses in turn: with 4 addresses outlet 4 (index
    // 4) wraps back to 1, with the legacy limit of 3 it is outlet index 3.
    const int maxWatched = legacy ? 3 : addresses;

    m_status.mac = DatagramBuilder::simulatedMac(m_setup.number);
    m_status.pingForm = legacy ? DeviceStatus::PingForm::Full : m_setup.pingForm;
    m_status.ping.addressesPerOutlet = quint16(addresses);
    m_status.ping.entryWidth = legacy ? 1 : m_setup.entryWidth;
    m_status.outlets.resize(outlets);
    m_status.ping.outlets.resize(outlets);
    m_status.shortPing.resize(outlets);
    m_addressDown.resize(outlets);
    m_commanded.assign(outlets, false);
    for (int o = 0; o < outlets; ++o) {
        // Roughly nine in ten outlets start switched on.
        m_status.outlets[o].power = chance(90) ? 1 : 0;
        PingRecord &record = m_status.ping.outlets[o];
        // Uses the setup's ping form, so a Short setup watches a single address on every outlet.
        const int watched = m_setup.pingForm == DeviceStatus::PingForm::Short ? 1 : 1 + o % maxWatched;
        record.words[PingRecord::NoRespLimit] = NoResponseLimit;
        record.words[PingRecord::TargetCount] = quint16(watched);
        // Actions cycle 0, 1, 2 over the outlets; an outlet with action 0 never counts executions
        // in tickPing.
        record.words[PingRecord::Action] = quint16(o % 3);
        // noResponse has a slot for every address, but only the first watched ones are updated, so
        // the rest stay 0.
        record.noResponse.assign(addresses, 0);
        m_addressDown[o].assign(watched, false);
    }

    TemperatureStatus temperature;
    temperature.actions.assign(outlets, 0);
    if (m_setup.sensor) {
        temperature.enabled = 1;
        temperature.actions[0] = 3; // outlet 1 switches off at the upper limit
        temperature.lowerAlarm = LowerAlarm;
        temperature.lowerCaution = LowerCaution;
        temperature.lowerHys = 100;
        temperature.upperAlarm = UpperAlarm;
        temperature.upperCaution = UpperCaution;
        temperature.upperHys = 100;
        // Starts between 20.00 and 29.99 degrees.
        m_temperature = 2000 + int(m_random.bounded(1000));
    }
    // Set even without a sensor, because tickTemperature dereferences it and writes NoValue in
    // that case.
    m_status.temperature = temperature;

    // Fills load readings, ping verdicts and temperature before the first send; m_ticks stays 0.
    for (int o = 0; o < outlets; ++o) {
        tickOutlet(o);
        tickPing(o);
    }
    tickTemperature();
}

QByteArray SimDevice::datagram() const {
    return m_setup.form == Form::Legacy ? DatagramBuilder::legacyNotification(m_status)
                                        : DatagramBuilder::notification(m_status);
}

void SimDevice::tick() {
    for (std::size_t o = 0; o < m_status.outlets.size(); ++o) {
        // Outlets switched by a power command keep their state; the others flip with a 3% chance
        // per tick.
        if (!m_commanded[o] && chance(3))
            m_status.outlets[o].power ^= 1;
        tickOutlet(o);
        tickPing(o);
    }
    tickTemperature();
    ++m_ticks;
}

void SimDevice::setOutletPower(int outlet, bool on) {
    if (outlet < 1 || std::size_t(outlet) > m_status.outlets.size())
        return;
    const std::size_t o = std::size_t(outlet - 1);
    m_commanded[o] = true;
    m_status.outlets[o].power = on ? 1 : 0;
    tickOutlet(o);
    // The ping record's power word follows at once, while the verdict is only recalculated on the
    // next tick.
    m_status.ping.outlets[o].words[PingRecord::Power] = on ? 1 : 0;
}

void SimDevice::tickOutlet(std::size_t o) {
    OutletWords &outlet = m_status.outlets[o];
    const bool on = outlet.power != 0;
    // Load readings exist only while the outlet is on, in [50, 1500) and [980, 1060); off gives 0
    // for both.
    outlet.word2 = on ? quint16(m_random.bounded(50, 1500)) : 0;
    outlet.word3 = on ? quint16(m_random.bounded(980, 1060)) : 0;
}

void SimDevice::tickPing(std::size_t o) {
    PingRecord &record = m_status.ping.outlets[o];
    const bool on = m_status.outlets[o].power != 0;
    const quint16 previous = record.words[PingRecord::Verdict];
    record.words[PingRecord::Power] = on ? 1 : 0;

    quint16 worst = 0;
    std::vector<bool> &down = m_addressDown[o];
    for (std::size_t a = 0; a < down.size(); ++a) {
        // Watching pauses while the outlet is off.
        down[a] = on && (down[a] ? !chance(35) : chance(5));
        quint16 &count = record.noResponse[a];
        // Consecutive misses, capped at 999 and reset on an answer; worst is the highest count
        // over the watched addresses.
        count = down[a] ? quint16(std::min(count + 1, 999)) : 0;
        worst = std::max(worst, count);
    }
    if (on)
        record.words[PingRecord::SendCount] = quint16(record.words[PingRecord::SendCount] + down.size());

    quint16 verdict = VerdictNormal;
    // Three misses in a row reach the limit: ticks with counts 1, 2, 3 give caution, caution,
    // abnormal; an answer then gives recovering for one tick if on, and normal or caution after
    // that.
    if (worst >= NoResponseLimit)
        verdict = VerdictAbnormal;
    else if (previous == VerdictAbnormal && on)
        verdict = VerdictRecovering;
    else if (worst > 0)
        verdict = VerdictCaution;
    // Counts each entry into abnormal, not each abnormal tick, and only for outlets with an
    // action.
    if (verdict == VerdictAbnormal && previous != VerdictAbnormal && record.words[PingRecord::Action] != 0)
        ++record.words[PingRecord::ExecCount];
    record.words[PingRecord::Verdict] = verdict;

    // The short record mirrors the verdict and execution count of the full one.
    m_status.shortPing[o] = {verdict, record.words[PingRecord::ExecCount]};
}

void SimDevice::tickTemperature() {
    TemperatureStatus &t = *m_status.temperature;
    if (!m_setup.sensor) {
        t.temperature = TemperatureStatus::NoValue;
        return;
    }
    // Noise of -0.50 to +0.50 degrees plus the pull to 25 degrees; at 20.00 the pull adds (2500 -
    // 2000) / 15 = 33.
    int step = int(m_random.bounded(-50, 51)) + (CoolTemperature - m_temperature) / 15;
    // In 2% of ticks a jump of 10.00 to 21.99 degrees up or down, which can carry the value past
    // the alarm limits.
    if (chance(2))
        step += (chance(50) ? 1 : -1) * int(m_random.bounded(1000, 2200));
    // Kept between -20.00 and 60.00 degrees.
    m_temperature = std::clamp(m_temperature + step, -2000, 6000);
    t.temperature = qint16(m_temperature);

    // Upper limits are checked first: 2 upper alarm, 1 upper caution, 4 lower alarm, 3 lower
    // caution, 0 otherwise; the hysteresis fields play no part here.
    if (m_temperature >= t.upperAlarm)
        t.status = 2;
    else if (m_temperature >= t.upperCaution)
        t.status = 1;
    else if (m_temperature <= t.lowerAlarm)
        t.status = 4;
    else if (m_temperature <= t.lowerCaution)
        t.status = 3;
    else
        t.status = 0;
    const bool acting = std::any_of(t.actions.begin(), t.actions.end(), [](quint8 a) { return a != 0; });
    // Action status is 1 only in an alarm state with some outlet action set; a fitted sensor
    // always has outlet 1 set.
    t.actionStatus = (t.status == 2 || t.status == 4) && acting ? 1 : 0;
}

bool SimDevice::chance(int percent) {
    // bounded(100) yields 0 to 99, so chance(3) is true for exactly 3 of the 100 values.
    return int(m_random.bounded(100)) < percent;
}
