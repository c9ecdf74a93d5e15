/*
 * Builds the JSON bodies posted to alert managers and webhooks, and merges a later body into one
 * still waiting in the queue. Both senders first carry over the startsAt each alert was told with,
 * key the alerts by fingerprint and compare them with the told record. Alerts in the record but
 * missing now are sent once more as resolved, and then the record becomes the current set. The
 * alert manager sender also re-sends an unchanged set that is not empty once ResendSeconds have
 * passed. The webhook sender posts only on change and wraps its list in one notification group for
 * the station.
 */
#include "alerting/alertsenders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <functional>

namespace {

// A later alert with a fingerprint already seen replaces the earlier one, so duplicates collapse
// to the last.
QMap<QString, OutgoingAlert> byFingerprint(const QList<OutgoingAlert> &alerts) {
    QMap<QString, OutgoingAlert> map;
    for (const OutgoingAlert &alert : alerts)
        map.insert(alert.fingerprint, alert);
    return map;
}

// The pairs every map holds with the same value.
QMap<QString, QString> common(const QList<QMap<QString, QString>> &maps) {
    // No maps gives an empty result.
    if (maps.isEmpty())
        return {};
    QMap<QString, QString> shared = maps.first();
    for (const QMap<QString, QString> &map : maps) {
        for (auto it = shared.begin(); it != shared.end();) {
            // The contains check is needed because value() gives an empty string for a missing
            // key, which would match a pair whose value is empty. Example: {a:1,b:2} and {a:1,b:3}
            // keep {a:1}.
            if (map.value(it.key()) != it.value() || !map.contains(it.key()))
                it = shared.erase(it);
            else
                ++it;
        }
    }
    return shared;
}

// The webhook's notification group of the station around its list of alerts.
QJsonObject webhookPayload(const QJsonArray &alerts, const QString &station, const QString &externalUrl) {
    QList<QMap<QString, QString>> labels;
    QList<QMap<QString, QString>> annotations;
    // The group is firing if any alert fires, and resolved when none does, an empty list included.
    bool firing = false;
    for (const QJsonValue &value : alerts) {
        const QJsonObject alert = value.toObject();
        labels << AlertSet::textsOf(alert.value(QLatin1String("labels")).toObject());
        annotations << AlertSet::textsOf(alert.value(QLatin1String("annotations")).toObject());
        firing = firing || alert.value(QLatin1String("status")).toString() == QLatin1String("firing");
    }
    const QMap<QString, QString> group{{QStringLiteral("station"), station}};
    // The group key holds only the station label, so every post from one station falls into the
    // same group.
    return QJsonObject{{QLatin1String("version"), QStringLiteral("4")},
                       {QLatin1String("groupKey"), QStringLiteral("{}:{station=\"%1\"}").arg(station)},
                       {QLatin1String("truncatedAlerts"), 0},
                       {QLatin1String("status"), firing ? QStringLiteral("firing") : QStringLiteral("resolved")},
                       {QLatin1String("receiver"), QStringLiteral("zotowl")},
                       {QLatin1String("groupLabels"), AlertSet::jsonOf(group)},
                       {QLatin1String("commonLabels"), AlertSet::jsonOf(common(labels))},
                       {QLatin1String("commonAnnotations"), AlertSet::jsonOf(common(annotations))},
                       {QLatin1String("externalURL"), externalUrl},
                       {QLatin1String("alerts"), alerts}};
}

// The later list, then the entries of the waiting one whose key the later list does not hold.
QJsonArray mergedAlerts(const QJsonArray &waiting, const QJsonArray &later,
                        const std::function<QByteArray(const QJsonObject &)> &keyOf) {
    // Later entries win and keys compare as bytes, so a waiting entry survives only when no later
    // entry has its key. Example: waiting [A old, B] and later [A new, C] give [A new, C, B].
    QJsonArray result = later;
    QSet<QByteArray> named;
    for (const QJsonValue &value : later)
        named.insert(keyOf(value.toObject()));
    for (const QJsonValue &value : waiting) {
        if (!named.contains(keyOf(value.toObject())))
            result.append(value);
    }
    return result;
}

} // namespace

void ToldAlerts::restore(const QList<OutgoingAlert> &alerts) {
    // Replaces the record wholesale, and the next update compares against it: a restored alert
    // that is not active then goes out as resolved.
    m_told = byFingerprint(alerts);
}

// Alerts with a told fingerprint keep their first startsAt, so re-sends and restarts do not move
// an alert's start.
QList<OutgoingAlert> ToldAlerts::withToldStarts(QList<OutgoingAlert> alerts) const {
    for (OutgoingAlert &alert : alerts) {
        const auto told = m_told.constFind(alert.fingerprint);
        if (told != m_told.cend())
            alert.startsAt = told->startsAt;
    }
    return alerts;
}

