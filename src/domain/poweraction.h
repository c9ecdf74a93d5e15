#pragma once

#include <QString>

// What a power command does to an outlet.
enum class PowerAction { On, Off, Reboot };

// "ON", "OFF", "REBOOT": how the windows, the audit lines and the schedule files name an action.
QString powerActionText(PowerAction action);
// "on", "off", "reboot": the label value of /metrics and of outgoing alerts.
QString powerActionLabel(PowerAction action);
