/*
 * Runs the status server over a listener and its connections. accept drains pending sockets,
 * refuses those over the connection limit with a 503 (or an abort for TLS) and wraps the rest in
 * HttpConnection objects it tracks until they are destroyed. Each request goes through answer,
 * which waits for the authenticator's verdict, then serve, which maps the path to a page and lets
 * the publisher deliver a shared body. When a burst of at least BurstConnections open connections
 * has fully closed, finished bodies are dropped and, on glibc, freed heap memory is handed back.
 */
#include "web/statusserver.h"

#include "evaluation/systemlog.h"
#include "station/station.h"
#include "web/httplistener.h"
#include "web/statuspages.h"

#include <QSslSocket>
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

// The headers of every answer: ours, each replaced by the web configuration's own of that name,
// and the configuration's others after them.
QList<std::pair<QByteArray, QByteArray>> answerHeaders(const QList<std::pair<QByteArray, QByteArray>> &configured) {
    QList<std::pair<QByteArray, QByteArray>> headers = {
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "deny"},
        {"Content-Security-Policy", statuspages::contentSecurityPolicy()},
    };
    // Names match case-insensitively, and the search also covers names already appended, so a
    // later configured duplicate replaces the earlier one in place instead of adding a second
    // header.
    for (const auto &[name, value] : configured) {
        const auto same = std::find_if(headers.begin(), headers.end(), [&name](const auto &header) {
            return header.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (same != headers.end())
            same->second = value;
        else
            headers.append(std::pair<QByteArray, QByteArray>(name, value));
    }
    return headers;
}

// Added to each /metrics answer rather than kept in the shared body, so the count is current even
// when the body is reused.
QByteArray authFailuresFamily(quint64 failures) {
    return "# HELP zotowl_http_auth_failures_total Requests and TLS connections of the status server refused "
           "for their credentials.\n# TYPE zotowl_http_auth_failures_total counter\nzotowl_http_auth_failures_total " +
           QByteArray::number(failures) + '\n';
}

} // namespace

StatusServer::StatusServer(Station &station, const HttpLimits &limits, const AuthPolicy &authPolicy, QObject *parent)
    : QObject(parent), m_station(station), m_publisher(station), m_limits(limits), m_auth(authPolicy),
      m_headers(answerHeaders({})) {
    connect(&m_auth, &BasicAuthenticator::failureToTell, this, &StatusServer::tellFailure);
}

StatusServer::~StatusServer() {
    stop();
}

void StatusServer::setWebConfig(const WebConfig &config) {
    m_web = config;
    m_headers = answerHeaders(config.headers);
    m_auth.setUsers(config.users);
    // Only the listener changes; connections it already accepted keep the TLS they started with.
    if (m_tcp)
        m_tcp->setTls(config.tls, config.tlsSettings);
}

bool StatusServer::start(const QHostAddress &address, quint16 port) {
    // Starting again first closes the old listener and its connections.
    stop();
    auto *tcp = new HttpListener(this);
    tcp->setTls(m_web.tls, m_web.tlsSettings);
    // A burst of connections is taken in and answered (503) rather than left to the kernel's
    // retries.
    tcp->setListenBacklogSize(256);
    if (!tcp->listen(address, port)) {
        m_error = tcp->errorString();
        // On a failed bind nothing is kept: m_tcp stays null and isListening is false.
        delete tcp;
        return false;
    }
    m_error.clear();
    m_tcp = tcp;
    connect(tcp, &QTcpServer::newConnection, this, &StatusServer::accept);
    connect(tcp, &HttpListener::refused, this,
            [this](const QString &peer, const QString &reason) { m_auth.recordFailure(QHostAddress(peer), reason); });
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
    // One signal may cover several sockets, so all pending ones are taken in this loop.
    while (QTcpSocket *socket = m_tcp->nextPendingConnection()) {
        // Only tracked connections count; refused sockets never enter m_connections.
        if (m_connections.size() >= m_limits.maxConnections) {
            refuse(socket);
            continue;
        }
        auto *connection = new HttpConnection(socket, m_limits, m_tcp);
        connection->setCommonHeaders(m_headers);
        m_connections.insert(connection);
        // The peak feeds the burst test in connectionClosed.
        m_peakConnections = std::max(m_peakConnections, int(m_connections.size()));
        connect(connection, &HttpConnection::requested, this,
                [this, connection](const HttpRequest &request) { answer(connection, request); });
        // m_connections holds raw pointers; removing each on destruction keeps it from holding a
        // dead one.
        connect(connection, &QObject::destroyed, this, [this, connection] { connectionClosed(connection); });
    }
}

void StatusServer::refuse(QTcpSocket *socket) {
    if (qobject_cast<QSslSocket *>(socket)) {
        // Its handshake has only begun: there is no way to tell it why.
        socket->abort();
        socket->deleteLater();
        return;
    }
    // A plain socket gets the 503, then deletes itself once the peer has disconnected.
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
    // The verdict may come later through the callback, so the request is captured by copy and the
    // connection is passed as context.
    m_auth.check(connection->peer(), request.authorization, connection,
                 [this, connection, request](BasicAuthenticator::Verdict verdict) {
                     switch (verdict) {
                     case BasicAuthenticator::Verdict::Allowed:
                         serve(connection, request);
                         return;
                     case BasicAuthenticator::Verdict::Refused: {
                         HttpAnswer refused = plainAnswer(401, "Unauthorized", "unauthorized\n");
                         refused.headers.append(std::pair<QByteArray, QByteArray>(
                             "WWW-Authenticate", "Basic realm=\"ZOT-OWL\", charset=\"UTF-8\""));
                         connection->answer(refused);
                         return;
                     }
                     case BasicAuthenticator::Verdict::LockedOut:
                         connection->answer(plainAnswer(429, "Too Many Requests", "too many failed attempts\n"));
                         return;
                     }
                 });
}

void StatusServer::serve(HttpConnection *connection, const HttpRequest &request) {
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
    // The path is checked first: an unknown path gets 404 for any method, a known one 405 for
    // anything but GET.
    if (request.method != "GET") {
        HttpAnswer refused = plainAnswer(405, "Method Not Allowed", "GET only\n");
        refused.headers.append(std::pair<QByteArray, QByteArray>("Allow", "GET"));
        connection->answer(refused);
        return;
    }
    // The connection is the context: if it is gone before the body is built, this delivery is
    // skipped.
    m_publisher.request(page, connection, [this, page, connection, type](const StatusPublisher::Body &body) {
        HttpAnswer answer{200, "OK", {{"Content-Type", type}, {"Cache-Control", "no-store"}}, body};
        if (page == StatusPage::Metrics)
            answer.body.prepend(authFailuresFamily(m_auth.failures()));
        connection->answer(answer);
    });
}

void StatusServer::tellFailure(const QString &peer, const QString &what, int attempts) {
    m_station.systemLog().SysLoging(AuthFailureCode,
                                    QStringLiteral("HTTPの認証失敗 %1 (%2) %3回").arg(peer, what).arg(attempts));
}

void StatusServer::connectionClosed(HttpConnection *connection) {
    m_connections.remove(connection);
    // A peak of 10 with the last connection closing resets the peak and releases memory; a peak
    // below 8 keeps the peak as it is, so it can build up over later connections.
    if (!m_connections.isEmpty() || m_peakConnections < BurstConnections)
        return;
    m_peakConnections = 0;
    m_publisher.dropFinishedBodies();
#if defined(__GLIBC__)
    // glibc's malloc_trim(0) returns as much free heap memory as it can to the system.
    malloc_trim(0);
#endif
}
