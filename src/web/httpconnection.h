#pragma once

#include "web/httprequestreader.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>

#include <utility>

class QTcpSocket;

// Limits that keep a slow or hostile client from holding the UI thread or memory.
struct HttpLimits {
    int maxConnections = 32;        // open connections at a time; more are answered 503 and closed
    qint64 maxRequestBytes = 16384; // bytes one request may hold; more: 413, closed
    int idleTimeoutMs = 10000;   // a connection with nothing to do, or whose client reads nothing, this long is closed
    int requestTimeoutMs = 5000; // a request must arrive whole this long after its first byte; else 408, closed
};

// One answer: status, headers besides Content-Length and Connection, and the body in parts that
// are written one after the other (shared with every other connection given the same bytes).
struct HttpAnswer {
    int status = 200;
    QByteArray reason = "OK";
    QList<std::pair<QByteArray, QByteArray>> headers;
    QList<QByteArray> body;
};

// One client connection: reads a request, reports it, writes its answer, and only then reads the
// next, so a client that sends many requests and reads nothing holds one answer, not all of them.
// The answer goes out in slices as the system takes them, never copied whole into the socket (over
// TLS: never encrypted ahead of what the system takes).
// Deletes itself once closed.
class HttpConnection final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpConnection)

public:
    HttpConnection(QTcpSocket *socket, const HttpLimits &limits, QObject *parent = nullptr);

    // Headers added to every answer of this connection, its refusals included.
    void setCommonHeaders(const QList<std::pair<QByteArray, QByteArray>> &headers) { m_commonHeaders = headers; }
    // Sends the answer to the request last reported by `requested`.
    void answer(const HttpAnswer &answer);
    QHostAddress peer() const;
    // Bytes of this connection in our memory: request bytes read and not yet handled, answer bytes
    // not yet taken by the system.
    qint64 heldBytes() const;

signals:
    void requested(const HttpRequest &request);

private:
    enum class State {
        Reading,  // waiting for (the rest of) a request
        Awaiting, // a request was reported; its answer has not come yet
        Writing,  // the answer is going out
        Closing,  // the last answer went out; the client's end is awaited
    };

    void readRequests();
    void writeMore();
    void timedOut();
    // Answers with `status` and closes: the request cannot be served.
    void refuse(int status, const QByteArray &reason);
    // Ends our side after the last answer and lets the client close, so nothing it still sends
    // turns into a reset that could destroy the answer before it was read.
    void closeAfterAnswer();
    void drop();
    // Answer bytes handed to the socket and not yet taken by the system (encrypted ones included).
    qint64 unsentBytes() const;

    QTcpSocket *m_socket;
    HttpLimits m_limits;
    HttpRequestReader m_reader;
    State m_state = State::Reading;
    bool m_keepAlive = true;
    QList<std::pair<QByteArray, QByteArray>> m_commonHeaders;
    QList<QByteArray> m_outgoing;   // what is still to be handed to the socket
    qsizetype m_outgoingOffset = 0; // into m_outgoing's first part
    QTimer m_timer;
};
