#pragma once

// An HTTPS client over a real loopback socket that keeps the event loop running, since the server
// under test lives on the same thread.

#include "httpclient.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

namespace tlsclient {

struct Result {
    bool encrypted = false; // the handshake finished
    QString error;          // the socket's last error, if any
    httpclient::Response response;
};

// A configuration trusting the CA at `caPath`, with the client certificate `name`.crt/.key of the
// same folder when `name` is given.
inline QSslConfiguration trusting(const QString &caPath, const QString &certPath = {}, const QString &keyPath = {}) {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates(QSslCertificate::fromPath(caPath));
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!certPath.isEmpty()) {
        ssl.setLocalCertificate(QSslCertificate::fromPath(certPath).value(0));
        QFile key(keyPath);
        if (key.open(QIODevice::ReadOnly))
            ssl.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
    }
    return ssl;
}

// Connects to 127.0.0.1:port over TLS, sends `request` once encrypted and reads until the answer is
// complete or the server closes.
inline Result exchange(quint16 port, const QSslConfiguration &ssl, const QByteArray &request) {
    QSslSocket socket;
    socket.setSslConfiguration(ssl);
    socket.setPeerVerifyName(QStringLiteral("127.0.0.1"));
    Result result;
    bool closed = false;
    QObject::connect(&socket, &QSslSocket::disconnected, [&closed] { closed = true; });
    QObject::connect(&socket, &QSslSocket::encrypted, [&] {
        result.encrypted = true;
        socket.write(request);
    });
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    QByteArray raw;
    stationrig::waitUntil([&] {
        raw += socket.readAll();
        return closed || (httpclient::parse(raw).status != 0 && httpclient::parse(raw).complete);
    });
    raw += socket.readAll();
    result.response = httpclient::parse(raw);
    result.response.closed = closed;
    if (socket.error() != QAbstractSocket::UnknownSocketError)
        result.error = socket.errorString();
    return result;
}

inline QByteArray getWith(const QByteArray &authorization, const QByteArray &path = "/metrics") {
    QByteArray request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!authorization.isEmpty())
        request += "Authorization: " + authorization + "\r\n";
    return request + "\r\n";
}

} // namespace tlsclient
