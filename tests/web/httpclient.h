#pragma once

// A plain HTTP/1.1 client over a real loopback socket that keeps the event loop running, since
// the server under test lives on the same thread.

#include "support/stationrig.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>

namespace httpclient {

struct Response {
    bool complete = false; // the whole answer arrived
    bool closed = false;   // the server closed the connection
    int status = 0;
    QByteArray head;
    QByteArray body;

    QByteArray header(const QByteArray &name) const {
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
    QString text() const { return QString::fromUtf8(body); }
};

inline Response parse(const QByteArray &raw) {
    Response response;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return response;
    response.head = raw.left(end);
    response.body = raw.mid(end + 4);
    const QList<QByteArray> statusLine = response.head.left(response.head.indexOf('\r')).split(' ');
    response.status = statusLine.value(1).toInt();
    const QByteArray length = response.header("Content-Length");
    response.complete = length.isEmpty() || response.body.size() >= length.toLongLong();
    return response;
}

// Sends `request` as it is and reads until the answer is complete or the server closes.
inline Response exchange(quint16 port, const QByteArray &request) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!stationrig::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000))
        return {};
    socket.write(request);
    QByteArray raw;
    bool closed = false;
    QObject::connect(&socket, &QTcpSocket::disconnected, [&closed] { closed = true; });
    stationrig::waitUntil([&] {
        raw += socket.readAll();
        return closed || parse(raw).complete;
    });
    raw += socket.readAll();
    Response response = parse(raw);
    response.closed = closed;
    return response;
}

inline Response get(quint16 port, const QByteArray &path) {
    return exchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

} // namespace httpclient
