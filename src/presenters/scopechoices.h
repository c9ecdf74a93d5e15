#pragma once

#include "station/maintenanceschedule.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class DeviceDirectory;

// What the maintenance and power schedule editors offer as a scope, and how their tables name one.
namespace scopechoices {

// The registered devices: id and "ID001 name".
QList<std::pair<int, QString>> devices(const DeviceDirectory &directory);
// The groups of the group list ("G001 name", as the tree's group list holds them): code and text,
// the unregistered group left out.
QList<std::pair<QString, QString>> groups(const QStringList &groupList);
// "ID001 Outlet2 テスト機", "グループ G001 本社": the scope with the device's or group's name.
QString caption(const DeviceDirectory &directory, const QStringList &groupList, MaintenanceScope scope, int row,
                int outlet, const QString &group);
// "ID001 Outlet2 テスト機 「サーバ」": one outlet with the device's name and, when it has one, the outlet's.
QString outletCaption(const DeviceDirectory &directory, int row, int outlet);

} // namespace scopechoices
