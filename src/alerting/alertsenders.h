#pragma once

#include "alerting/alertset.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

// The alerts a receiver was last told of, by fingerprint. An alert it was told of keeps the
// startsAt it was told while it stays active, so a restart or a later change into the same
// trouble does not make it a new incident there.
class ToldAlerts {
public:
    const QMap<QString, OutgoingAlert> &told() const { return m_told; }
    // What was told before a restart.
    void restore(const QList<OutgoingAlert> &alerts);
    // Told as if sent: it resolves at the next update unless it is active then.
    void add(const OutgoingAlert &alert) { m_told.insert(alert.fingerprint, alert); }

protected:
    // The alerts with the startsAt told of those the receiver already knows.
    QList<OutgoingAlert> withToldStarts(QList<OutgoingAlert> alerts) const;

    QMap<QString, OutgoingAlert> m_told;
};

// What goes to an alert manager's POST /api/v2/alerts: every active alert with an end three
// minutes ahead, sent again every minute so it stays firing while it lasts, and at once when the
// set changes; an alert that left the set is sent once more with its end now (resolved).
class AlertmanagerSender : public ToldAlerts {
public:
    static constexpr qint64 ResendSeconds = 60;
    static constexpr qint64 EndsAheadSeconds = 180;

    // The JSON array to post now, or nothing (empty) when nothing is due. `now` stamps the ends,
    // `secondsSinceBoot` (the monotonic clock) times the re-sends.
    QByteArray update(const QList<OutgoingAlert> &active, const QDateTime &now, qint64 secondsSinceBoot);
    // One array that says what a body still waiting and a later one said: the later one's alerts,
    // then the waiting one's alerts the later one no longer names (those it had resolved).
    static QByteArray merged(const QByteArray &waiting, const QByteArray &later);
    // The monotonic second the firing alerts are due to be sent again; -1 while none fires.
    qint64 resendAt() const { return m_told.isEmpty() || m_sentAt < 0 ? -1 : m_sentAt + ResendSeconds; }

private:
    qint64 m_sentAt = -1;
};

// What goes to a webhook: the whole station as one notification group, in the alert manager's
// webhook format, whenever the set changes: the firing alerts and those that just left (resolved).
class WebhookSender : public ToldAlerts {
public:
    static const QString ZeroTime; // "0001-01-01T00:00:00Z": the end of a firing alert

    // The JSON object to post now, or nothing (empty) when the set has not changed.
    QByteArray update(const QList<OutgoingAlert> &active, const QDateTime &now, const QString &station);
    // One notification that says what a body still waiting and a later one said: the later one's
    // alerts, then the waiting one's alerts (by fingerprint) the later one no longer names.
    static QByteArray merged(const QByteArray &waiting, const QByteArray &later);
    // The status page the notifications' externalURL names; empty while the page is off.
    void setExternalUrl(const QString &url) { m_externalUrl = url; }

private:
    QString m_externalUrl;
};
