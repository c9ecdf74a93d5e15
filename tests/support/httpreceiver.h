#pragma once

// A small HTTP receiver on 127.0.0.1 for the alert senders: it answers each request as planned
// (taken, 500, 429 with Retry-After, no answer at all, or a cut connection) and records the bodies.

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <deque>

#include <sys/socket.h>

enum class ReceiverAnswer { Ok, ServerError, TooMany, Hang, Reset, BadRequest };

class HttpReceiver : public QObject {
public:
    // port 0: any free port.
    explicit HttpReceiver(quint16 port = 0) {
        m_clock.start();
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_server.listen(QHostAddress::LocalHost, port);
    }

    QString url(const QString &path = QStringLiteral("/hook")) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    quint16 port() const { return m_server.serverPort(); }
    // The answers to the next requests, in order; once used up every request is taken (200).
    void plan(const QList<ReceiverAnswer> &answers) { m_plan.assign(answers.begin(), answers.end()); }
    // Stops answering and listening: connections are refused.
    void close() { m_server.close(); }

    QList<QByteArray> taken;           // bodies answered 200, in order
    QList<ReceiverAnswer> given;       // every answer given, in order
    QList<QByteArray> paths;           // every request's path, in order
    QList<qint64> arrivedMs;           // when each request was read, from the receiver's start
    int hanging = 0;                   // requests left without an answer right now
    int retryAfterSeconds = 1;

private:
    void read(QTcpSocket *socket) {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray &line : buffer.left(end).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.toLower().startsWith("content-length:"))
                length = trimmed.mid(15).trimmed().toLongLong();
        }
        if (buffer.size() < end + 4 + length)
            return;
        const QByteArray body = buffer.mid(end + 4, length);
        paths << buffer.left(buffer.indexOf("\r\n")).split(' ').value(1);
        m_buffers.remove(socket);
        const ReceiverAnswer answer = m_plan.empty() ? ReceiverAnswer::Ok : m_plan.front();
        if (!m_plan.empty())
            m_plan.pop_front();
        given << answer;
        arrivedMs << m_clock.elapsed();
        const auto reply = [socket](const QByteArray &status, const QByteArray &extra = {}) {
            socket->write("HTTP/1.1 " + status + "\r\nContent-Length: 0\r\nConnection: close\r\n" + extra + "\r\n");
            socket->disconnectFromHost();
        };
        switch (answer) {
        case ReceiverAnswer::Ok:
            taken << body;
            reply("200 OK");
            break;
        case ReceiverAnswer::ServerError:
            reply("500 Internal Server Error");
            break;
        case ReceiverAnswer::BadRequest:
            reply("400 Bad Request");
            break;
        case ReceiverAnswer::TooMany:
            reply("429 Too Many Requests", "Retry-After: " + QByteArray::number(retryAfterSeconds) + "\r\n");
            break;
        case ReceiverAnswer::Hang:
            ++hanging;
            QObject::connect(socket, &QTcpSocket::disconnected, this, [this] { --hanging; });
            break;
        case ReceiverAnswer::Reset:
            {
                // Linger 0: the close sends a reset instead of an orderly end.
                const linger hard{1, 0};
                ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            }
            socket->abort();
            socket->deleteLater();
            break;
        }
    }

    QElapsedTimer m_clock;
    QTcpServer m_server;
    std::deque<ReceiverAnswer> m_plan;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
