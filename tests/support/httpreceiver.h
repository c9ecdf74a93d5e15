#pragma once

// A small HTTP receiver on 127.0.0.1 for the alert senders: it answers each request as planned
// (taken, 500, 429 with Retry-After, 400 with a reason, a redirect, no answer at all, or a cut
// connection) and records the bodies.
// Given a certificate and key it speaks HTTPS, and may change its certificate while it runs.

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <deque>
#include <memory>

#include <sys/socket.h>

enum class ReceiverAnswer { Ok, ServerError, TooMany, Hang, Reset, BadRequest, Redirect };

class HttpReceiver : public QObject {
public:
    // port 0: any free port.
    explicit HttpReceiver(quint16 port = 0) : m_server(std::make_unique<QTcpServer>()) { listen(port); }

    // HTTPS with that certificate and key (PEM files) on 127.0.0.1; isListening() is false when
    // they cannot be read.
    HttpReceiver(const QString &certificateFile, const QString &keyFile, quint16 port = 0) {
        auto server = std::make_unique<QSslServer>();
        m_tls = server.get();
        QObject::connect(server.get(), &QSslServer::startedEncryptionHandshake, this,
                         [this](QSslSocket *) { ++handshakes; });
        m_server = std::move(server);
        if (setCertificate(certificateFile, keyFile))
            listen(port);
    }

    // The certificate of the connections that come from now on (HTTPS only).
    bool setCertificate(const QString &certificateFile, const QString &keyFile) {
        QFile certificate(certificateFile);
        QFile key(keyFile);
        if (!m_tls || !certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
            return false;
        const QList<QSslCertificate> chain = QSslCertificate::fromData(certificate.readAll(), QSsl::Pem);
        const QByteArray keyText = key.readAll();
        QSslKey privateKey(keyText, QSsl::Ec, QSsl::Pem);
        if (privateKey.isNull())
            privateKey = QSslKey(keyText, QSsl::Rsa, QSsl::Pem);
        if (chain.isEmpty() || privateKey.isNull())
            return false;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificateChain(chain);
        configuration.setPrivateKey(privateKey);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_tls->setSslConfiguration(configuration);
        return true;
    }

    bool isListening() const { return m_server->isListening(); }
    QString url(const QString &path = QStringLiteral("/hook")) const {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
            .arg(m_server->serverPort())
            .arg(path);
    }
    quint16 port() const { return m_server->serverPort(); }
    // The answers to the next requests, in order; once used up every request is taken (200).
    void plan(const QList<ReceiverAnswer> &answers) { m_plan.assign(answers.begin(), answers.end()); }
    // Stops answering and listening: connections are refused.
    void close() { m_server->close(); }

    QList<QByteArray> taken;           // bodies answered 200, in order
    QList<ReceiverAnswer> given;       // every answer given, in order
    QList<QByteArray> paths;           // every request's path, in order
    QList<qint64> arrivedMs;           // when each request was read, from the receiver's start
    int hanging = 0;                   // requests left without an answer right now
    QByteArray retryAfter = "1";       // the 429's Retry-After value
    QByteArray refusal;                // the 400's body
    QByteArray redirectStatus = "307 Temporary Redirect";
    QString redirectTo;                // the redirect's Location; this receiver's /moved when empty
    int handshakes = 0;                // HTTPS: handshakes begun, whatever their end

private:
    void listen(quint16 port) {
        m_clock.start();
        // A TLS server has a connection to hand out only once its handshake is over.
        const auto take = [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                if (socket->bytesAvailable() > 0)
                    read(socket);
            }
        };
        QObject::connect(m_server.get(), &QTcpServer::newConnection, this, take);
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, take);
        m_server->listen(QHostAddress::LocalHost, port);
    }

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
        const auto reply = [socket](const QByteArray &status, const QByteArray &extra = {},
                                    const QByteArray &answerBody = {}) {
            socket->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(answerBody.size()) +
                          "\r\nConnection: close\r\n" + extra + "\r\n" + answerBody);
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
            reply("400 Bad Request", "Content-Type: text/plain\r\n", refusal);
            break;
        case ReceiverAnswer::TooMany:
            reply("429 Too Many Requests", "Retry-After: " + retryAfter + "\r\n");
            break;
        case ReceiverAnswer::Redirect:
            reply(redirectStatus,
                  "Location: " + (redirectTo.isEmpty() ? url(QStringLiteral("/moved")) : redirectTo).toUtf8() + "\r\n");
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
    std::unique_ptr<QTcpServer> m_server;
    QSslServer *m_tls = nullptr; // m_server when it speaks HTTPS
    std::deque<ReceiverAnswer> m_plan;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
