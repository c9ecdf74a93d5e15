#pragma once

#include "alerting/alertset.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

// What goes to an alert manager's POST /api/v2/alerts: every active alert with an end three
// minutes ahead, sent again every minute so it stays firing while it lasts, and at once when the
// set changes; an alert that left the set is sent once more with its end now (resolved).
class AlertmanagerSender {
public:
    static constexpr qint64 ResendSeconds = 60;
    static constexpr qint64 EndsAheadSeconds = 180;

    // The JSON array to post now, or nothing (empty) when nothing is due. `now` stamps the ends,
    // `secondsSinceBoot` (the monotonic clock) times the re-sends.
    QByteArray update(const QList<OutgoingAlert> &alerts, const QDateTime &now, qint64 secondsSinceBoot);
    // One array that says what a body still waiting and a later one said: the later one's alerts,
    // then the waiting one's alerts the later one no longer names (those it had resolved).
    static QByteArray merged(const QByteArray &waiting, const QByteArray &later);

private:
    QMap<QString, OutgoingAlert> m_sent; // by fingerprint
    qint64 m_sentAt = -1;
};

// What goes to a webhook: the whole station as one notification group, in the alert manager's
// webhook format, whenever the set changes: the firing alerts and those that just left (resolved).
class WebhookSender {
public:
    static const QString ZeroTime; // "0001-01-01T00:00:00Z": the end of a firing alert

    // The JSON object to post now, or nothing (empty) when the set has not changed.
    QByteArray update(const QList<OutgoingAlert> &alerts, const QDateTime &now, const QString &station);
    // One notification that says what a body still waiting and a later one said: the later one's
    // alerts, then the waiting one's alerts (by fingerprint) the later one no longer names.
    static QByteArray merged(const QByteArray &waiting, const QByteArray &later);
    // The status page the notifications' externalURL names; empty while the page is off.
    void setExternalUrl(const QString &url) { m_externalUrl = url; }

private:
    QMap<QString, OutgoingAlert> m_sent; // by fingerprint
    QString m_externalUrl;
};
