/*
 * Keeps alert manager silences in step with the acknowledged alerts: update walks the alerts,
 * posts a new or changed silence for each configured manager, and expires those no longer wanted.
 * Each silence is keyed by manager base URL and alert fingerprint, and the reply handlers look it
 * up again by that key instead of holding a reference, since the list can change while a request
 * is out. A failed request sets a retry time that update honours, and is logged once per manager
 * until a request there succeeds. Each successful answer rewrites the file of silence ids that
 * restore reads at construction.
 */
#include "alerting/alertsilences.h"

#include "alerting/alertdelivery.h"
#include "data/atomicfile.h"
#include "data/linereader.h"
#include "evaluation/systemlog.h"
#include "platform/maskedurl.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

namespace {

const QString SilencesApi = QStringLiteral("/api/v2/silences");
const QString SilenceApi = QStringLiteral("/api/v2/silence/");
const QString FallbackComment = QStringLiteral("確認");
const QString UntilRecovery = QStringLiteral("recovery");
constexpr int TimeoutMs = 10000;

// Trailing slashes are cut so the API paths join with a single slash and a URL read back from the
// file compares equal to the configured one.
QString trimmedBase(QString url) {
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QJsonObject matcher(const QString &name, const QString &value) {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("value"), value},
            {QStringLiteral("isRegex"), false},
            {QStringLiteral("isEqual"), true}};
}

} // namespace

AlertSilences::AlertSilences(SystemLog &log, const QString &path, const QStringList &baseUrls, QObject *parent)
    : QObject(parent), m_log(log), m_path(path) {
    for (const QString &url : baseUrls)
        m_baseUrls << trimmedBase(url);
    restore();
}

AlertSilences::Silence *AlertSilences::find(const QString &baseUrl, const QString &fingerprint) {
    for (Silence &silence : m_silences) {
        if (silence.baseUrl == baseUrl && silence.fingerprint == fingerprint)
            return &silence;
    }
    return nullptr;
}

void AlertSilences::update(const QList<OutgoingAlert> &alerts, const QDateTime &now) {
    // Keys of the form base URL, space, fingerprint for every silence still wanted this round; any
    // entry not in it is marked gone below.
    QSet<QString> wanted;
    for (const OutgoingAlert &alert : alerts) {
        if (!alert.annotations.contains(AlertSet::AcknowledgedByAnnotation))
            continue;
        for (const QString &baseUrl : std::as_const(m_baseUrls)) {
            wanted.insert(baseUrl + QLatin1Char(' ') + alert.fingerprint);
            Silence *silence = find(baseUrl, alert.fingerprint);
            if (!silence) {
                Silence created;
                created.baseUrl = baseUrl;
                created.fingerprint = alert.fingerprint;
                m_silences.append(created);
                // A new entry has no id and no retry time, so it is posted at once.
                silence = &m_silences.last();
            }
            // A request still on its way, or a failure still waiting out RetrySeconds, skips this
            // manager until a later update.
            if (silence->busy || (silence->retryAt.isValid() && now < silence->retryAt))
                continue;
            const QString until = alert.annotations.value(QStringLiteral("acknowledged_until"));
            const QDateTime fixedEnd = QDateTime::fromString(until, Qt::ISODate);
            const QString comment = alert.annotations.value(QStringLiteral("acknowledged_comment"));
            // Due when there is no silence yet, it was being expired, the comment changed, or its
            // end must move. Example: posted at 12:00 with a rolling end of 12:10; at 12:05:01
            // only 299 seconds remain, below 300, so it is posted again with its id and now ends
            // at 12:15:01.
            const bool due = silence->id.isEmpty() || silence->gone || comment != silence->comment ||
                             (until == UntilRecovery ? now.secsTo(silence->endsAt) < ExtendBeforeSeconds
                                                     : fixedEnd != silence->endsAt);
            // Clearing gone keeps a silence that is wanted again from being expired by the loop
            // below.
            silence->gone = false;
            if (due)
                post(*silence, alert, now);
        }
    }
    for (Silence &silence : m_silences) {
        if (!wanted.contains(silence.baseUrl + QLatin1Char(' ') + silence.fingerprint))
            silence.gone = true;
        if (silence.gone && !silence.busy && (!silence.retryAt.isValid() || now >= silence.retryAt))
            expire(silence, now);
    }
    // Entries with no id and nothing on its way are dropped: never created, or already deleted at
    // the manager.
    m_silences.removeIf([](const Silence &silence) { return silence.gone && silence.id.isEmpty() && !silence.busy; });
}

