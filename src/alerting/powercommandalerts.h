#pragma once

#include "alerting/alertset.h"

#include <QList>
#include <QString>

class DeviceTables;
class PowerCommandAudit;

// The alerts of power commands whose outlet did not report the commanded state in time
// (PowerCommandAudit::unconfirmed), one per outlet, alertname "ZotowlPowerUnconfirmed": sent beside
// the outlets' own alerts until the outlet reports the state after all or gets a new command.
// Their labels are the outlet's (station, id, device, group, outlet) with kind "power_command",
// severity "critical" and the action; the summary and description quote the audit line.
QList<OutgoingAlert> powerCommandAlerts(const PowerCommandAudit &audit, const DeviceTables &tables,
                                        const QString &station);
