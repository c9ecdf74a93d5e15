/*
 * Resolves the telnet target for a device row by reading the station's device tables.
 */
#include "presenters/powercommandtarget.h"

#include "station/station.h"

TelnetTarget powerCommandTarget(Station &station, int row, const TelnetTarget &fallback) {
    return telnetCommandTarget(station.tables(), row, fallback);
}
