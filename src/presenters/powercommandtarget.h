#pragma once

#include "control/telnetconversation.h"

class Station;

// Where a power command for registered device row `row` goes: the host, telnet port and password
// the station's device table holds for it, each missing one taken from fallback.
TelnetTarget powerCommandTarget(Station &station, int row, const TelnetTarget &fallback);
