#pragma once

#include "web/statussnapshot.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>

class Station;

// Limits that keep a slow or hostile client from holding the UI thread or memory.
struct HttpLimits {
    int maxConnections = 32;          // open connections at a time; more are answered 503 and closed
    qint64 maxRequestBytes = 16384;   // bytes a connection may send before its answer; more: 413, closed
    int idleTimeoutMs = 10000;        // a connection silent this long is closed
};

// The listening socket in front of the HTTP server: it counts open connections, refuses those
// above the limit, bounds what each may send and closes idle ones.
class GuardedTcpServer final : public QTcpServer {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GuardedTcpServer)

public:
    explicit GuardedTcpServer(const HttpLimits &limits, QObject *parent = nullptr);

    int openConnections() const { return m_open; }

protected:
    void incomingConnection(qintptr handle) override;

private:
    void refuse(qintptr handle);
    void guard(QTcpSocket *socket);

    HttpLimits m_limits;
    int m_open = 0;
};

// The read-only status server: GET "/" (status page), "/api/v1/states" (JSON) and "/metrics"
// (Prometheus text), answered from the station's state at the time of the request. Any other
// path is 404, any other method 405. Nothing runs while nobody asks; a request rebuilds only what
// changed since the one before.
class StatusServer final : public QAbstractHttpServer {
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
    int openConnections() const;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    StatusCache m_cache;
    HttpLimits m_limits;
    GuardedTcpServer *m_tcp = nullptr;
    QString m_error;
};
