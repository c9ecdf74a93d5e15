/*
 * Accepts TCP connections and, with TLS on, wraps each one in a QSslSocket configured from the
 * stored settings, queues it as pending and then starts the server handshake. Certificate errors
 * go to checkErrors, which ignores them or lets them stand according to clientAuth. Once
 * encrypted, checkNames matches the certificate's subject alternative names against the allow
 * list. A failed handshake or a name mismatch is reported through refused with the peer address.
 * incomingConnection reads m_tls and m_settings afresh for each connection.
 */
#include "web/httplistener.h"

#include <QSslSocket>

#include <algorithm>

void HttpListener::setTls(bool tls, const WebTlsSettings &settings) {
    m_tls = tls;
    m_settings = settings;
}

void HttpListener::incomingConnection(qintptr descriptor) {
    if (!m_tls) {
        QTcpServer::incomingConnection(descriptor);
        return;
    }
    auto *socket = new QSslSocket(this);
    // If the descriptor cannot be adopted, the socket is freed and the connection is dropped
    // without a signal.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setSslConfiguration(m_settings.ssl);
    connect(socket, &QSslSocket::sslErrors, this,
            [this, socket](const QList<QSslError> &errors) { checkErrors(socket, errors); });
    // The name check is hooked up only when the list is non-empty; with an empty list, any
    // certificate name passes.
    if (!m_settings.clientAllowedSans.isEmpty())
        connect(socket, &QSslSocket::encrypted, this, [this, socket] { checkNames(socket); });
    connect(socket, &QSslSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::SslHandshakeFailedError || error == QAbstractSocket::SslInvalidUserDataError)
            emit refused(socket->peerAddress().toString(), socket->errorString());
    });
    addPendingConnection(socket);
    socket->startServerEncryption();
}

void HttpListener::checkErrors(QSslSocket *socket, const QList<QSslError> &errors) {
    const bool shown = !socket->peerCertificate().isNull();
    switch (m_settings.clientAuth) {
    case ClientAuth::RequireAnyClientCert:
        // Any certificate will do, checked or not.
        if (shown)
            socket->ignoreSslErrors();
        break;
    case ClientAuth::VerifyClientCertIfGiven:
        // Without a certificate, errors are ignored only if every one is NoPeerCertificate; a
        // certificate that was shown keeps its verification errors.
        if (!shown && std::all_of(errors.begin(), errors.end(),
                                  [](const QSslError &e) { return e.error() == QSslError::NoPeerCertificate; }))
            socket->ignoreSslErrors();
        break;
    // Errors left unignored make the handshake fail, which the errorOccurred handler reports as
    // refused.
    default:
        break;
    }
}

void HttpListener::checkNames(QSslSocket *socket) {
    const auto names = socket->peerCertificate().subjectAlternativeNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        if (m_settings.clientAllowedSans.contains(it.value()))
            return;
    emit refused(socket->peerAddress().toString(),
                 QStringLiteral("クライアント証明書の名前が client_allowed_sans にありません"));
    socket->abort();
}
