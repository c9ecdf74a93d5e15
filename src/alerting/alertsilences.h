#pragma once

#include "alerting/alertset.h"

#include <QDateTime>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class SystemLog;

// Keeps one alert manager silence per acknowledged outlet and alert manager: created when the
// outlet is acknowledged, expired when the acknowledgement is withdrawn or the alert ends. An
// acknowledgement kept until the recovery has no end of its own, so its silence gets a rolling
// end that is pushed forward while the outlet is still acknowledged. The silence ids are kept in a
// file of their own (one JSON line each), so a restart goes on with the same silences.
class AlertSilences final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlertSilences)

public:
    static constexpr qint64 RollingSeconds = 600;      // a rolling end's distance from now
    static constexpr qint64 ExtendBeforeSeconds = 300; // pushed forward once this close
    static constexpr qint64 RetrySeconds = 30;         // after a failed request

    AlertSilences(SystemLog &log, const QString &path, const QStringList &baseUrls, QObject *parent = nullptr);

    // Creates, extends and expires silences so they follow the acknowledged alerts.
    void update(const QList<OutgoingAlert> &alerts, const QDateTime &now);
    // Whether any silence is made, on its way or still to expire (update has work by time).
    bool any() const { return !m_silences.isEmpty(); }

private:
    struct Silence {
        QString baseUrl;
        QString fingerprint;
        QString id; // empty until the manager answered the creation
        QDateTime endsAt;
        QString comment;
        bool busy = false; // a request is on its way
        bool gone = false; // no longer wanted: expire, then forget
        QDateTime retryAt; // after a failure
    };

    void post(Silence &silence, const OutgoingAlert &alert, const QDateTime &now);
    void expire(Silence &silence, const QDateTime &now);
    void failed(const QString &baseUrl, const QString &what);
    void restore();
    void write();
    Silence *find(const QString &baseUrl, const QString &fingerprint);

    SystemLog &m_log;
    QString m_path;
    QStringList m_baseUrls;
    QList<Silence> m_silences;
    QSet<QString> m_failing; // base URLs whose last request failed, told once
    QNetworkAccessManager m_network;
};
