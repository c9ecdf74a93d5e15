/*
 * Keeps a queue of HTTP POST alerts in one list, with each URL served by a lane that has its own
 * client, busy flag and single-shot retry timer. enqueue appends an item, or merges it into the
 * last waiting item of its lane. pump posts a lane's earliest item when the lane is neither busy
 * nor waiting, and finished either removes that item or schedules a back-off. Each change is saved
 * through a debounced write of the whole queue; load rebuilds the queue at construction and
 * restarts each lane, and items past maxAgeSeconds are dropped on every pump.
 */
#include "alerting/alertdelivery.h"

#include "data/atomicfile.h"
#include "data/linereader.h"
#include "data/regularfile.h"
#include "evaluation/systemlog.h"
#include "platform/clock.h"
#include "platform/httppostclient.h"
#include "platform/maskedurl.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

const QString AlertDelivery::AlertmanagerTarget = QStringLiteral("alertmanager");
const QString AlertDelivery::WebhookTarget = QStringLiteral("webhook");

AlertDelivery::AlertDelivery(const Clock &clock, SystemLog &systemLog, const QString &queuePath,
                             const AlertDeliveryLimits &limits, QObject *parent)
    : QObject(parent), m_clock(clock), m_systemLog(systemLog), m_path(queuePath), m_limits(limits) {
    // The timer is set up before load because load can reach dropExpired through pump, and
    // dropExpired calls save, which starts this timer.
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(SaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &AlertDelivery::writeQueue);
    load();
}

AlertDelivery::~AlertDelivery() {
    // Writes a change still waiting on the debounce, so it is not lost when the object is
    // destroyed.
    if (m_saveTimer.isActive())
        writeQueue();
}

AlertDelivery::Lane &AlertDelivery::lane(const QString &url) {
    // operator[] inserts an empty slot for a new URL. Lanes are created on first use and kept for
    // the object's lifetime, and the lambdas capture url by value.
    std::unique_ptr<Lane> &slot = m_lanes[url];
    if (!slot) {
        slot = std::make_unique<Lane>();
        slot->client = std::make_unique<HttpPostClient>();
        slot->client->setTimeout(m_limits.attemptTimeout);
        slot->retry.setSingleShot(true);
        // A coarse timer may fire 5 % early: a wait a receiver is promised must not end short.
        slot->retry.setTimerType(Qt::PreciseTimer);
        connect(&slot->retry, &QTimer::timeout, this, [this, url] { pump(url); });
        connect(slot->client.get(), &HttpPostClient::finished, this,
                [this, url](const HttpPostResult &result) { finished(url, result); });
    }
    return *slot;
}

void AlertDelivery::setMerge(const QString &target, Merge merge) {
    m_merges.insert(target, std::move(merge));
}

void AlertDelivery::enqueue(const QString &target, const QString &url, const QByteArray &body) {
    const Merge merge = m_merges.value(target);
    const qsizetype waiting = lastOf(url);
    // Merges only when a merge function exists for the target and the lane's last item is not its
    // head (the head is the item posted or retried) and shares the target. Example: with [A in
    // flight, B], a new C merges into B; with [A] alone, C is appended.
    if (merge && waiting >= 0 && waiting != headOf(url) && m_items[waiting].target == target) {
        // The merged body is as young as its latest part: the age limit counts from it.
        m_items[waiting].body = merge(m_items[waiting].body, body);
        m_items[waiting].created = m_clock.now();
        // The queue length is unchanged, so no queueChanged is emitted, and the lane already has
        // work, so pump is not called.
        save();
        return;
    }
    m_items.append({target, url, body, m_clock.now()});
    save();
    emit queueChanged(queueLength());
    pump(url);
}

bool AlertDelivery::hasPending(const QString &url) const {
    return headOf(url) >= 0;
}

// A lane's head is the earliest item with its URL, because items of different URLs interleave in
// m_items.
qsizetype AlertDelivery::headOf(const QString &url) const {
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].url == url)
            return i;
    }
    return -1;
}

qsizetype AlertDelivery::lastOf(const QString &url) const {
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        if (m_items[i].url == url)
            return i;
    }
    return -1;
}

