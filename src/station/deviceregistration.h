#pragma once

#include <QString>

struct DeviceConfig;
class Station;

// "登録" of the registration dialog in the core: checks, stores the row, rebuilds tree and icons,
// writes the registry files and recounts the registered devices.
namespace DeviceRegistration {

struct Outcome {
    int row = 0;   // the row written; 0 when refused
    QString error; // why it was refused (nothing was changed then)
};

// Why a save of config into editRow (0: a new registration of config.macAddress into
// config.groupText) would be refused, or empty. Refused: input the files cannot hold, a group
// that is not one of the registrable groups, a candidate no longer in the receive table, a full
// table, an edited row that is no longer registered, an outlet count outside 1..8.
QString refusal(Station &station, int editRow, const DeviceConfig &config);

// ButtonPushMode, the store, the full rebuild with the registry files (Station::rebuildAndSave)
// and the recount; nothing at all when refused.
Outcome BitBtn1Click(Station &station, int editRow, const DeviceConfig &config);

} // namespace DeviceRegistration
