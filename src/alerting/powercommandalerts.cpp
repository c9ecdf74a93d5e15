/*
 * Turns each unconfirmed power command in the audit into an outgoing alert for its outlet, with
 * texts from the device table's row and the station label given.
 */
#include "alerting/powercommandalerts.h"

#include "data/devicetables.h"
#include "data/texthelpers.h"
#include "station/powercommandaudit.h"

QList<OutgoingAlert> powerCommandAlerts(const PowerCommandAudit &audit, const DeviceTables &tables,
                                        const QString &station) {
    QList<OutgoingAlert> alerts;
    const CellTable &devices = tables.StringGrid1;
    for (const PowerCommandAudit::Unconfirmed &command : audit.unconfirmed()) {
        OutgoingAlert alert;
        alert.row = command.row;
        alert.outlet = command.outlet;
        const QString id = QStringLiteral("ID") + ZeroPad(command.row, 3);
        const QString device = devices.cell(DeviceColumn::DeviceName, command.row);
        // The action label is part of the fingerprint, so a command of another action on the same
        // outlet is a different alert to the receivers; the own alertname keeps it apart from the
        // outlet's trouble alert.
        alert.labels = {
            {QStringLiteral("alertname"), QStringLiteral("ZotowlPowerUnconfirmed")},
            {QStringLiteral("station"), station},
            {QStringLiteral("id"), id},
            {QStringLiteral("device"), device},
            {QStringLiteral("group"), devices.cell(DeviceColumn::GroupText, command.row)},
            {QStringLiteral("outlet"), QString::number(command.outlet)},
            {QStringLiteral("kind"), QStringLiteral("power_command")},
            {QStringLiteral("action"), PowerCommandAudit::actionLabel(command.action)},
            {QStringLiteral("severity"), QStringLiteral("critical")},
        };
        const QString outletName = CsvField(devices.cell(DeviceColumn::OutletNames, command.row), command.outlet);
        alert.annotations = {
            {QStringLiteral("summary"),
             QStringList{id, device, outletName, PowerCommandAudit::actionText(command.action),
                         PowerCommandAudit::resultText(PowerResult::Unconfirmed)}
                 .join(QLatin1Char(' '))},
            {QStringLiteral("description"), command.line},
        };
        // startsAt is the audit's since time, not the time of this call, so the alert keeps the
        // same start on every update.
        alert.startsAt = command.since;
        alert.fingerprint = AlertSet::fingerprintOf(alert.labels);
        alerts.append(alert);
    }
    return alerts;
}
