/*
 * Writes and reads each receiver's told alerts as text, one compact JSON line per receiver holding
 * its target, URL and alert list. fromBytes rebuilds each alert and takes a receiver only when
 * every alert in it checks out, counting each rejected line in unreadable.
 */
#include "alerting/toldalertsfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace toldalertsfile {

QByteArray toBytes(const QList<Receiver> &receivers) {
    QByteArray bytes;
    for (const Receiver &receiver : receivers) {
        QJsonArray alerts;
        // generatorUrl is not written, so an alert read back has it empty.
        for (const OutgoingAlert &alert : receiver.alerts)
            alerts.append(QJsonObject{{QLatin1String("row"), alert.row},
                                      {QLatin1String("outlet"), alert.outlet},
                                      {QLatin1String("labels"), AlertSet::jsonOf(alert.labels)},
                                      {QLatin1String("annotations"), AlertSet::jsonOf(alert.annotations)},
                                      {QLatin1String("startsAt"), AlertSet::rfc3339(alert.startsAt)},
                                      {QLatin1String("fingerprint"), alert.fingerprint}});
        const QJsonObject line{{QLatin1String("target"), receiver.target},
                               {QLatin1String("url"), receiver.url},
                               {QLatin1String("alerts"), alerts}};
        bytes += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    }
    return bytes;
}

QList<Receiver> fromBytes(const QByteArray &bytes, int *unreadable) {
    QList<Receiver> receivers;
    for (const QByteArray &line : bytes.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        // A line that is not JSON yields an empty object, whose empty target makes it unreadable.
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        Receiver receiver{
            object.value(QLatin1String("target")).toString(), object.value(QLatin1String("url")).toString(), {}};
        // Target, URL and an alerts array are all needed; an empty array still passes.
        bool readable =
            !receiver.target.isEmpty() && !receiver.url.isEmpty() && object.value(QLatin1String("alerts")).isArray();
        for (const QJsonValue &value : object.value(QLatin1String("alerts")).toArray()) {
            const QJsonObject item = value.toObject();
            OutgoingAlert alert;
            alert.row = item.value(QLatin1String("row")).toInt();
            alert.outlet = item.value(QLatin1String("outlet")).toInt();
            alert.labels = AlertSet::textsOf(item.value(QLatin1String("labels")).toObject());
            alert.annotations = AlertSet::textsOf(item.value(QLatin1String("annotations")).toObject());
            alert.startsAt = QDateTime::fromString(item.value(QLatin1String("startsAt")).toString(), Qt::ISODate);
            alert.fingerprint = item.value(QLatin1String("fingerprint")).toString();
            // The fingerprint is the labels': one that does not match them was not written here.
            if (alert.labels.isEmpty() || !alert.startsAt.isValid() ||
                alert.fingerprint != AlertSet::fingerprintOf(alert.labels)) {
                // One bad alert rejects the whole receiver line rather than keep only part of what
                // it was told.
                readable = false;
                break;
            }
            receiver.alerts << alert;
        }
        // unreadable is incremented once per rejected line, so the caller must pass a counter it
        // has set.
        if (readable)
            receivers << receiver;
        else
            ++*unreadable;
    }
    return receivers;
}

} // namespace toldalertsfile
