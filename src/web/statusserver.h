#pragma once

#include "web/httpconnection.h"
#include "web/statuspublisher.h"

#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QString>

class QTcpServer;
class QTcpSocket;
class Station;

// The read-only status server: GET "/" (status page), "/api/v1/states" (JSON) and "/metrics"
// (Prometheus text), answered from a recent snapshot of the station. Any other path is 404, any
// other method 405, a request it cannot read 400. It counts open connections and refuses those
// above the limit; each connection bounds what its client may send and hold (HttpConnection).
class StatusServer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusServer)

public:
    explicit StatusServer(Station &station, const HttpLimits &limits = HttpLimits(), QObject *parent = nullptr);
    ~StatusServer() override;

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

private:
    void accept();
    void refuse(QTcpSocket *socket);
    void answer(HttpConnection *connection, const HttpRequest &request);
    void connectionClosed(HttpConnection *connection);

    StatusPublisher m_publisher;
    HttpLimits m_limits;
    QTcpServer *m_tcp = nullptr;
    QSet<HttpConnection *> m_connections;
    int m_peakConnections = 0; // since memory was last handed back
    QString m_error;
};
