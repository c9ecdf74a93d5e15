#include "web/statusserver.h"

#include "web/statuspages.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <initializer_list>

namespace {

using StatusCode = QHttpServerResponder::StatusCode;

// Answers written straight to a socket the HTTP server never sees (or no longer reads).
void writeRefusal(QTcpSocket *socket, const QByteArray &statusLine) {
    socket->write("HTTP/1.1 " + statusLine + "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
    socket->disconnectFromHost();
}

// A 200 answer whose body is `parts`, one after the other.
void writeAnswer(QHttpServerResponder &responder, const QByteArray &type, std::initializer_list<QByteArray> parts) {
    qsizetype length = 0;
    for (const QByteArray &part : parts)
        length += part.size();
    responder.writeStatusLine(StatusCode::Ok);
    responder.writeHeaders({{"Content-Type", type},
                            {"Cache-Control", "no-store"},
                            {"X-Content-Type-Options", "nosniff"},
                            {"Content-Length", QByteArray::number(length)}});
    for (const QByteArray &part : parts)
        responder.writeBody(part);
}

} // namespace

GuardedTcpServer::GuardedTcpServer(const HttpLimits &limits, QObject *parent)
    : QTcpServer(parent), m_limits(limits) {
    // A burst of connections is taken in and answered (503) rather than left to the kernel's
    // retries.
    setListenBacklogSize(256);
}

void GuardedTcpServer::incomingConnection(qintptr handle) {
    if (m_open >= m_limits.maxConnections) {
        refuse(handle);
        return;
    }
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    guard(socket);
    addPendingConnection(socket);
}

void GuardedTcpServer::refuse(qintptr handle) {
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // A peer that never reads must not keep the refused socket alive.
    QTimer::singleShot(1000, socket, [socket] { socket->abort(); socket->deleteLater(); });
    writeRefusal(socket, "503 Service Unavailable");
}

void GuardedTcpServer::guard(QTcpSocket *socket) {
    ++m_open;
    QPointer<GuardedTcpServer> self(this);
    connect(socket, &QObject::destroyed, this, [self] {
        if (self)
            --self->m_open;
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);

    auto *idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->setInterval(m_limits.idleTimeoutMs);
    connect(idle, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    idle->start();

    // Connected before the HTTP server's own reader, so this sees every chunk first. What the
    // server left in the buffer after its turn is not counted again; a buffer it leaves full is
    // a request larger than any this server answers.
    struct Count {
        qint64 received = 0; // bytes since the last answer
        qint64 leftover = 0; // bytes still buffered after the last read
        bool overflowed = false;
    };
    auto count = std::make_shared<Count>();
    const qint64 limit = m_limits.maxRequestBytes;
    const auto overflow = [socket, count] {
        count->overflowed = true;
        socket->readAll();
        writeRefusal(socket, "413 Payload Too Large");
    };
    connect(socket, &QTcpSocket::readyRead, socket, [socket, idle, count, limit, overflow] {
        idle->start();
        if (count->overflowed) {
            socket->readAll();
            return;
        }
        count->received += socket->bytesAvailable() - count->leftover;
        if (count->received > limit) {
            overflow();
            return;
        }
        QTimer::singleShot(0, socket, [socket, count, limit, overflow] {
            if (count->overflowed)
                return;
            count->leftover = socket->bytesAvailable();
            if (count->leftover >= limit)
                overflow();
        });
    });
    // An answer went out: the next request on this connection starts a new count.
    connect(socket, &QTcpSocket::bytesWritten, socket, [idle, count] {
        idle->start();
        if (!count->overflowed)
            count->received = count->leftover;
    });
}

StatusServer::StatusServer(Station &station, const HttpLimits &limits, QObject *parent)
    : QAbstractHttpServer(parent), m_cache(station), m_limits(limits) {}

StatusServer::~StatusServer() {
    stop();
}

bool StatusServer::start(const QHostAddress &address, quint16 port) {
    stop();
    auto *tcp = new GuardedTcpServer(m_limits, this);
    if (!tcp->listen(address, port)) {
        m_error = tcp->errorString();
        delete tcp;
        return false;
    }
    m_error.clear();
    m_tcp = tcp;
    bind(tcp);
    return true;
}

void StatusServer::stop() {
    if (!m_tcp)
        return;
    m_tcp->close();
    delete m_tcp;
    m_tcp = nullptr;
}

bool StatusServer::isListening() const {
    return m_tcp && m_tcp->isListening();
}

quint16 StatusServer::port() const {
    return isListening() ? m_tcp->serverPort() : 0;
}

int StatusServer::openConnections() const {
    return m_tcp ? m_tcp->openConnections() : 0;
}

bool StatusServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    const QString path = request.url().path();
    if (path != QLatin1String("/") && path != QLatin1String("/api/v1/states") && path != QLatin1String("/metrics"))
        return false; // missingHandler: 404

    QHttpServerResponder responder = makeResponder(request, socket);
    if (request.method() != QHttpServerRequest::Method::Get) {
        responder.write(QByteArrayLiteral("GET only\n"),
                        {{"Content-Type", "text/plain; charset=utf-8"}, {"Allow", "GET"}},
                        StatusCode::MethodNotAllowed);
        return true;
    }
    if (path == QLatin1String("/")) {
        writeAnswer(responder, "text/html; charset=utf-8", {statuspages::html(m_cache.snapshot())});
    } else if (path == QLatin1String("/api/v1/states")) {
        writeAnswer(responder, "application/json", {statuspages::json(m_cache.snapshot())});
    } else {
        // The exposition goes out in its two parts; a quiet site's outlet part is not copied.
        const StatusCache::MetricsText text = m_cache.metrics();
        writeAnswer(responder, "text/plain; version=0.0.4; charset=utf-8", {text.outletFamilies, text.liveFamilies});
    }
    return true;
}

void StatusServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    makeResponder(request, socket)
        .write(QByteArrayLiteral("not found\n"), {{"Content-Type", "text/plain; charset=utf-8"}},
               StatusCode::NotFound);
}
