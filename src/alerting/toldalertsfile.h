#pragma once

#include "alerting/alertset.h"

#include <QList>
#include <QString>

// What each receiver was last told, kept beside the delivery queue (BASE.als) so a restart
// resolves there what ended meanwhile and keeps the startsAt of what goes on. One JSON line per
// receiver: {"target":..,"url":..,"alerts":[{row, outlet, labels, annotations, startsAt,
// fingerprint}]}; replaced whole and owner-only, as the queue file is.
namespace toldalertsfile {

struct Receiver {
    QString target; // AlertDelivery::AlertmanagerTarget or WebhookTarget
    QString url;
    QList<OutgoingAlert> alerts;

    bool operator==(const Receiver &other) const = default;
};

QByteArray toBytes(const QList<Receiver> &receivers);
// The receivers the bytes name; lines that cannot be read are counted in *unreadable.
QList<Receiver> fromBytes(const QByteArray &bytes, int *unreadable);

} // namespace toldalertsfile
