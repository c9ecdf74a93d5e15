#pragma once

#include "station/maintenanceschedule.h"

#include <QList>
#include <QString>

#include <utility>

class Station;

// What the maintenance and power schedule editors offer as a scope, and how their tables name one.
namespace scopechoices {

// The registered devices: row and "ID001 name".
QList<std::pair<int, QString>> devices(Station &station);
// The groups: code and "G001 name", as the group list has them (the unregistered group left out).
QList<std::pair<QString, QString>> groups(Station &station);
// "ID001 Outlet2 テスト機", "グループ G001 本社": the scope with the device's or group's name.
QString caption(Station &station, MaintenanceScope scope, int row, int outlet, const QString &group);
// "ID001 Outlet2 テスト機 「サーバ」": one outlet with the device's name and, when it has one, the outlet's.
QString outletCaption(Station &station, int row, int outlet);

} // namespace scopechoices
