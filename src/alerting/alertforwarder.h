#pragma once

#include "alerting/alertdelivery.h"
#include "alerting/alertsenders.h"
#include "alerting/alertset.h"
#include "alerting/alertsilences.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <array>
#include <map>
#include <memory>

class Station;
struct Settings;

// Where the alerts go, as the settings give it, with what could not be taken.
struct AlertTargets {
    QStringList alertmanagerUrls; // base URLs, without the API path
    QStringList webhookUrls;
    QString station;       // the station label
    bool silences = false; // an acknowledgement silences its alert in the alert managers
    QStringList problems;  // one text per URL left out

    static AlertTargets fromSettings(const Settings &settings);
    bool any() const { return !alertmanagerUrls.isEmpty() || !webhookUrls.isEmpty(); }
    // The alert manager's alert API under a base URL.
    static QString alertsApi(const QString &baseUrl);
};

// Hands the station's active alerts to the configured alert managers and webhooks. It looks at
// the set (a handful of outlets at most) when something it is made of changes: at the end of a
// pass of the chain of announcements that brought a change (or what the gate let go later), an
// acknowledgement, a maintenance window, troubles the gate drops, a power command's outcome, a
// device heard while an alert told before the start waits for it. A timer remains for what is
// due by time alone: the alert managers' re-sends and the silences' extensions and retries. What
// the senders say is due goes through one delivery queue (the file BASE.alq). What each receiver was last told is kept
// in BASE.als: after a start, an alert told before stays as it was told until its device has been heard from (and its
// trouble's hold time, if any, has passed) or is no longer registered; then it goes on with its startsAt, or resolves.
// A device that stays silent keeps it firing: the station times out only devices it heard from since its start.
class AlertForwarder final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlertForwarder)

public:
    AlertForwarder(Station &station, const AlertTargets &targets, const AlertDeliveryLimits &limits = {},
                   QObject *parent = nullptr);
    ~AlertForwarder() override;

    // The queue file beside the station's other files.
    static QString queuePath(const Station &station);
    // The file of what each receiver was last told, beside the queue.
    static QString toldPath(const Station &station);
    // The file of the silences made for acknowledgements, beside the queue.
    static QString silencesPath(const Station &station);

    // Looks at the set and posts what is due; every change of what the set is made of calls it,
    // and the timer when a re-send falls due.
    void poll();
    // When the timer looks next by itself (milliseconds from now), -1 while nothing is due by time.
    int msUntilTimedLook() const { return m_timer.isActive() ? m_timer.remainingTime() : -1; }
    AlertDelivery &delivery() { return m_delivery; }
    // The status page the alerts link back to (each alert's generatorURL to its outlet there, a
    // webhook's externalURL to the page); empty, as at the start, while the page is off.
    void setStatusPage(const QString &url);
    const QString &statusPage() const { return m_statusPage; }
    const AlertTargets &targets() const { return m_targets; }

private:
    void restoreTold();
    void writeTold();
    // The alerts told before the start that still wait for their device (see the class comment).
    QList<OutgoingAlert> heldFromBefore(const QList<OutgoingAlert> &active);
    // After an upgrade: the alert an earlier version sent with the acknowledged label is told
    // as sent, so it resolves once.
    void resolveLegacyAcknowledged(const QList<OutgoingAlert> &active);
    bool heardSinceStart(int row) const;
    // Arms the timer for the next re-send (and silence upkeep) the posts just made call for.
    void armTimedLook();

    Station &m_station;
    AlertTargets m_targets;
    AlertSet m_set;
    AlertDelivery m_delivery;
    std::map<QString, AlertmanagerSender> m_alertmanagers; // by alerts API URL
    std::map<QString, WebhookSender> m_webhooks;           // by URL
    QMap<QString, OutgoingAlert> m_fromBefore;             // by fingerprint
    QSet<std::pair<int, int>> m_legacyAcknowledged;        // (row, outlet)
    qint64 m_startedAt = 0;                                // monotonic seconds
    QByteArray m_toldWritten;
    QString m_statusPage;
    std::unique_ptr<AlertSilences> m_silences; // while silences are on and an alert manager is set
    std::array<int, 2> m_chainSubscriptions{};
    bool m_setStale = false; // a change passed since the last look
    QTimer m_timer;          // single-shot: what is due by time alone
};
