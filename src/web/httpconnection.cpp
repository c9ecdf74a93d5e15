#include "web/httpconnection.h"

#include <QSslSocket>

#include <algorithm>

#include <sys/socket.h>

namespace {

// Slices of an answer handed to the socket at a time, and what Qt may read ahead of us: a
// connection holds about this much of our memory whatever its client does.
constexpr qint64 SliceBytes = 64 * 1024;
// After the last answer, how long the client gets to close its end.
constexpr int LingerMs = 2000;

} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, const HttpLimits &limits, QObject *parent)
    : QObject(parent), m_socket(socket), m_limits(limits), m_reader(limits.maxRequestBytes) {
    socket->setParent(this);
    // Beyond this Qt leaves the bytes with the system, whose flow control then slows the client.
    socket->setReadBufferSize(SliceBytes);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpConnection::timedOut);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::readRequests);
    const auto written = [this] {
        if (m_state == State::Writing)
            m_timer.start(m_limits.idleTimeoutMs); // the client reads: it is not idle
        writeMore();
    };
    // Over TLS, bytesWritten tells what was encrypted, before it even reaches the socket; only
    // encryptedBytesWritten tells what the system took.
    if (auto *tls = qobject_cast<QSslSocket *>(socket))
        connect(tls, &QSslSocket::encryptedBytesWritten, this, written);
    else
        connect(socket, &QTcpSocket::bytesWritten, this, written);
    connect(socket, &QTcpSocket::disconnected, this, &HttpConnection::drop);
    m_timer.start(m_limits.idleTimeoutMs);
}

qint64 HttpConnection::heldBytes() const {
    return m_reader.bufferedBytes() + m_socket->bytesAvailable() + unsentBytes();
}

qint64 HttpConnection::unsentBytes() const {
    const auto *tls = qobject_cast<const QSslSocket *>(m_socket);
    return m_socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
}

QHostAddress HttpConnection::peer() const {
    return m_socket->peerAddress();
}

void HttpConnection::readRequests() {
    if (m_state == State::Closing) {
        m_socket->skip(m_socket->bytesAvailable());
        return;
    }
    if (m_state != State::Reading)
        return; // the next request waits until this answer is out
    const bool started = m_reader.hasBytes();
    while (m_reader.room() > 0 && m_socket->bytesAvailable() > 0)
        m_reader.append(m_socket->read(std::min(m_reader.room(), m_socket->bytesAvailable())));
    // The deadline runs from a request's first byte and is not renewed by the ones after it.
    if (!started && m_reader.hasBytes())
        m_timer.start(m_limits.requestTimeoutMs);

    HttpRequest request;
    switch (m_reader.read(request)) {
    case HttpRequestReader::Status::Incomplete:
        return;
    case HttpRequestReader::Status::Malformed:
        refuse(400, "Bad Request");
        return;
    case HttpRequestReader::Status::TooLarge:
        refuse(413, "Payload Too Large");
        return;
    case HttpRequestReader::Status::Complete:
        m_state = State::Awaiting;
        m_keepAlive = request.keepAlive;
        m_timer.start(m_limits.idleTimeoutMs);
        emit requested(request);
        return;
    }
}

void HttpConnection::answer(const HttpAnswer &answer) {
    if (m_state != State::Awaiting)
        return;
    qsizetype length = 0;
    for (const QByteArray &part : answer.body)
        length += part.size();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + answer.reason + "\r\n";
    for (const auto &[name, value] : answer.headers)
        head += name + ": " + value + "\r\n";
    for (const auto &[name, value] : m_commonHeaders)
        head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    if (!m_keepAlive)
        head += "Connection: close\r\n";
    head += "\r\n";
    m_outgoing = QList<QByteArray>{head} + answer.body;
    m_outgoingOffset = 0;
    m_state = State::Writing;
    writeMore();
}

void HttpConnection::writeMore() {
    while (!m_outgoing.isEmpty() && unsentBytes() < SliceBytes) {
        const QByteArray &part = m_outgoing.constFirst();
        const qint64 slice = std::min<qint64>(SliceBytes, part.size() - m_outgoingOffset);
        m_socket->write(part.constData() + m_outgoingOffset, slice);
        m_outgoingOffset += slice;
        if (m_outgoingOffset == part.size()) {
            m_outgoing.removeFirst();
            m_outgoingOffset = 0;
        }
    }
    if (m_state != State::Writing || !m_outgoing.isEmpty() || unsentBytes() > 0)
        return;
    if (!m_keepAlive) {
        closeAfterAnswer();
        return;
    }
    m_state = State::Reading;
    if (m_reader.hasBytes())
        m_timer.start(m_limits.requestTimeoutMs);
    else
        m_timer.start(m_limits.idleTimeoutMs);
    // Whatever the client sent meanwhile is already buffered and will not be announced again.
    readRequests();
}

void HttpConnection::timedOut() {
    if (m_state == State::Reading && (m_reader.hasBytes() || m_socket->bytesAvailable() > 0)) {
        refuse(408, "Request Timeout");
        return;
    }
    // Idle between requests, a client that reads nothing of its answer, or one that never closes.
    drop();
}

void HttpConnection::refuse(int status, const QByteArray &reason) {
    m_state = State::Awaiting;
    m_keepAlive = false;
    m_timer.start(m_limits.idleTimeoutMs);
    answer({status, reason, {{"Content-Type", "text/plain; charset=utf-8"}}, {reason + '\n'}});
}

void HttpConnection::closeAfterAnswer() {
    m_state = State::Closing;
    ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
    m_timer.start(LingerMs);
    readRequests();
}

void HttpConnection::drop() {
    disconnect(m_socket, nullptr, this, nullptr);
    m_timer.stop();
    m_state = State::Closing;
    m_socket->abort();
    deleteLater();
}
