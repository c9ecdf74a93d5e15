#include "alerting/alertforwarder.h"

#include "data/settings.h"
#include "data/texthelpers.h"
#include "platform/clock.h"
#include "platform/httppostclient.h"
#include "station/station.h"

#include <QSysInfo>

namespace {

QStringList splitUrls(const QString &text, QStringList *problems) {
    QStringList urls;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString url = part.trimmed();
        if (url.isEmpty())
            continue;
        const QString problem = HttpPostClient::urlProblem(url);
        if (problem.isEmpty())
            urls << url;
        else
            *problems << problem;
    }
    return urls;
}

} // namespace

AlertTargets AlertTargets::fromSettings(const Settings &settings) {
    AlertTargets targets;
    targets.alertmanagerUrls = splitUrls(settings.alertmanagerUrls, &targets.problems);
    targets.webhookUrls = splitUrls(settings.webhookUrls, &targets.problems);
    targets.station = settings.alertStation.isEmpty() ? QSysInfo::machineHostName() : settings.alertStation;
    return targets;
}

QString AlertTargets::alertsApi(const QString &baseUrl) {
    QString url = baseUrl;
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url + QStringLiteral("/api/v2/alerts");
}

AlertForwarder::AlertForwarder(Station &station, const AlertTargets &targets, const AlertDeliveryLimits &limits,
                               QObject *parent)
    : QObject(parent), m_station(station), m_targets(targets),
      m_set(station.notificationGate(), station.maintenance(), station.acknowledgements(), station.tables()),
      m_delivery(station.clock(), station.systemLog(), queuePath(station), limits) {
    m_delivery.setMerge(AlertDelivery::AlertmanagerTarget, &AlertmanagerSender::merged);
    m_delivery.setMerge(AlertDelivery::WebhookTarget, &WebhookSender::merged);
    connect(&m_timer, &QTimer::timeout, this, &AlertForwarder::poll);
    m_timer.start(PollIntervalMs);
}

QString AlertForwarder::queuePath(const Station &station) {
    return station.basePath().withExtension(QStringLiteral(".alq"));
}

void AlertForwarder::setStatusPage(const QString &url) {
    m_statusPage = url;
    m_webhook.setExternalUrl(url);
}

void AlertForwarder::poll() {
    m_delivery.dropExpired();
    const Clock &clock = m_station.clock();
    QList<OutgoingAlert> alerts = m_set.current(m_targets.station);
    if (!m_statusPage.isEmpty()) {
        for (OutgoingAlert &alert : alerts)
            alert.generatorUrl = m_statusPage + QLatin1Char('#') + outletAnchor(alert.row, alert.outlet);
    }
    if (!m_targets.alertmanagerUrls.isEmpty()) {
        const QByteArray body = m_alertmanager.update(alerts, clock.now(), clock.secondsSinceBoot());
        if (!body.isEmpty()) {
            for (const QString &url : std::as_const(m_targets.alertmanagerUrls))
                m_delivery.enqueue(AlertDelivery::AlertmanagerTarget, AlertTargets::alertsApi(url), body);
        }
    }
    if (!m_targets.webhookUrls.isEmpty()) {
        const QByteArray body = m_webhook.update(alerts, clock.now(), m_targets.station);
        if (!body.isEmpty()) {
            for (const QString &url : std::as_const(m_targets.webhookUrls))
                m_delivery.enqueue(AlertDelivery::WebhookTarget, url, body);
        }
    }
}