void AlertSilences::post(Silence &silence, const OutgoingAlert &alert, const QDateTime &now) {
    const QString until = alert.annotations.value(QStringLiteral("acknowledged_until"));
    const QDateTime fixedEnd = QDateTime::fromString(until, Qt::ISODate);
    // The string recovery does not parse as a date, so a rolling end lies RollingSeconds past the
    // update time; otherwise the acknowledgement's own end is used.
    const QDateTime endsAt = fixedEnd.isValid() ? fixedEnd : now.addSecs(RollingSeconds);
    const QString comment = alert.annotations.value(QStringLiteral("acknowledged_comment"));
    QJsonArray matchers;
    // Exact matchers on these four labels tie the silence to this alert's name, station, id and
    // outlet; those labels are fixed for the alert's life, so the silence keeps matching.
    const QStringList names{QStringLiteral("station"), QStringLiteral("id"), QStringLiteral("outlet"),
                            QStringLiteral("alertname")};
    for (const QString &name : names)
        matchers.append(matcher(name, alert.labels.value(name)));
    QJsonObject body{{QStringLiteral("matchers"), matchers},
                     {QStringLiteral("startsAt"), AlertSet::rfc3339(now)},
                     {QStringLiteral("endsAt"), AlertSet::rfc3339(endsAt)},
                     {QStringLiteral("createdBy"), alert.annotations.value(AlertSet::AcknowledgedByAnnotation)},
                     {QStringLiteral("comment"), comment.trimmed().isEmpty() ? FallbackComment : comment}};
    // Sending the known id makes the manager replace that silence rather than add a second one.
    if (!silence.id.isEmpty())
        body.insert(QStringLiteral("id"), silence.id);

    QNetworkRequest request(QUrl(silence.baseUrl + SilencesApi));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(TimeoutMs);
    QNetworkReply *reply = m_network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // busy stays set until the reply ends, so update neither posts nor expires this entry twice at
    // once.
    silence.busy = true;
    const QString baseUrl = silence.baseUrl;
    const QString fingerprint = silence.fingerprint;
    connect(reply, &QNetworkReply::finished, this, [this, reply, baseUrl, fingerprint, endsAt, comment, now] {
        reply->deleteLater();
        // Looked up again, as the entry may have moved in or left the list while the request was
        // out.
        Silence *silence = find(baseUrl, fingerprint);
        if (!silence)
            return;
        silence->busy = false;
        const QString id =
            QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("silenceID")).toString();
        // A reply without a silenceID counts as failed even when there was no network error.
        if (reply->error() != QNetworkReply::NoError || id.isEmpty()) {
            // The retry time counts from the update that sent the request, not from when the
            // answer came.
            silence->retryAt = now.addSecs(RetrySeconds);
            failed(baseUrl, QStringLiteral("サイレンスを作成できません (%1)").arg(reply->errorString()));
            return;
        }
        m_failing.remove(baseUrl);
        silence->id = id;
        silence->endsAt = endsAt;
        silence->comment = comment;
        silence->retryAt = {};
        // The file is rewritten only after a silence got its id, so it lists silences the manager
        // answered for.
        write();
    });
}

void AlertSilences::expire(Silence &silence, const QDateTime &now) {
    // Nothing to delete when the creation never succeeded; update's removeIf then drops the entry.
    if (silence.id.isEmpty())
        return;
    QNetworkRequest request(QUrl(silence.baseUrl + SilenceApi + silence.id));
    request.setTransferTimeout(TimeoutMs);
    QNetworkReply *reply = m_network.deleteResource(request);
    silence.busy = true;
    const QString baseUrl = silence.baseUrl;
    const QString fingerprint = silence.fingerprint;
    connect(reply, &QNetworkReply::finished, this, [this, reply, baseUrl, fingerprint, now] {
        reply->deleteLater();
        Silence *silence = find(baseUrl, fingerprint);
        if (!silence)
            return;
        silence->busy = false;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Not found: the manager no longer knows it (expired or removed there), so it is done.
        if (reply->error() != QNetworkReply::NoError && status != 404) {
            silence->retryAt = now.addSecs(RetrySeconds);
            failed(baseUrl, QStringLiteral("サイレンスを解除できません (%1)").arg(reply->errorString()));
            return;
        }
        m_failing.remove(baseUrl);
        // Only an entry that is still unwanted loses its id, and with it its place in the list and
        // the file.
        if (silence->gone)
            silence->id.clear();
        m_silences.removeIf([](const Silence &s) { return s.gone && s.id.isEmpty() && !s.busy; });
        write();
    });
}

void AlertSilences::failed(const QString &baseUrl, const QString &what) {
    // Only the first failure per manager is logged; a success there removes it from m_failing, so
    // a later failure is logged again.
    if (m_failing.contains(baseUrl))
        return;
    m_failing.insert(baseUrl);
    m_log.SysLoging(AlertDelivery::FailedCode, QStringLiteral("外部通知 %1: %2").arg(maskedUrl(baseUrl), what));
}

void AlertSilences::restore() {
    QFile file;
    if (!AlertDelivery::openOwnFile(file, m_path, QStringLiteral("サイレンス一覧"), m_log))
        return;
    LineReader reader(file);
    QByteArray line;
    while (reader.next(&line)) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        Silence silence;
        silence.baseUrl = object.value(QStringLiteral("url")).toString();
        silence.fingerprint = object.value(QStringLiteral("fingerprint")).toString();
        silence.id = object.value(QStringLiteral("id")).toString();
        // Restored entries start as not gone, so the first update expires those whose alert is no
        // longer acknowledged.
        silence.endsAt = QDateTime::fromString(object.value(QStringLiteral("endsAt")).toString(), Qt::ISODate);
        silence.comment = object.value(QStringLiteral("comment")).toString();
        // One for a manager no longer configured is left to its end there.
        if (!silence.id.isEmpty() && m_baseUrls.contains(silence.baseUrl))
            m_silences.append(silence);
    }
}

void AlertSilences::write() {
    QByteArray bytes;
    for (const Silence &silence : std::as_const(m_silences)) {
        // Entries still waiting for an id are not written, so a restart forgets a creation that
        // was on its way.
        if (silence.id.isEmpty())
            continue;
        const QJsonObject object{{QStringLiteral("url"), silence.baseUrl},
                                 {QStringLiteral("fingerprint"), silence.fingerprint},
                                 {QStringLiteral("id"), silence.id},
                                 {QStringLiteral("endsAt"), AlertSet::rfc3339(silence.endsAt)},
                                 {QStringLiteral("comment"), silence.comment}};
        bytes += QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    }
    QString reason;
    // The whole list is written each time, one compact JSON line per silence; a failure is only
    // logged and the list in memory stays as it is.
    if (!atomicfile::replaceFile(m_path, bytes, &reason))
        m_log.SysLoging(AlertDelivery::FailedCode,
                        QStringLiteral("外部通知のサイレンス一覧 %1 に書き込めません: %2").arg(m_path, reason));
}
