/*
 * Builds the outgoing alerts from the notification gate's troubles, dropping those not yet
 * announced, held or in maintenance, with texts from the device table and any acknowledgement in
 * the annotations. The labels are hashed into a fingerprint that stays fixed while the trouble
 * lasts, because acknowledgement details never touch the labels. The static helpers turn times
 * into RFC 3339 text and label or annotation maps into JSON objects and back, for the senders and
 * the told-alerts file.
 */
#include "alerting/alertset.h"

#include "data/devicetables.h"
#include "data/texthelpers.h"
#include "station/acknowledgements.h"
#include "station/maintenanceschedule.h"
#include "station/notificationgate.h"

#include <QCryptographicHash>

namespace {

// Any kind other than Caution and TimeOut falls to the alarm name, so a kind with no case here is
// sent as an alarm.
QString alertName(AnnouncementKind kind) {
    switch (kind) {
    case AnnouncementKind::Caution:
        return QStringLiteral("ZotowlOutletCaution");
    case AnnouncementKind::TimeOut:
        return QStringLiteral("ZotowlOutletTimeout");
    default:
        return QStringLiteral("ZotowlOutletAlarm");
    }
}

QString kindText(AnnouncementKind kind) {
    switch (kind) {
    case AnnouncementKind::Caution:
        return QStringLiteral("caution");
    case AnnouncementKind::TimeOut:
        return QStringLiteral("timeout");
    default:
        return QStringLiteral("alarm");
    }
}

} // namespace

const QString AlertSet::AcknowledgedByAnnotation = QStringLiteral("acknowledged_by");
const QString AlertSet::LegacyAcknowledgedLabel = QStringLiteral("acknowledged");

AlertSet::AlertSet(const NotificationGate &gate, const MaintenanceSchedule &maintenance,
                   const Acknowledgements &acknowledgements, const DeviceTables &tables)
    : m_gate(gate), m_maintenance(maintenance), m_acknowledgements(acknowledgements), m_tables(tables) {}

QList<OutgoingAlert> AlertSet::current(const QString &station) const {
    QList<OutgoingAlert> alerts;
    // Every text of the alert comes from this table by the trouble's row; CsvField picks the
    // outlet's own name out of that row's outlet-names cell.
    const CellTable &devices = m_tables.StringGrid1;
    for (const OutletTrouble &trouble : m_gate.troubles()) {
        const Announcement &latest = trouble.latest;
        // A trouble skipped here is simply absent from the result, so senders treat it as left the
        // set and silences for it stop being wanted.
        if (!trouble.announced || trouble.held || m_maintenance.isInMaintenance(latest.row, latest.outlet))
            continue;
        OutgoingAlert alert;
        alert.row = latest.row;
        alert.outlet = latest.outlet;
        const QString id = QStringLiteral("ID") + ZeroPad(latest.row, 3);
        const QString device = devices.cell(DeviceColumn::DeviceName, latest.row);
        const QString group = devices.cell(DeviceColumn::GroupText, latest.row);
        const QString outletName = CsvField(devices.cell(DeviceColumn::OutletNames, latest.row), latest.outlet);
        alert.labels = {
            {QStringLiteral("alertname"), alertName(latest.kind)},
            {QStringLiteral("station"), station},
            {QStringLiteral("id"), id},
            {QStringLiteral("device"), device},
            {QStringLiteral("group"), group},
            {QStringLiteral("outlet"), QString::number(latest.outlet)},
            {QStringLiteral("kind"), kindText(latest.kind)},
            {QStringLiteral("severity"),
             latest.kind == AnnouncementKind::Caution ? QStringLiteral("warning") : QStringLiteral("critical")},
        };
        // Both annotation texts are rebuilt on each call from the latest announcement, so they may
        // change while the labels, and so the fingerprint, stay put.
        alert.annotations = {
            {QStringLiteral("summary"), QStringList{id, device, outletName, latest.nextText}.join(QLatin1Char(' '))},
            {QStringLiteral("description"),
             QStringLiteral("%1 %2 (%3) %4: %5 → %6 (%7 から)")
                 .arg(id, device, group, outletName, latest.previousText, latest.nextText,
                      latest.when.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")))},
        };
        // An acknowledgement is said in annotations: labels that changed with it would make the
        // receivers see a new alert (a new page, silences that no longer match).
        if (const std::optional<Acknowledgement> acknowledgement = m_acknowledgements.find(latest.row, latest.outlet)) {
            alert.annotations.insert(AcknowledgedByAnnotation, acknowledgement->user);
            alert.annotations.insert(QStringLiteral("acknowledged_comment"), acknowledgement->comment);
            // An acknowledgement with no valid expiry is written as the word recovery, which
            // AlertSilences reads to give its silence a rolling end instead of a fixed one.
            alert.annotations.insert(QStringLiteral("acknowledged_until"), acknowledgement->expires.isValid()
                                                                               ? rfc3339(acknowledgement->expires)
                                                                               : QStringLiteral("recovery"));
        }
        alert.startsAt = latest.when;
        alert.fingerprint = fingerprintOf(alert.labels);
        alerts.append(alert);
    }
    return alerts;
}

QString AlertSet::fingerprintOf(const QMap<QString, QString> &labels) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // QMap walks its keys in sorted order, so equal label sets hash alike however they were built;
    // only the first 8 of SHA-256's 32 bytes are kept, giving 16 hex digits.
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
        // Separators that cannot occur in a label keep "a=bc" apart from "ab=c".
        hash.addData(it.key().toUtf8());
        hash.addData(QByteArrayView("\x1f", 1));
        hash.addData(it.value().toUtf8());
        hash.addData(QByteArrayView("\x1e", 1));
    }
    return QString::fromLatin1(hash.result().left(8).toHex());
}

QString AlertSet::rfc3339(const QDateTime &when) {
    // Converting to a fixed UTC offset equal to the time's own keeps the same instant and makes
    // the ISO text carry that offset.
    return when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODate);
}

QJsonObject AlertSet::jsonOf(const QMap<QString, QString> &texts) {
    QJsonObject object;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// A JSON value that is not a string reads back as an empty string, so labels read this way would
// no longer match their written fingerprint.
QMap<QString, QString> AlertSet::textsOf(const QJsonObject &object) {
    QMap<QString, QString> texts;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        texts.insert(it.key(), it.value().toString());
    return texts;
}
