#include "web/statusserver.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Open connections from which the last one closing counts as the end of a burst, after which the
// freed answers and buffers go back to the system instead of staying with the allocator.
constexpr int BurstConnections = 8;

HttpAnswer plainAnswer(int status, const QByteArray &reason, const QByteArray &text) {
    return {status, reason, {{"Content-Type", "text/plain; charset=utf-8"}}, {text}};
}

} // namespace

StatusServer::StatusServer(Station &station, const HttpLimits &limits, QObject *parent)
    : QObject(parent), m_publisher(station), m_limits(limits) {}

StatusServer::~StatusServer() {
    stop();
}

bool StatusServer::start(const QHostAddress &address, quint16 port) {
    stop();
    auto *tcp = new QTcpServer(this);
    // A burst of connections is taken in and answered (503) rather than left to the kernel's
    // retries.
    tcp->setListenBacklogSize(256);
    if (!tcp->listen(address, port)) {
        m_error = tcp->errorString();
        delete tcp;
        return false;
    }
    m_error.clear();
    m_tcp = tcp;
    connect(tcp, &QTcpServer::newConnection, this, &StatusServer::accept);
    return true;
}

void StatusServer::stop() {
    if (!m_tcp)
        return;
    m_tcp->close();
    delete m_tcp; // and every connection with it
    m_tcp = nullptr;
}

bool StatusServer::isListening() const {
    return m_tcp && m_tcp->isListening();
}

quint16 StatusServer::port() const {
    return isListening() ? m_tcp->serverPort() : 0;
}

qint64 StatusServer::heldBytes() const {
    qint64 bytes = 0;
    for (const HttpConnection *connection : m_connections)
        bytes += connection->heldBytes();
    return bytes;
}

void StatusServer::accept() {
    while (QTcpSocket *socket = m_tcp->nextPendingConnection()) {
        if (m_connections.size() >= m_limits.maxConnections) {
            refuse(socket);
            continue;
        }
        auto *connection = new HttpConnection(socket, m_limits, m_tcp);
        m_connections.insert(connection);
        m_peakConnections = std::max(m_peakConnections, int(m_connections.size()));
        connect(connection, &HttpConnection::requested, this,
                [this, connection](const HttpRequest &request) { answer(connection, request); });
        connect(connection, &QObject::destroyed, this, [this, connection] { connectionClosed(connection); });
    }
}

void StatusServer::refuse(QTcpSocket *socket) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // A peer that never reads must not keep the refused socket alive.
    QTimer::singleShot(1000, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->write("HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
    socket->disconnectFromHost();
}

void StatusServer::answer(HttpConnection *connection, const HttpRequest &request) {
    StatusPage page;
    QByteArray type;
    if (request.path == "/") {
        page = StatusPage::Html;
        type = "text/html; charset=utf-8";
    } else if (request.path == "/api/v1/states") {
        page = StatusPage::Json;
        type = "application/json";
    } else if (request.path == "/metrics") {
        page = StatusPage::Metrics;
        type = "text/plain; version=0.0.4; charset=utf-8";
    } else {
        connection->answer(plainAnswer(404, "Not Found", "not found\n"));
        return;
    }
    if (request.method != "GET") {
        HttpAnswer refused = plainAnswer(405, "Method Not Allowed", "GET only\n");
        refused.headers.append(std::pair<QByteArray, QByteArray>("Allow", "GET"));
        connection->answer(refused);
        return;
    }
    m_publisher.request(page, connection, [connection, type](const StatusPublisher::Body &body) {
        connection->answer({200,
                            "OK",
                            {{"Content-Type", type}, {"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}},
                            body});
    });
}

void StatusServer::connectionClosed(HttpConnection *connection) {
    m_connections.remove(connection);
    if (!m_connections.isEmpty() || m_peakConnections < BurstConnections)
        return;
    m_peakConnections = 0;
    m_publisher.dropFinishedBodies();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
