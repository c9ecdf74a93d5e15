#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUdpSocket>

#include <deque>

// The station's UDP receiver (`NMUDP1`): binds one local port on every IPv4 address and reports each
// datagram with its sender on the thread that owns it (the user-interface thread).
//
// A datagram after a quiet spell is handled at once. The ones that follow within a gathering
// spell (gatherMs) wait in the socket, which then wakes nobody, and are handled together when
// the spell ends: at a hundred datagrams a second that is a few wake-ups of the program instead
// of a hundred, and a datagram is still handled within one spell. A flood is not gathered: once
// a read brings GatherAtMost datagrams or more, the socket is read at every turn of the event
// loop, so a burst never waits in the socket's buffer longer than one slice of handling.
class UdpReceiver final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UdpReceiver)

public:
    // The window paints at most every 200 ms, so a datagram still shows within 250 ms.
    static constexpr int DefaultGatherMs = 40;
    // Fewer than this many datagrams a read, and the next ones are gathered.
    static constexpr std::size_t GatherAtMost = 64;

    explicit UdpReceiver(QObject *parent = nullptr, int gatherMs = DefaultGatherMs);

    // Binds `port` exclusively (a port another socket holds is refused, never shared); an earlier
    // binding is dropped first. Port 0 lets the system choose a free port. On failure returns false
    // and, when `error` is given, a reason the caller can show together with the port number.
    bool bind(quint16 port, QString *error = nullptr);
    // Releases the port; no datagram is delivered until the next bind.
    void unbind();
    bool isBound() const;
    // The bound port, 0 when unbound.
    quint16 localPort() const;
    // Datagrams thrown away because the station was QueueLimit datagrams behind.
    quint64 droppedCount() const { return m_dropped; }
    // True while datagrams are left in the socket until the gathering spell ends.
    bool gathering() const { return m_gather.isActive(); }

    // Longest run of datagram handling before the event loop gets a turn (timers, input, painting).
    static constexpr int SliceMs = 20;
    // Datagrams taken off the socket but not yet handled, at most: a burst of several seconds
    // beyond what the station handles per second (about 60 MB of notifications at worst).
    static constexpr std::size_t QueueLimit = 50000;
    // A backlog at least this long hands its freed memory back to the system once it has drained.
    static constexpr std::size_t BacklogWorthReleasing = 1000;

signals:
    // One signal per datagram; the sender address is dotted IPv4 text.
    void datagramReceived(const QByteArray &bytes, const QString &senderAddress, quint16 senderPort);

private:
    void socketReadable();
    void gatherSpellEnded();
    // Starts a gathering spell after a read of `read` datagrams, unless they came as a flood.
    void gatherIfFew(std::size_t read);
    // Reads the socket empty and hands the datagrams on; the number read.
    std::size_t readPendingDatagrams();
    void deliverQueued();

    QUdpSocket m_socket;
    QTimer m_gather;
    struct Received {
        QByteArray bytes;
        QHostAddress sender;
        quint16 senderPort = 0;
    };
    // The socket is always read empty, so it never waits on us; handling follows in slices.
    std::deque<Received> m_queue;
    // Room for the largest datagram; each is read here and copied out at its own size.
    QByteArray m_readBuffer;
    bool m_delivering = false;
    bool m_deliveryScheduled = false;
    quint64 m_dropped = 0;
    std::size_t m_longestBacklog = 0;
};
