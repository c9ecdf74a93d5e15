#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

class Acknowledgements;
class DeviceTables;
class MaintenanceSchedule;
class NotificationGate;

// One outlet's trouble as it is handed to alert receivers.
struct OutgoingAlert {
    int row = 0;
    int outlet = 0;
    // Fixed for the alert's whole life; an acknowledgement goes into the annotations.
    QMap<QString, QString> labels;      // alertname, station, id, device, group, outlet, kind, severity
    QMap<QString, QString> annotations; // summary, description[, acknowledged_by, _comment, _until]
    QDateTime startsAt;                 // the change into the trouble
    QString fingerprint;                // fingerprintOf(labels)
    QString generatorUrl;               // the outlet on the status page; empty while the page is off

    bool operator==(const OutgoingAlert &other) const = default;
};

// The active alerts: the outlets the notification gate lists as in trouble whose trouble was
// announced (past the hold time), is not held, and is outside every maintenance window.
class AlertSet {
public:
    static const QString AcknowledgedByAnnotation; // "acknowledged_by": present while acknowledged
    // The label earlier versions added while acknowledged ("acknowledged"="true").
    static const QString LegacyAcknowledgedLabel;

    AlertSet(const NotificationGate &gate, const MaintenanceSchedule &maintenance,
             const Acknowledgements &acknowledgements, const DeviceTables &tables);

    // The alerts now, in row and outlet order; `station` is the station label's value.
    QList<OutgoingAlert> current(const QString &station) const;

    // 16 hex digits of a stable hash over the labels in name order.
    static QString fingerprintOf(const QMap<QString, QString> &labels);
    // RFC 3339 with the time's UTC offset: "2024-01-01T12:00:00+09:00".
    static QString rfc3339(const QDateTime &when);
    // Labels or annotations as the JSON object receivers take, and back.
    static QJsonObject jsonOf(const QMap<QString, QString> &texts);
    static QMap<QString, QString> textsOf(const QJsonObject &object);

private:
    const NotificationGate &m_gate;
    const MaintenanceSchedule &m_maintenance;
    const Acknowledgements &m_acknowledgements;
    const DeviceTables &m_tables;
};
