#pragma once

#include "alerting/alertdelivery.h"
#include "alerting/alertsenders.h"
#include "alerting/alertset.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

class Station;
struct Settings;

// Where the alerts go, as the settings give it, with what could not be taken.
struct AlertTargets {
    QStringList alertmanagerUrls; // base URLs, without the API path
    QStringList webhookUrls;
    QString station;              // the station label
    QStringList problems;         // one text per URL left out

    static AlertTargets fromSettings(const Settings &settings);
    bool any() const { return !alertmanagerUrls.isEmpty() || !webhookUrls.isEmpty(); }
    // The alert manager's alert API under a base URL.
    static QString alertsApi(const QString &baseUrl);
};

// Hands the station's active alerts to the configured alert managers and webhooks. Every second
// it looks at the set (a handful of outlets at most), and posts what the senders say is due
// through one delivery queue (the file BASE.alq).
class AlertForwarder final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlertForwarder)

public:
    static constexpr int PollIntervalMs = 1000;

    AlertForwarder(Station &station, const AlertTargets &targets, const AlertDeliveryLimits &limits = {},
                   QObject *parent = nullptr);

    // The queue file beside the station's other files.
    static QString queuePath(const Station &station);

    // Looks at the set and posts what is due; the timer calls it every PollIntervalMs.
    void poll();
    AlertDelivery &delivery() { return m_delivery; }
    // The status page the alerts link back to (each alert's generatorURL to its outlet there, a
    // webhook's externalURL to the page); empty, as at the start, while the page is off.
    void setStatusPage(const QString &url);
    const QString &statusPage() const { return m_statusPage; }
    const AlertTargets &targets() const { return m_targets; }

private:
    Station &m_station;
    AlertTargets m_targets;
    AlertSet m_set;
    AlertDelivery m_delivery;
    AlertmanagerSender m_alertmanager;
    WebhookSender m_webhook;
    QString m_statusPage;
    QTimer m_timer;
};
