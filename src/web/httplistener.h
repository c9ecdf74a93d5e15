#pragma once

#include "web/webconfig.h"

#include <QTcpServer>

class QSslSocket;

// The status server's listening socket. With TLS set, each connection is a QSslSocket whose
// handshake starts as it is taken in, so the connection limit and the idle deadline of the
// HTTP connection also bound a handshake that never ends. The client certificate is required
// and checked as the web configuration's client_auth_type says, and its names matched against
// client_allowed_sans; a client that fails is cut off and told through `refused`.
class HttpListener final : public QTcpServer {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpListener)

public:
    using QTcpServer::QTcpServer;

    // TLS for the connections taken in from now on (those open keep theirs); off with `tls` false.
    void setTls(bool tls, const WebTlsSettings &settings);
    bool tls() const { return m_tls; }

signals:
    void refused(const QString &peer, const QString &reason);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void checkErrors(QSslSocket *socket, const QList<QSslError> &errors);
    void checkNames(QSslSocket *socket);

    bool m_tls = false;
    WebTlsSettings m_settings;
};
