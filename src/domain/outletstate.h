#pragma once

#include <QString>

#include <optional>

// What an outlet is watched for: its power, a PING target, or a temperature.
enum class OutletKind : int { Power = 0, Ping = 1, Temperature = 2 };

// The state an outlet shows: one of the ten icon pictures. The value is the picture's number.
enum class OutletState : int {
    PingNormal = 0,
    PingCaution = 1,
    PingAbnormal = 2,
    TemperatureNormal = 3,
    TemperatureCaution = 4,
    TemperatureAlarm = 5,
    PowerOff = 6,
    PowerOn = 7,
    TimeOut = 8,
    Unknown = 9,
};

// Which of the top bar's counters a state counts under.
enum class CounterKind { Ok, Caution, Ng, Unknown, On, Off };

namespace outletstate {

constexpr int Count = 10;

// The state of an icon picture number; nothing for a number outside 0..9.
std::optional<OutletState> fromPicture(int picture);
constexpr int picture(OutletState state) {
    return int(state);
}
// The kind a state belongs to; nothing for the time-out and the unknown state.
std::optional<OutletKind> kindOf(OutletState state);
CounterKind counterOf(OutletState state);
// The state's words, as the status line and the status page say them: "PING 正常", "電源 ON", ...
QString text(OutletState state);

} // namespace outletstate