QByteArray AlertmanagerSender::update(const QList<OutgoingAlert> &active, const QDateTime &now,
                                      qint64 secondsSinceBoot) {
    const QList<OutgoingAlert> alerts = withToldStarts(active);
    const QMap<QString, OutgoingAlert> current = byFingerprint(alerts);
    const bool changed = current != m_told;
    // A re-send falls due only while something fires: at the first send, when m_sentAt is
    // negative, or once ResendSeconds have passed since the last send on the boot clock. A changed
    // empty set still posts, to resolve what was told.
    const bool resendDue = !current.isEmpty() && (m_sentAt < 0 || secondsSinceBoot - m_sentAt >= ResendSeconds);
    if (!changed && !resendDue)
        return {};
    QJsonArray array;
    const auto add = [&](const OutgoingAlert &alert, const QDateTime &endsAt) {
        QJsonObject object{{QLatin1String("labels"), AlertSet::jsonOf(alert.labels)},
                           {QLatin1String("annotations"), AlertSet::jsonOf(alert.annotations)},
                           {QLatin1String("startsAt"), AlertSet::rfc3339(alert.startsAt)},
                           {QLatin1String("endsAt"), AlertSet::rfc3339(endsAt)}};
        // The alert manager checks a given generatorURL is a URL: an empty one is left out.
        if (!alert.generatorUrl.isEmpty())
            object.insert(QLatin1String("generatorURL"), alert.generatorUrl);
        array.append(object);
    };
    // Firing alerts get an endsAt EndsAheadSeconds ahead, so the alert manager lets them lapse
    // unless they are sent again; gone ones get endsAt now.
    for (const OutgoingAlert &alert : alerts)
        add(alert, now.addSecs(EndsAheadSeconds));
    for (const OutgoingAlert &gone : std::as_const(m_told)) {
        if (!current.contains(gone.fingerprint))
            add(gone, now);
    }
    // The record and send time change only when a body is returned.
    m_told = current;
    m_sentAt = secondsSinceBoot;
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Firing webhook alerts carry this fixed time as their endsAt.
const QString WebhookSender::ZeroTime = QStringLiteral("0001-01-01T00:00:00Z");

QByteArray WebhookSender::update(const QList<OutgoingAlert> &active, const QDateTime &now, const QString &station) {
    const QList<OutgoingAlert> alerts = withToldStarts(active);
    const QMap<QString, OutgoingAlert> current = byFingerprint(alerts);
    // There is no re-send by time here: an unchanged set gives an empty body.
    if (current == m_told)
        return {};
    QJsonArray list;
    const auto add = [&](const OutgoingAlert &alert, bool firing) {
        list.append(
            QJsonObject{{QLatin1String("status"), firing ? QStringLiteral("firing") : QStringLiteral("resolved")},
                        {QLatin1String("labels"), AlertSet::jsonOf(alert.labels)},
                        {QLatin1String("annotations"), AlertSet::jsonOf(alert.annotations)},
                        {QLatin1String("startsAt"), AlertSet::rfc3339(alert.startsAt)},
                        {QLatin1String("endsAt"), firing ? ZeroTime : AlertSet::rfc3339(now)},
                        {QLatin1String("generatorURL"), alert.generatorUrl},
                        {QLatin1String("fingerprint"), alert.fingerprint}});
    };
    for (const OutgoingAlert &alert : alerts)
        add(alert, true);
    for (const OutgoingAlert &gone : std::as_const(m_told)) {
        if (!current.contains(gone.fingerprint))
            add(gone, false);
    }
    m_told = current;
    return QJsonDocument(webhookPayload(list, station, m_externalUrl)).toJson(QJsonDocument::Compact);
}

// Both bodies are arrays of alerts. The result keeps the later list and adds each waiting alert
// whose labels it lacks, so a resolve queued earlier survives a later body that no longer names
// that alert.
QByteArray AlertmanagerSender::merged(const QByteArray &waiting, const QByteArray &later) {
    // The alert manager tells alerts apart by their labels.
    const auto labelsOf = [](const QJsonObject &alert) {
        return QJsonDocument(alert.value(QLatin1String("labels")).toObject()).toJson(QJsonDocument::Compact);
    };
    return QJsonDocument(
               mergedAlerts(QJsonDocument::fromJson(waiting).array(), QJsonDocument::fromJson(later).array(), labelsOf))
        .toJson(QJsonDocument::Compact);
}

QByteArray WebhookSender::merged(const QByteArray &waiting, const QByteArray &later) {
    // A body that does not parse reads as an empty object, and so as an empty list.
    const QJsonObject newer = QJsonDocument::fromJson(later).object();
    const auto fingerprintOf = [](const QJsonObject &alert) {
        return alert.value(QLatin1String("fingerprint")).toString().toUtf8();
    };
    const QJsonArray alerts =
        mergedAlerts(QJsonDocument::fromJson(waiting).object().value(QLatin1String("alerts")).toArray(),
                     newer.value(QLatin1String("alerts")).toArray(), fingerprintOf);
    // Station and external URL come from the later body, and webhookPayload recomputes the status
    // and common labels from the merged list.
    const QString station =
        newer.value(QLatin1String("groupLabels")).toObject().value(QLatin1String("station")).toString();
    return QJsonDocument(webhookPayload(alerts, station, newer.value(QLatin1String("externalURL")).toString()))
        .toJson(QJsonDocument::Compact);
}
