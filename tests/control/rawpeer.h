#pragma once

// A bare TCP peer on 127.0.0.1 for telnet tests: accepts one connection, records every byte
// the client sends, and lets the test write raw bytes (negotiation, prompts, floods) or close.
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <cerrno>
#include <functional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

// A port on 127.0.0.1 whose connects never complete: a listener with the shortest accept queue,
// filled by one connection it never accepts, so the system drops every further connection
// request and the connecting side waits (for minutes, until its own retries give up).
class UnansweredPort final {
public:
    UnansweredPort() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_address = address;
        m_filler = connectOnce(0);
        m_probe = connectOnce(SOCK_NONBLOCK);
    }
    ~UnansweredPort() {
        for (const int fd : {m_probe, m_filler, m_listener}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    Q_DISABLE_COPY_MOVE(UnansweredPort)

    quint16 port() const { return ntohs(m_address.sin_port); }
    bool isValid() const { return m_filler >= 0 && m_probe >= 0; }

    // True while a connect made after the queue was filled is still waiting, as every connect
    // to this port should.
    bool connectsHang() const {
        pollfd probe{m_probe, POLLOUT, 0};
        return ::poll(&probe, 1, 0) == 0;
    }

private:
    // A connected socket (flags 0), or one still connecting (SOCK_NONBLOCK); -1 on failure.
    int connectOnce(int flags) const {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
        if (fd < 0)
            return -1;
        const int result = ::connect(fd, reinterpret_cast<const sockaddr *>(&m_address), sizeof m_address);
        if (result == 0 || (flags & SOCK_NONBLOCK && errno == EINPROGRESS))
            return fd;
        ::close(fd);
        return -1;
    }

    int m_listener = -1;
    int m_filler = -1;
    int m_probe = -1;
    sockaddr_in m_address{};
};

// A telnet device on 127.0.0.1 that floods: on its own thread, so it writes as fast as the
// connection takes bytes whatever the test's event loop does. It sends `floodBytes` bytes of text
// without a prompt character, then "Password:", waits for the password line, sends ">", waits for
// the command line and acknowledges it with "OK.".
class FloodingPeer final {
public:
    FloodingPeer(qint64 floodBytes, QByteArray password, QByteArray command)
        : m_floodBytes(floodBytes), m_password(std::move(password)), m_command(std::move(command)) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::listen(m_listener, 1) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~FloodingPeer() {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_connection >= 0)
            ::shutdown(m_connection, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        for (const int fd : {m_connection.load(), m_listener})
            if (fd >= 0)
                ::close(fd);
    }
    Q_DISABLE_COPY_MOVE(FloodingPeer)

    quint16 port() const { return m_port; }
    // The flood went out whole, the prompt after it.
    bool flooded() const { return m_flooded; }
    bool acknowledged() const { return m_acknowledged; }

private:
    bool writeAll(const char *data, qint64 size) {
        while (size > 0 && !m_stop) {
            const ssize_t n = ::send(m_connection, data, size_t(size), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= n;
        }
        return size == 0;
    }
    bool readUntil(const QByteArray &ending) {
        char chunk[512];
        while (!m_received.endsWith(ending) && !m_stop) {
            const ssize_t n = ::recv(m_connection, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            m_received.append(chunk, n);
        }
        return !m_stop;
    }
    void serve() {
        m_connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (m_connection < 0)
            return;
        const QByteArray text(64 * 1024, 'z');
        for (qint64 left = m_floodBytes; left > 0;) {
            const qint64 size = std::min<qint64>(left, text.size());
            if (!writeAll(text.constData(), size))
                return;
            left -= size;
        }
        if (!writeAll("Password:", 9))
            return;
        m_flooded = true;
        if (!readUntil(m_password + "\r\n") || !writeAll(">", 1) || !readUntil(m_command + "\r\n") ||
            !writeAll("OK.", 3))
            return;
        m_acknowledged = true;
    }

    qint64 m_floodBytes;
    QByteArray m_password;
    QByteArray m_command;
    int m_listener = -1;
    std::atomic<int> m_connection{-1};
    quint16 m_port = 0;
    QByteArray m_received;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_flooded{false};
    std::atomic<bool> m_acknowledged{false};
    std::thread m_thread;
};
