#pragma once

// A bare TCP peer on 127.0.0.1 for telnet tests: accepts one connection, records every byte
// the client sends, and lets the test write raw bytes (negotiation, prompts, floods) or close.
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

class RawPeer final {
public:
    RawPeer() {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                m_socket = socket;
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                    m_received += socket->readAll();
                    if (m_onReceived)
                        m_onReceived();
                });
                if (m_onConnected)
                    m_onConnected();
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    bool connected() const { return !m_socket.isNull(); }
    const QByteArray &received() const { return m_received; }

    void write(const QByteArray &bytes) {
        if (m_socket)
            m_socket->write(bytes);
    }
    void close() {
        if (m_socket)
            m_socket->disconnectFromHost();
    }

    void onConnected(std::function<void()> action) { m_onConnected = std::move(action); }
    void onReceived(std::function<void()> action) { m_onReceived = std::move(action); }

private:
    QTcpServer m_server;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_received;
    std::function<void()> m_onConnected;
    std::function<void()> m_onReceived;
};

// A port on 127.0.0.1 that nothing listens on: taken from the system, then released.
inline quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}
