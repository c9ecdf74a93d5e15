/*
 * Keeps one table row per state, indexed by picture number, and answers each state's kind, counter
 * and words from it. Because each state's value is its picture number, rowOf indexes the table
 * with the state itself, which holds only while the rows stay in the enum's order.
 */
#include "domain/outletstate.h"

#include <array>

namespace outletstate {

namespace {

struct StateRow {
    OutletState state;
    std::optional<OutletKind> kind;
    CounterKind counter;
    const char16_t *text;
};

// Every state with its kind, its counter and its words, indexed by picture number.
constexpr std::array<StateRow, Count> Table{{
    {OutletState::PingNormal, OutletKind::Ping, CounterKind::Ok, u"PING 正常"},
    {OutletState::PingCaution, OutletKind::Ping, CounterKind::Caution, u"PING 注意"},
    {OutletState::PingAbnormal, OutletKind::Ping, CounterKind::Ng, u"PING 異常"},
    {OutletState::TemperatureNormal, OutletKind::Temperature, CounterKind::Ok, u"温度 正常"},
    {OutletState::TemperatureCaution, OutletKind::Temperature, CounterKind::Caution, u"温度 注意"},
    {OutletState::TemperatureAlarm, OutletKind::Temperature, CounterKind::Ng, u"温度 警報"},
    {OutletState::PowerOff, OutletKind::Power, CounterKind::Off, u"電源 OFF"},
    {OutletState::PowerOn, OutletKind::Power, CounterKind::On, u"電源 ON"},
    {OutletState::TimeOut, std::nullopt, CounterKind::Unknown, u"TimeOut"},
    {OutletState::Unknown, std::nullopt, CounterKind::Unknown, u"不明"},
}};

const StateRow &rowOf(OutletState state) {
    return Table[size_t(state)];
}

} // namespace

// Bounds-checked, unlike rowOf: e.g. picture 10 or -1 gives nothing, picture 5 gives
// TemperatureAlarm.
std::optional<OutletState> fromPicture(int picture) {
    if (picture < 0 || picture >= Count)
        return std::nullopt;
    return Table[size_t(picture)].state;
}

std::optional<OutletKind> kindOf(OutletState state) {
    return rowOf(state).kind;
}

CounterKind counterOf(OutletState state) {
    return rowOf(state).counter;
}

QString text(OutletState state) {
    // The table's words are UTF-16 literals, so they convert directly into a QString.
    return QString::fromUtf16(rowOf(state).text);
}

} // namespace outletstate
