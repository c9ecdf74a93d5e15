#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class Clock;
class QFile;
class HttpPostClient;
class SystemLog;
struct HttpPostResult;

// How long a POST may take, how retries back off, and how old a delivery may grow before it is
// given up.
struct AlertDeliveryLimits {
    std::chrono::milliseconds attemptTimeout{10000};
    std::chrono::milliseconds firstRetry{1000}; // doubles after every failure ...
    std::chrono::milliseconds maxRetry{300000}; // ... up to this
    qint64 maxAgeSeconds = 24 * 3600;
};

// Hands JSON bodies to their receivers and keeps them until each is taken. Every receiver URL has
// a lane of its own: its deliveries go one after another in the order given, and a receiver that
// is down, slow or refusing holds up only its own lane. A connection failure, a time-out, a 5xx
// or a 429 answer is tried again after 1 s, 2 s, 4 s ... at most 5 minutes apart (an answer's
// Retry-After, when longer, is the wait instead, and never less than a second); any other answer
// outside 2xx ends the delivery with a log line that quotes the receiver's answer. The queue is a file of one JSON
// delivery per line, rewritten atomically a second after a change (and at the end), so what was not taken before an end
// is sent after the next start, and a crash loses at most the last second's changes; a delivery older than the age
// limit is dropped with a log line. With a merge for its target, a lane holds at most its head and one delivery waiting
// behind it: a later body is merged into the waiting one, so a receiver that stays down costs two bodies, not one per
// change.
class AlertDelivery final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlertDelivery)

public:
    static constexpr int FailedCode = 950;    // a delivery failed (first failure of a streak), was refused or dropped
    static constexpr int RecoveredCode = 951; // a receiver took a delivery again after failures
    static const QString AlertmanagerTarget;  // "alertmanager"
    static const QString WebhookTarget;       // "webhook"
    // Changes of the queue within this time go to the file in one write.
    static constexpr int SaveDelayMs = 1000;
    // A queue line holds one body, merged from a whole site's alerts at most: longer is damage.
    static constexpr qsizetype MaxQueueLineBytes = qsizetype(64) << 20;
    // The shortest wait a receiver's Retry-After can ask for.
    static constexpr std::chrono::milliseconds MinimumRetryAfterWait{1000};

    // Opens one of outgoing alerts' own files (`name` as the messages call it) after removing the
    // leftover of an interrupted save; one that exists but cannot be read is logged. False when not
    // opened; *missing then tells a file no start has written yet.
    static bool openOwnFile(QFile &file, const QString &path, const QString &name, SystemLog &log,
                            bool *missing = nullptr);

    // queuePath: the queue file; what it holds is read and sent at once.
    AlertDelivery(const Clock &clock, SystemLog &systemLog, const QString &queuePath,
                  const AlertDeliveryLimits &limits = {}, QObject *parent = nullptr);
    // Cuts off what is in progress; it stays in the queue file, written now if a write is due.
    ~AlertDelivery() override;

    // (body still waiting, later body) to the one body that says what both said.
    using Merge = std::function<QByteArray(const QByteArray &waiting, const QByteArray &later)>;

    // Later bodies for this target's lanes are merged into the one waiting behind the head.
    void setMerge(const QString &target, Merge merge);
    // Queues a body for the URL and sends it when the lane is free.
    void enqueue(const QString &target, const QString &url, const QByteArray &body);
    // Does the URL's lane hold anything not yet taken?
    bool hasPending(const QString &url) const;
    int queueLength() const { return int(m_items.size()); }
    // Attempts that ended taken (ok) or not, per target.
    quint64 attempts(const QString &target, bool ok) const { return m_attempts.value({target, ok}); }
    // Drops the deliveries older than the age limit (each with a log line).
    void dropExpired();

signals:
    // An attempt ended; status 0 when there was no answer.
    void attemptEnded(const QString &target, const QString &url, int status);
    void queueChanged(int length);

private:
    struct Item {
        QString target;
        QString url;
        QByteArray body;
        QDateTime created;
    };
    struct Lane {
        std::unique_ptr<HttpPostClient> client;
        QTimer retry;
        bool busy = false;
        int failures = 0; // consecutive failed attempts of the head delivery
    };

    Lane &lane(const QString &url);
    void pump(const QString &url);
    void finished(const QString &url, const HttpPostResult &result);
    qsizetype headOf(const QString &url) const;
    qsizetype lastOf(const QString &url) const;
    void removeAt(qsizetype index);
    void load();
    // Writes the queue file once the save delay has passed (changes meanwhile join that write).
    void save();
    void writeQueue();
    static QString shortBody(const QByteArray &body);

    const Clock &m_clock;
    SystemLog &m_systemLog;
    QString m_path;
    AlertDeliveryLimits m_limits;
    QList<Item> m_items; // in the order given
    std::map<QString, std::unique_ptr<Lane>> m_lanes;
    QMap<std::pair<QString, bool>, quint64> m_attempts;
    QMap<QString, Merge> m_merges; // by target
    QTimer m_saveTimer;
    QString m_saveProblem; // the last save failure told, so a lasting one is logged once
};
