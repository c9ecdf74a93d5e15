/*
 * Sends one test alert to each URL the settings list and gathers the answers into a single report.
 * send checks every URL first and reports the problems without sending anything if one is
 * malformed; otherwise it builds the body with a fresh sender of the chosen kind and posts it to
 * every URL. The finished handler matches each answer to its URL by post id and emits reported
 * once no post is left waiting.
 */
#include "alerting/alerttestsender.h"

#include "alerting/alertforwarder.h"
#include "platform/maskedurl.h"

#include <QDateTime>
#include <QSysInfo>

#include <algorithm>

namespace {

// A caution that names itself a test, so a receiver's rules can tell it from the real ones.
OutgoingAlert testAlert(const QString &station) {
    OutgoingAlert alert;
    // Only three labels, so the fingerprint depends on the station alone and is the same for every
    // test from it.
    alert.labels = {{QStringLiteral("alertname"), QStringLiteral("ZotowlTest")},
                    {QStringLiteral("station"), station},
                    {QStringLiteral("severity"), QStringLiteral("warning")}};
    alert.annotations = {{QStringLiteral("summary"), QStringLiteral("テスト送信")},
                         {QStringLiteral("description"), QStringLiteral("設定画面からのテスト送信です")}};
    alert.startsAt = QDateTime::currentDateTime();
    alert.fingerprint = AlertSet::fingerprintOf(alert.labels);
    return alert;
}

} // namespace

const QString AlertTestSender::NoUrlText = QStringLiteral("URLが設定されていません");

AlertTestSender::AlertTestSender(QObject *parent) : QObject(parent) {
    connect(&m_client, &HttpPostClient::finished, this, [this](const HttpPostResult &result) {
        // An answer whose id is not waited for belongs to a test that send has since replaced, and
        // is ignored.
        const qsizetype index = m_waiting.indexOf(result.id);
        if (index < 0)
            return;
        const bool ok = result.status >= 200 && result.status < 300;
        m_ok = m_ok && ok;
        m_lines[index] =
            (m_urls.size() > 1 ? maskedUrl(m_urls[index]) + QStringLiteral(": ") : QString()) + answerText(result);
        // Zero marks an answered slot; the report waits until every slot is zero.
        m_waiting[index] = 0;
        if (std::all_of(m_waiting.cbegin(), m_waiting.cend(), [](quint64 id) { return id == 0; }))
            emit reported(m_kind, m_ok, m_lines.join(QLatin1Char('\n')));
    });
}

void AlertTestSender::send(Kind kind, const QString &urls, const QString &station) {
    m_kind = kind;
    m_waiting.clear();
    m_urls.clear();
    m_lines.clear();
    m_ok = true;
    QStringList problems;
    for (const QString &part : urls.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString url = part.trimmed();
        const QString problem = HttpPostClient::urlProblem(url);
        // One bad URL stops the whole test, so nothing is sent to the good ones either.
        if (!url.isEmpty() && !problem.isEmpty())
            problems << problem;
        else if (!url.isEmpty())
            m_urls << url;
    }
    if (!problems.isEmpty() || m_urls.isEmpty()) {
        const QString text = problems.isEmpty() ? NoUrlText : problems.join(QLatin1Char('\n'));
        // Queued so that reported comes after send has returned, as it does for a real answer.
        QMetaObject::invokeMethod(this, [this, kind, text] { emit reported(kind, false, text); }, Qt::QueuedConnection);
        m_urls.clear();
        return;
    }
    const OutgoingAlert alert = testAlert(station.isEmpty() ? QSysInfo::machineHostName() : station);
    const QDateTime now = QDateTime::currentDateTime();
    QByteArray body;
    if (kind == Kind::Alertmanager) {
        AlertmanagerSender sender;
        // A fresh sender has told nothing yet, so its first update gives the body with the one
        // test alert.
        body = sender.update({alert}, now, 0);
    } else {
        WebhookSender sender;
        body = sender.update({alert}, now, alert.labels.value(QStringLiteral("station")));
    }
    for (const QString &url : std::as_const(m_urls)) {
        // An alert manager URL is a base that AlertTargets::alertsApi extends; a webhook URL is
        // posted to as given.
        const QString target = kind == Kind::Alertmanager ? AlertTargets::alertsApi(url) : url;
        m_waiting << m_client.post(target.toUtf8(), body);
        m_lines << QString();
    }
}

QString AlertTestSender::answerText(const HttpPostResult &result) {
    // Status 0 means no HTTP answer came, and the client's error text says why.
    if (result.status == 0)
        return result.error;
    if (result.status >= 200 && result.status < 300)
        return QStringLiteral("送信しました (HTTP %1)").arg(result.status);
    // The receiver's own words (or why its redirect was not followed) say what it did not like.
    const QString why = result.error.isEmpty() ? result.answerExcerpt : result.error;
    return QStringLiteral("HTTP %1 が返りました").arg(result.status) +
           (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
}
