#include "alerting/alertsenders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonObject toObject(const QMap<QString, QString> &map) {
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

QMap<QString, OutgoingAlert> byFingerprint(const QList<OutgoingAlert> &alerts) {
    QMap<QString, OutgoingAlert> map;
    for (const OutgoingAlert &alert : alerts)
        map.insert(alert.fingerprint, alert);
    return map;
}

// The pairs every map holds with the same value.
QMap<QString, QString> common(const QList<QMap<QString, QString>> &maps) {
    if (maps.isEmpty())
        return {};
    QMap<QString, QString> shared = maps.first();
    for (const QMap<QString, QString> &map : maps) {
        for (auto it = shared.begin(); it != shared.end();) {
            if (map.value(it.key()) != it.value() || !map.contains(it.key()))
                it = shared.erase(it);
            else
                ++it;
        }
    }
    return shared;
}

} // namespace

QByteArray AlertmanagerSender::update(const QList<OutgoingAlert> &alerts, const QDateTime &now,
                                      qint64 secondsSinceBoot) {
    const QMap<QString, OutgoingAlert> current = byFingerprint(alerts);
    const bool changed = current != m_sent;
    const bool resendDue = !current.isEmpty() && (m_sentAt < 0 || secondsSinceBoot - m_sentAt >= ResendSeconds);
    if (!changed && !resendDue)
        return {};
    QJsonArray array;
    const auto add = [&](const OutgoingAlert &alert, const QDateTime &endsAt) {
        array.append(QJsonObject{{QLatin1String("labels"), toObject(alert.labels)},
                                 {QLatin1String("annotations"), toObject(alert.annotations)},
                                 {QLatin1String("startsAt"), AlertSet::rfc3339(alert.startsAt)},
                                 {QLatin1String("endsAt"), AlertSet::rfc3339(endsAt)}});
    };
    for (const OutgoingAlert &alert : alerts)
        add(alert, now.addSecs(EndsAheadSeconds));
    for (const OutgoingAlert &gone : std::as_const(m_sent)) {
        if (!current.contains(gone.fingerprint))
            add(gone, now);
    }
    m_sent = current;
    m_sentAt = secondsSinceBoot;
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

const QString WebhookSender::ZeroTime = QStringLiteral("0001-01-01T00:00:00Z");

QByteArray WebhookSender::update(const QList<OutgoingAlert> &alerts, const QDateTime &now, const QString &station) {
    const QMap<QString, OutgoingAlert> current = byFingerprint(alerts);
    if (current == m_sent)
        return {};
    QJsonArray list;
    QList<QMap<QString, QString>> labels;
    QList<QMap<QString, QString>> annotations;
    const auto add = [&](const OutgoingAlert &alert, bool firing) {
        list.append(QJsonObject{
            {QLatin1String("status"), firing ? QStringLiteral("firing") : QStringLiteral("resolved")},
            {QLatin1String("labels"), toObject(alert.labels)},
            {QLatin1String("annotations"), toObject(alert.annotations)},
            {QLatin1String("startsAt"), AlertSet::rfc3339(alert.startsAt)},
            {QLatin1String("endsAt"), firing ? ZeroTime : AlertSet::rfc3339(now)},
            {QLatin1String("generatorURL"), QString()},
            {QLatin1String("fingerprint"), alert.fingerprint}});
        labels << alert.labels;
        annotations << alert.annotations;
    };
    for (const OutgoingAlert &alert : alerts)
        add(alert, true);
    for (const OutgoingAlert &gone : std::as_const(m_sent)) {
        if (!current.contains(gone.fingerprint))
            add(gone, false);
    }
    m_sent = current;
    const QMap<QString, QString> group{{QStringLiteral("station"), station}};
    const QJsonObject payload{
        {QLatin1String("version"), QStringLiteral("4")},
        {QLatin1String("groupKey"), QStringLiteral("{}:{station=\"%1\"}").arg(station)},
        {QLatin1String("truncatedAlerts"), 0},
        {QLatin1String("status"), alerts.isEmpty() ? QStringLiteral("resolved") : QStringLiteral("firing")},
        {QLatin1String("receiver"), QStringLiteral("zotowl")},
        {QLatin1String("groupLabels"), toObject(group)},
        {QLatin1String("commonLabels"), toObject(common(labels))},
        {QLatin1String("commonAnnotations"), toObject(common(annotations))},
        {QLatin1String("externalURL"), QString()},
        {QLatin1String("alerts"), list}};
    return QJsonDocument(payload).toJson(QJsonDocument::Compact);
}