void AlertDelivery::pump(const QString &url) {
    // Expired items are dropped first so a stale head is never posted.
    dropExpired();
    Lane &l = lane(url);
    // At most one request is in flight per lane. A running back-off cannot be cut short by
    // enqueue; when the timer fires, pump runs with the timer already inactive.
    if (l.busy || l.retry.isActive())
        return;
    const qsizetype head = headOf(url);
    if (head < 0)
        return;
    l.busy = true;
    l.client->post(url.toUtf8(), m_items[head].body);
}

void AlertDelivery::finished(const QString &url, const HttpPostResult &result) {
    Lane &l = lane(url);
    l.busy = false;
    const qsizetype head = headOf(url);
    if (head < 0)
        return;
    // The item is copied because removeAt shifts the list.
    const Item item = m_items[head];
    const bool ok = result.status >= 200 && result.status < 300;
    m_attempts[{item.target, ok}] += 1;
    emit attemptEnded(item.target, url, result.status);
    const QString where = item.target + QLatin1Char(' ') + maskedUrl(url);
    // Status 0 is paired with result.error as the reason. Any status other than 0, 429 or 500 and
    // above, such as 404, removes the item without a retry.
    const bool retryable = result.status == 0 || result.status == 429 || result.status >= 500;
    if (ok || !retryable) {
        if (ok && l.failures > 0)
            m_systemLog.SysLoging(
                RecoveredCode,
                QStringLiteral("外部通知 %1 に %2 回の失敗の後で送信しました").arg(where).arg(l.failures));
        // The receiver's own words say why (a redirect not followed: the reason it was not).
        if (!ok)
            m_systemLog.SysLoging(FailedCode, QStringLiteral("外部通知 %1 が HTTP %2 で拒否しました (再送しません): %3")
                                                  .arg(where)
                                                  .arg(result.status)
                                                  .arg(result.error.isEmpty() ? result.answerExcerpt : result.error));
        l.failures = 0;
        removeAt(head);
        // After a removal, the lane's next item is posted at once.
        pump(url);
        return;
    }
    const QString reason =
        result.status == 0 ? result.error : QStringLiteral("HTTP %1 が返りました").arg(result.status);
    // A failure is logged only at the start of a streak; the later success logs the count.
    if (l.failures == 0)
        m_systemLog.SysLoging(FailedCode,
                              QStringLiteral("外部通知 %1 の送信に失敗しました (再送します): %2").arg(where, reason));
    ++l.failures;
    // The shift is capped at 30. Example: with firstRetry 10 s and maxRetry 600 s, failures 1, 2,
    // 3 and 7 wait 10, 20, 40 and 600 s.
    const int doublings = std::min(l.failures - 1, 30);
    std::chrono::milliseconds wait =
        std::min<std::chrono::milliseconds>(m_limits.firstRetry * (qint64(1) << doublings), m_limits.maxRetry);
    // A receiver's Retry-After may lengthen the lane's back-off, never shorten it, and a wait it
    // asks for is never below a second: an answer of "0" would otherwise spin the lane.
    if (result.retryAfterSeconds >= 0)
        wait = std::max(
            {wait, MinimumRetryAfterWait,
             std::min<std::chrono::milliseconds>(std::chrono::seconds(result.retryAfterSeconds), m_limits.maxRetry)});
    l.retry.start(wait);
}

