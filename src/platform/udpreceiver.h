#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUdpSocket>

// The station's UDP receiver (`NMUDP1`): binds one local port on every IPv4 address and reports each
// datagram with its sender on the thread that owns it (the user-interface thread).
class UdpReceiver final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UdpReceiver)

public:
    explicit UdpReceiver(QObject *parent = nullptr);

    // Binds `port` exclusively (a port another socket holds is refused, never shared); an earlier
    // binding is dropped first. Port 0 lets the system choose a free port. On failure returns false
    // and, when `error` is given, a reason the caller can show together with the port number.
    bool bind(quint16 port, QString *error = nullptr);
    // Releases the port; no datagram is delivered until the next bind.
    void unbind();
    bool isBound() const;
    // The bound port, 0 when unbound.
    quint16 localPort() const;

signals:
    // One signal per datagram; the sender address is dotted IPv4 text.
    void datagramReceived(const QByteArray &bytes, const QString &senderAddress, quint16 senderPort);

private:
    void readPendingDatagrams();

    QUdpSocket m_socket;
};
