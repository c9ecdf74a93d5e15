/*
 * Turns the station's active alerts into posts for each configured alert manager and webhook, and
 * keeps a file of what each receiver was last told. The constructor makes one sender per receiver
 * URL and restores the told file into those senders and into the map of alerts held from before
 * the start. It then connects poll to every source of change and starts a zero-delay timer for the
 * first look. Each poll gathers the alert set and power command alerts, adds legacy acknowledged
 * copies and held alerts, and lets every sender build a body. Non-empty bodies go to the delivery
 * queue, the told file is written when anything was posted, and the timer is rearmed for the
 * earliest re-send.
 */
#include "alerting/alertforwarder.h"

#include "alerting/powercommandalerts.h"
#include "alerting/toldalertsfile.h"
#include "data/atomicfile.h"
#include "data/devicetables.h"
#include "data/settings.h"
#include "data/texthelpers.h"
#include "evaluation/evaluator.h"
#include "evaluation/systemlog.h"
#include "platform/clock.h"
#include "platform/httppostclient.h"
#include "reception/receptionhandler.h"
#include "station/acknowledgements.h"
#include "station/maintenanceschedule.h"
#include "station/notificationgate.h"
#include "station/powercommandaudit.h"
#include "station/poweroutcomewatch.h"
#include "station/station.h"

#include <QFile>
#include <QSysInfo>