void AlertDelivery::dropExpired() {
    const QDateTime now = m_clock.now();
    bool dropped = false;
    for (qsizetype i = 0; i < m_items.size();) {
        const Item &item = m_items[i];
        const auto found = m_lanes.find(item.url);
        // The in-flight head is spared because finished attributes the answer to headOf(url);
        // dropping it would make a later item take that answer. Age counts from created, which
        // merging renews.
        const bool inFlight = found != m_lanes.end() && found->second->busy && headOf(item.url) == i;
        if (inFlight || item.created.secsTo(now) <= m_limits.maxAgeSeconds) {
            // i advances only when an item is kept, since removeAt moves the next item into slot
            // i.
            ++i;
            continue;
        }
        m_systemLog.SysLoging(
            FailedCode, QStringLiteral("外部通知 %1 %2 を %3 時間を過ぎても送れず破棄しました (%4 作成): %5")
                            .arg(item.target, maskedUrl(item.url))
                            .arg(m_limits.maxAgeSeconds / 3600)
                            .arg(item.created.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")), shortBody(item.body)));
        m_items.removeAt(i);
        dropped = true;
    }
    if (dropped) {
        save();
        emit queueChanged(queueLength());
    }
}

void AlertDelivery::removeAt(qsizetype index) {
    m_items.removeAt(index);
    save();
    emit queueChanged(queueLength());
}

bool AlertDelivery::openOwnFile(QFile &file, const QString &path, const QString &name, SystemLog &log, bool *missing) {
    // An absent file is reported through missing without a log line. The function returns true
    // only when the file was opened.
    atomicfile::removeLeftover(path);
    QString problem;
    bool absent = false;
    if (regularfile::openForReading(file, path, &problem, &absent))
        return true;
    if (!absent)
        log.SysLoging(FailedCode, QStringLiteral("外部通知の%1 %2 を読めません (%3)").arg(name, path, problem));
    if (missing)
        *missing = absent;
    return false;
}

void AlertDelivery::load() {
    QFile file;
    if (!openOwnFile(file, m_path, QStringLiteral("待ち行列"), m_systemLog))
        return;
    int unreadable = 0;
    QStringList urls;
    LineReader reader(file, MaxQueueLineBytes);
    QByteArray line;
    // Blank lines are skipped. A line missing any field, or with an unparseable created time,
    // counts as unreadable.
    while (reader.next(&line)) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        Item item{object.value(QLatin1String("target")).toString(), object.value(QLatin1String("url")).toString(),
                  object.value(QLatin1String("body")).toString().toUtf8(),
                  QDateTime::fromString(object.value(QLatin1String("created")).toString(), Qt::ISODate)};
        if (item.target.isEmpty() || item.url.isEmpty() || item.body.isEmpty() || !item.created.isValid()) {
            ++unreadable;
            continue;
        }
        // URLs are kept in the order of their first item, so lanes restart in that order.
        if (!urls.contains(item.url))
            urls << item.url;
        m_items.append(item);
    }
    unreadable += reader.overlongLines() + (reader.failed() ? 1 : 0);
    if (unreadable > 0) {
        // The next write replaces the file: what could not be read is kept aside first.
        QString reason;
        const QString copy = atomicfile::keepUnreadableCopy(m_path, m_clock.now(), &reason);
        const QString kept = copy.isEmpty() ? QStringLiteral("元のファイルを残せません (%1)").arg(reason)
                                            : QStringLiteral("元のファイルを %1 として残しました").arg(copy);
        m_systemLog.SysLoging(FailedCode, QStringLiteral("外部通知の待ち行列 %1 の %2 行を読めず破棄しました。%3")
                                              .arg(m_path)
                                              .arg(unreadable)
                                              .arg(kept));
    }
    // Emitted even for an empty queue, so listeners start from a known length.
    emit queueChanged(queueLength());
    for (const QString &url : urls)
        pump(url);
}

void AlertDelivery::save() {
    // A receiver that is down and a site that keeps changing would otherwise rewrite the file
    // several times a second on the window's thread.
    if (!m_saveTimer.isActive())
        m_saveTimer.start();
}

void AlertDelivery::writeQueue() {
    m_saveTimer.stop();
    QByteArray bytes;
    for (const Item &item : m_items) {
        const QJsonObject object{{QLatin1String("target"), item.target},
                                 {QLatin1String("url"), item.url},
                                 {QLatin1String("created"),
                                  item.created.toOffsetFromUtc(item.created.offsetFromUtc()).toString(Qt::ISODate)},
                                 {QLatin1String("body"), QString::fromUtf8(item.body)}};
        bytes += QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    }
    QString reason;
    if (atomicfile::replaceFile(m_path, bytes, &reason)) {
        m_saveProblem.clear();
        return;
    }
    // Only a new reason is logged, so a lasting failure logs once. A successful write clears the
    // reason, so a later recurrence logs again.
    if (reason != m_saveProblem)
        m_systemLog.SysLoging(FailedCode,
                              QStringLiteral("外部通知の待ち行列 %1 に書き込めません: %2").arg(m_path, reason));
    m_saveProblem = reason;
}

QString AlertDelivery::shortBody(const QByteArray &body) {
    constexpr qsizetype Shown = 200;
    // At most 800 bytes are decoded, which is enough for 200 characters since UTF-8 uses at most 4
    // bytes per character; simplified() collapses whitespace before the cut.
    const QString text = QString::fromUtf8(body.left(Shown * 4)).simplified();
    return text.size() > Shown ? text.left(Shown) + QStringLiteral("...") : text;
}
