#include "platform/udpreceiver.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTimer>
#include <QVariant>

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Controllers report in bursts (hundreds of devices answering the same event); the default socket
// buffer overflows and silently drops them.
constexpr int receiveBufferBytes = 4 * 1024 * 1024;
// The largest payload a UDP datagram can carry.
constexpr int largestDatagram = 65535;

QString dottedIpv4(const QHostAddress &address) {
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(ipv4).toString() : address.toString();
}

// A drained flood leaves megabytes of freed datagram buffers scattered through the heap, which the
// allocator would otherwise keep for good.
void releaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

UdpReceiver::UdpReceiver(QObject *parent, int gatherMs) : QObject(parent) {
    m_gather.setSingleShot(true);
    m_gather.setInterval(gatherMs);
    connect(&m_gather, &QTimer::timeout, this, &UdpReceiver::gatherSpellEnded);
    connect(&m_socket, &QUdpSocket::readyRead, this, &UdpReceiver::socketReadable);
}

bool UdpReceiver::bind(quint16 port, QString *error) {
    unbind();
    if (!m_socket.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress)) {
        if (error) {
            switch (m_socket.error()) {
            case QAbstractSocket::AddressInUseError:
                *error = QStringLiteral("ポートは他のプログラムが使用中です");
                break;
            case QAbstractSocket::SocketAccessError:
                *error = QStringLiteral("ポートを使用する権限がありません");
                break;
            default:
                *error = m_socket.errorString();
                break;
            }
        }
        m_socket.close();
        return false;
    }
    // The buffer can only be sized once the socket exists; the system may grant less.
    m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receiveBufferBytes);
    if (error)
        error->clear();
    return true;
}

void UdpReceiver::unbind() {
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.close();
    m_gather.stop();
    m_queue.clear();
}

bool UdpReceiver::isBound() const { return m_socket.state() == QAbstractSocket::BoundState; }

quint16 UdpReceiver::localPort() const { return isBound() ? m_socket.localPort() : 0; }

void UdpReceiver::socketReadable() {
    // A datagram left unread keeps the socket from signalling again until it is read, so the
    // ones arriving during a spell cost no wake-up until it ends.
    if (m_gather.isActive())
        return;
    gatherIfFew(readPendingDatagrams());
}

void UdpReceiver::gatherSpellEnded() {
    // Another spell while datagrams keep coming; after a quiet one the next is handled at once.
    const std::size_t read = readPendingDatagrams();
    if (read > 0)
        gatherIfFew(read);
}

void UdpReceiver::gatherIfFew(std::size_t read) {
    if (read < GatherAtMost && isBound())
        m_gather.start();
}

std::size_t UdpReceiver::readPendingDatagrams() {
    if (m_readBuffer.isEmpty())
        m_readBuffer.resize(largestDatagram);
    std::size_t read = 0;
    while (isBound() && m_socket.hasPendingDatagrams()) {
        Received datagram;
        // Read with a known room: asking for the size first would cost one more system call.
        const qint64 size = m_socket.readDatagram(m_readBuffer.data(), m_readBuffer.size(), &datagram.sender,
                                                  &datagram.senderPort);
        if (size < 0)
            break;
        ++read;
        if (m_queue.size() >= QueueLimit) {
            ++m_dropped;
            continue;
        }
        datagram.bytes = QByteArray(m_readBuffer.constData(), size);
        m_queue.push_back(std::move(datagram));
        m_longestBacklog = std::max(m_longestBacklog, m_queue.size());
    }
    // A handler running its own event loop (a message box) only lets new datagrams queue up; the
    // outer delivery goes on with them in order once it returns.
    if (!m_delivering)
        deliverQueued();
    return read;
}

void UdpReceiver::deliverQueued() {
    m_delivering = true;
    QElapsedTimer slice;
    slice.start();
    // A handler may unbind while datagrams are still queued; those are dropped with the port.
    while (isBound() && !m_queue.empty()) {
        if (slice.elapsed() >= SliceMs) {
            if (!m_deliveryScheduled) {
                m_deliveryScheduled = true;
                QTimer::singleShot(0, this, [this] {
                    m_deliveryScheduled = false;
                    if (!m_delivering)
                        deliverQueued();
                });
            }
            break;
        }
        const Received datagram = std::move(m_queue.front());
        m_queue.pop_front();
        emit datagramReceived(datagram.bytes, dottedIpv4(datagram.sender), datagram.senderPort);
    }
    if (m_queue.empty() && m_longestBacklog >= BacklogWorthReleasing) {
        m_longestBacklog = 0;
        m_queue.shrink_to_fit();
        releaseFreedMemory();
    }
    m_delivering = false;
}