namespace {

QStringList splitUrls(const QString &text, QStringList *problems) {
    QStringList urls;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString url = part.trimmed();
        // SkipEmptyParts drops only zero-length pieces; a piece made of spaces becomes empty only
        // after trimming, and is dropped here.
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
    // Both lists append to the same problems list, so alert manager problems come before webhook
    // ones.
    targets.alertmanagerUrls = splitUrls(settings.alertmanagerUrls, &targets.problems);
    targets.webhookUrls = splitUrls(settings.webhookUrls, &targets.problems);
    targets.silences = settings.alertmanagerSilences;
    // An empty station label falls back to the machine's host name.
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
      m_delivery(station.clock(), station.systemLog(), queuePath(station), limits),
      m_startedAt(station.clock().secondsSinceBoot()) {
    m_delivery.setMerge(AlertDelivery::AlertmanagerTarget, &AlertmanagerSender::merged);
    m_delivery.setMerge(AlertDelivery::WebhookTarget, &WebhookSender::merged);
    // operator[] default-constructs one sender per receiver. Alert managers are keyed by their
    // full alerts API URL, the same URL handed to the delivery queue and matched in the told file.
    // A URL given twice in the settings collapses into one sender.
    for (const QString &url : std::as_const(m_targets.alertmanagerUrls))
        m_alertmanagers[AlertTargets::alertsApi(url)];
    for (const QString &url : std::as_const(m_targets.webhookUrls))
        m_webhooks[url];
    // Must run after both sender maps are filled, because restoreTold restores only receivers that
    // already have a sender.
    restoreTold();
    // Silences need at least one alert manager URL; otherwise m_silences stays null, and poll and
    // armTimedLook check it before each use.
    if (m_targets.silences && !m_targets.alertmanagerUrls.isEmpty())
        m_silences =
            std::make_unique<AlertSilences>(station.systemLog(), silencesPath(station), m_targets.alertmanagerUrls);
    // A change makes the set stale at once; it is looked at when the pass ends, so a record is
    // seen whole (one outlet's change is not taken for the end of another's trouble).
    AnnouncementPoint &chain = station.evaluator().announcements();
    m_chainSubscriptions = {chain.subscribe(AnnouncementStage::AlertSet,
                                            [this](AnnouncementPassage &passage) {
                                                // Reminder passages do not mark the set stale, so a
                                                // pass that carries only reminders ends without a
                                                // poll.
                                                if (passage.occasion != AnnouncementOccasion::Reminder)
                                                    m_setStale = true;
                                            }),
                            chain.onPassEnd(AnnouncementStage::AlertSet, [this] {
                                // A pass that brought a change polls once, at its end, however
                                // many of its passages marked it stale.
                                if (m_setStale)
                                    poll();
                            })};
    connect(&station.acknowledgements(), &Acknowledgements::changed, this, &AlertForwarder::poll);
    connect(&station.acknowledgements(), &Acknowledgements::reloaded, this, &AlertForwarder::poll);
    connect(&station.maintenance(), &MaintenanceSchedule::changed, this, &AlertForwarder::poll);
    connect(&station.notificationGate(), &NotificationGate::troublesDropped, this, &AlertForwarder::poll);
    PowerCommandAudit &audit = station.powerCommandAudit();
    connect(&audit, &PowerCommandAudit::outcomeKnown, this, &AlertForwarder::poll);
    connect(&audit.outcomes(), &PowerOutcomeWatch::caughtUp, this, &AlertForwarder::poll);
    connect(&audit.outcomes(), &PowerOutcomeWatch::superseded, this, &AlertForwarder::poll);
    // A device record only matters while alerts from before the start still wait for their device;
    // once m_fromBefore is empty, records no longer trigger polls.
    connect(&station.reception(), &ReceptionHandler::deviceRecordTaken, this, [this] {
        if (!m_fromBefore.isEmpty())
            poll();
    });
    // Single-shot: armTimedLook restarts it after every poll, so it never fires on a fixed period.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &AlertForwarder::poll);
    // The first look: what was told before the start and what is due now.
    m_timer.start(0);
}

AlertForwarder::~AlertForwarder() {
    // The chain subscriptions hold lambdas that capture this, so they are removed here; the Qt
    // connections end with the QObject itself.
    for (const int id : m_chainSubscriptions)
        m_station.evaluator().announcements().unsubscribe(id);
}

// The queue, told and silences files share the station's base path and differ only in extension.
QString AlertForwarder::queuePath(const Station &station) {
    return station.basePath().withExtension(QStringLiteral(".alq"));
}

QString AlertForwarder::toldPath(const Station &station) {
    return station.basePath().withExtension(QStringLiteral(".als"));
}

QString AlertForwarder::silencesPath(const Station &station) {
    return station.basePath().withExtension(QStringLiteral(".ams"));
}

void AlertForwarder::restoreTold() {
    const QString path = toldPath(m_station);
    QFile file;
    bool missing = false;
    // A missing file counts as a first start. Any other open failure returns with nothing restored
    // and no held alerts.
    if (!AlertDelivery::openOwnFile(file, path, QStringLiteral("送信済み一覧"), m_station.systemLog(), &missing)) {
        // Every current acknowledgement's (row, outlet) is remembered for
        // resolveLegacyAcknowledged. The told file is written at once from the still-empty
        // senders, so the next start finds a file and does not repeat this.
        if (missing) {
            // Written by no earlier start: an earlier version may have sent acknowledged outlets
            // with a label of their own.
            for (const Acknowledgement &acknowledgement : m_station.acknowledgements().all())
                m_legacyAcknowledged.insert({acknowledgement.row, acknowledgement.outlet});
            writeTold();
        }
        return;
    }
    int unreadable = 0;
    // Unreadable lines are counted and skipped, and the readable receivers are still restored.
    const QList<toldalertsfile::Receiver> receivers = toldalertsfile::fromBytes(file.readAll(), &unreadable);
    if (unreadable > 0)
        m_station.systemLog().SysLoging(
            AlertDelivery::FailedCode,
            QStringLiteral("外部通知の送信済み一覧 %1 の %2 行を読めず無視しました").arg(path).arg(unreadable));
    for (const toldalertsfile::Receiver &receiver : receivers) {
        ToldAlerts *sender = nullptr;
        // A receiver matches only on both target and URL. Alert manager entries must carry the
        // alerts API URL, as the map keys do.
        if (receiver.target == AlertDelivery::AlertmanagerTarget && m_alertmanagers.count(receiver.url))
            sender = &m_alertmanagers[receiver.url];
        else if (receiver.target == AlertDelivery::WebhookTarget && m_webhooks.count(receiver.url))
            sender = &m_webhooks[receiver.url];
        if (!sender)
            continue; // a receiver no longer configured
        sender->restore(receiver.alerts);
        // Alerts go into m_fromBefore by fingerprint; an alert told to several receivers appears
        // once, and the last insert wins.
        for (const OutgoingAlert &alert : receiver.alerts)
            m_fromBefore.insert(alert.fingerprint, alert);
    }
    // Holding the bytes as read lets writeTold skip rewriting a file whose content would not
    // change.
    m_toldWritten = toldalertsfile::toBytes(receivers);
}

// Serializes every sender's told alerts, alert managers first and each map in URL order, and
// replaces the file atomically. It writes only when the bytes differ from those last written or
// read, or when the file is gone. A failed write leaves m_toldWritten as it was, so the next call
// tries again; each failure is logged.
void AlertForwarder::writeTold() {
    QList<toldalertsfile::Receiver> receivers;
    for (const auto &[url, sender] : m_alertmanagers)
        receivers.append({AlertDelivery::AlertmanagerTarget, url, sender.told().values()});
    for (const auto &[url, sender] : m_webhooks)
        receivers.append({AlertDelivery::WebhookTarget, url, sender.told().values()});
    const QByteArray bytes = toldalertsfile::toBytes(receivers);
    if (bytes == m_toldWritten && QFile::exists(toldPath(m_station)))
        return;
    QString reason;
    if (atomicfile::replaceFile(toldPath(m_station), bytes, &reason))
        m_toldWritten = bytes;
    else
        m_station.systemLog().SysLoging(
            AlertDelivery::FailedCode,
            QStringLiteral("外部通知の送信済み一覧 %1 に書き込めません: %2").arg(toldPath(m_station), reason));
}

bool AlertForwarder::heardSinceStart(int row) const {
    bool ok = false;
    // A blank or non-numeric tick cell counts as not heard. The tick is compared with the start's
    // secondsSinceBoot value: started at 120, a tick of 119 is not heard since the start, and 120
    // is.
    const qint64 tick = m_station.tables().StringGrid1.cell(DeviceColumn::LastTick, row).trimmed().toLongLong(&ok);
    return ok && tick >= m_startedAt;
}

// Returns the alerts told before the start that must keep firing as told. Every other entry is
// erased for good and is never held again.
QList<OutgoingAlert> AlertForwarder::heldFromBefore(const QList<OutgoingAlert> &active) {
    if (m_fromBefore.isEmpty())
        return {};
    QSet<QString> activeFingerprints;
    for (const OutgoingAlert &alert : active)
        activeFingerprints.insert(alert.fingerprint);
    QSet<std::pair<int, int>> waitingForHold;
    for (const OutletTrouble &trouble : m_station.notificationGate().troubles()) {
        if (trouble.held)
            waitingForHold.insert({trouble.latest.row, trouble.latest.outlet});
    }
    QList<OutgoingAlert> held;
    for (auto it = m_fromBefore.begin(); it != m_fromBefore.end();) {
        const OutgoingAlert &alert = it.value();
        // An alert stays undecided while its device has not been heard since the start, or while
        // its (row, outlet) still has a trouble in its hold time.
        const bool undecided = !heardSinceStart(alert.row) || waitingForHold.contains({alert.row, alert.outlet});
        // An entry is erased when a live alert has the same fingerprint and takes over, when its
        // row is no longer in use, or once it is decided. After that it is absent from the list
        // the senders compare with their told record.
        if (activeFingerprints.contains(alert.fingerprint) || !m_station.tables().rowInUse(alert.row) || !undecided) {
            it = m_fromBefore.erase(it);
            continue;
        }
        held << alert;
        ++it;
    }
    return held;
}

void AlertForwarder::resolveLegacyAcknowledged(const QList<OutgoingAlert> &active) {
    if (m_legacyAcknowledged.isEmpty())
        return;
    for (const OutgoingAlert &alert : active) {
        // Each (row, outlet) is removed on its first active alert whether or not that alert is
        // acknowledged, and only an acknowledged one gets a legacy copy.
        if (!m_legacyAcknowledged.remove({alert.row, alert.outlet}) ||
            !alert.annotations.contains(AlertSet::AcknowledgedByAnnotation))
            continue;
        OutgoingAlert legacy = alert;
        legacy.labels.insert(AlertSet::LegacyAcknowledgedLabel, QStringLiteral("true"));
        // The added label changes the labels, so the copy's fingerprint is recomputed and differs
        // from the live alert's.
        legacy.fingerprint = AlertSet::fingerprintOf(legacy.labels);
        for (auto &[url, sender] : m_alertmanagers)
            sender.add(legacy);
        for (auto &[url, sender] : m_webhooks)
            sender.add(legacy);
    }
}

void AlertForwarder::setStatusPage(const QString &url) {
    m_statusPage = url;
    // Only webhook senders take an external URL; alert manager bodies get the page only through
    // each alert's generator URL.
    for (auto &[receiver, sender] : m_webhooks)
        sender.setExternalUrl(url);
    // The alerts link to the page from now on.
    poll();
}

void AlertForwarder::poll() {
    // Cleared first, so a change that arrives during this look marks the set stale again. Expired
    // deliveries are dropped before new bodies join the queue.
    m_setStale = false;
    m_delivery.dropExpired();
    const Clock &clock = m_station.clock();
    QList<OutgoingAlert> alerts =
        m_set.current(m_targets.station) +
        powerCommandAlerts(m_station.powerCommandAudit(), m_station.tables(), m_targets.station);
    resolveLegacyAcknowledged(alerts);
    // Held alerts are checked against the live list, so a held alert is added only when no live
    // alert shares its fingerprint.
    alerts += heldFromBefore(alerts);
    if (!m_statusPage.isEmpty()) {
        for (OutgoingAlert &alert : alerts)
            alert.generatorUrl = m_statusPage + QLatin1Char('#') + outletAnchor(alert.row, alert.outlet);
    }
    if (m_silences)
        m_silences->update(alerts, clock.now());
    bool posted = false;
    for (auto &[url, sender] : m_alertmanagers) {
        const QByteArray body = sender.update(alerts, clock.now(), clock.secondsSinceBoot());
        // An empty body means nothing is due for that receiver. An alert manager sender also
        // returns a body for an unchanged set when its re-send falls due.
        if (!body.isEmpty()) {
            m_delivery.enqueue(AlertDelivery::AlertmanagerTarget, url, body);
            posted = true;
        }
    }
    for (auto &[url, sender] : m_webhooks) {
        const QByteArray body = sender.update(alerts, clock.now(), m_targets.station);
        if (!body.isEmpty()) {
            m_delivery.enqueue(AlertDelivery::WebhookTarget, url, body);
            posted = true;
        }
    }
    // In the update calls above, a sender changes its told record only when it returns a body, so
    // the told file is written only after a post.
    if (posted)
        writeTold();
    armTimedLook();
}

void AlertForwarder::armTimedLook() {
    // Picks the smallest wait among the alert managers' re-sends, with a negative resendAt meaning
    // none is due, and the silences' retry pace while any silence exists. Example: at 100 with
    // re-sends at 130 and 110, the wait is 10 s unless RetrySeconds is smaller.
    const qint64 now = m_station.clock().secondsSinceBoot();
    qint64 wait = -1;
    for (const auto &[url, sender] : m_alertmanagers) {
        const qint64 at = sender.resendAt();
        if (at >= 0)
            wait = wait < 0 ? at - now : std::min(wait, at - now);
    }
    // Silences are pushed forward and retried by time: looked after at their retry pace.
    if (m_silences && m_silences->any())
        wait = wait < 0 ? AlertSilences::RetrySeconds : std::min(wait, AlertSilences::RetrySeconds);
    if (wait < 0) {
        m_timer.stop();
        return;
    }
    // An overdue re-send gives a negative wait, which is clamped to 0 so the timer fires at once.
    m_timer.start(int(std::max<qint64>(wait, 0) * 1000));
}
