#pragma once

#include "web/basicauth.h"
#include "web/httpconnection.h"
#include "web/statuspublisher.h"
#include "web/webconfig.h"

#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QString>

class HttpListener;
class QTcpSocket;
class Station;

// The read-only status server: GET "/" (status page), "/api/v1/states" (JSON) and "/metrics"
// (Prometheus text), answered from a recent snapshot of the station. Any other path is 404, any
// other method 405, a request it cannot read 400. It counts open connections and refuses those
// above the limit; each connection bounds what its client may send and hold (HttpConnection).
// A web configuration adds TLS, basic authentication (401 without the right password, 429 while
// an address is locked out) and headers; the security headers go on every answer in any case.
class StatusServer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusServer)

public:
    // The system-log code of an authentication failure (a wrong password, a refused client
    // certificate), told at most once a minute per address.
    static constexpr int AuthFailureCode = 960;

    explicit StatusServer(Station &station, const HttpLimits &limits = HttpLimits(),
                          const AuthPolicy &authPolicy = AuthPolicy(), QObject *parent = nullptr);
    ~StatusServer() override;

    // TLS, users and headers for what comes from now on; connections open keep their TLS.
    void setWebConfig(const WebConfig &config);
    // Starts listening; false with errorString when the address cannot be bound.
    bool start(const QHostAddress &address, quint16 port);
    void stop();
    bool isListening() const;
    quint16 port() const;
    QString errorString() const { return m_error; }
    int openConnections() const { return int(m_connections.size()); }
    // Bytes the open connections hold in our memory (answers shared between them not counted).
    qint64 heldBytes() const;
    StatusPublisher &publisher() { return m_publisher; }
    // The alert delivery figures of /metrics come from there; none while outgoing alerts are off.
    void setAlertForwarder(AlertForwarder *forwarder) { m_publisher.setAlertForwarder(forwarder); }

    quint64 authFailures() const { return m_auth.failures(); }

private:
    void accept();
    void serve(HttpConnection *connection, const HttpRequest &request);
    void tellFailure(const QString &peer, const QString &what, int attempts);
    void refuse(QTcpSocket *socket);
    void answer(HttpConnection *connection, const HttpRequest &request);
    void connectionClosed(HttpConnection *connection);

    Station &m_station;
    StatusPublisher m_publisher;
    HttpLimits m_limits;
    BasicAuthenticator m_auth;
    WebConfig m_web;
    QList<std::pair<QByteArray, QByteArray>> m_headers; // on every answer
    HttpListener *m_tcp = nullptr;
    QSet<HttpConnection *> m_connections;
    int m_peakConnections = 0; // since memory was last handed back
    QString m_error;
};
