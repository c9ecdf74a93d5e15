#pragma once

#include <QByteArray>

// One request as far as the status server cares: what is asked, the credentials it carries and
// whether the client wants the connection kept open afterwards.
struct HttpRequest {
    QByteArray method;
    QByteArray path;          // the target without its query
    QByteArray authorization; // the Authorization header's value; empty without one
    bool keepAlive = true;
};

// Reads HTTP/1.0 and HTTP/1.1 requests from the bytes of one connection, one at a time. It holds
// at most one request's worth of bytes (the limit plus one, to tell a request that is too large);
// what follows a complete request stays for the next call.
class HttpRequestReader final {
public:
    enum class Status {
        Incomplete, // more bytes are needed
        Complete,   // a request was taken from the front
        Malformed,  // not a request this server understands: answer 400 and close
        TooLarge,   // more than the limit before the request ended: answer 413 and close
    };

    explicit HttpRequestReader(qint64 maxRequestBytes);

    // How many more bytes the reader takes now.
    qint64 room() const { return m_maxBytes + 1 - m_buffer.size(); }
    void append(const QByteArray &bytes);
    // True while bytes of a next request wait.
    bool hasBytes() const { return !m_buffer.isEmpty(); }
    qint64 bufferedBytes() const { return m_buffer.size(); }

    // Reads on from where the last call stopped. Complete fills `request` and drops the request's
    // bytes; after Malformed or TooLarge the reader is spent.
    Status read(HttpRequest &request);

private:
    // The outcome of one line of the head.
    enum class Line { Next, HeadEnded, Malformed };
    Line takeLine(QByteArrayView line);
    Line takeRequestLine(QByteArrayView line);
    Line takeHeader(QByteArrayView line);
    void startOver();

    qint64 m_maxBytes;
    QByteArray m_buffer;
    // Parse state of the request at the front of m_buffer.
    qsizetype m_lineStart = 0; // where the next unread line of the head begins
    bool m_requestLineRead = false;
    bool m_http10 = false;
    bool m_connectionClose = false;
    bool m_connectionKeepAlive = false;
    qint64 m_contentLength = -1; // -1 while none was given
    qsizetype m_headEnd = -1;    // offset just past the empty line, -1 until seen
    HttpRequest m_request;
};
