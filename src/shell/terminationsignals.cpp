/*
 * Installs one process-wide handler for SIGTERM, SIGINT and up to MaxOtherSignals more signals,
 * which writes each signal number as one byte into a non-blocking socket pair. A QSocketNotifier
 * on the read end drains those bytes inside the event loop, and received is emitted once per byte.
 * The descriptors, the handled signals and the replaced dispositions live in file globals because
 * a signal handler cannot reach an instance. A write end of 0 or more marks an installed instance,
 * and the destructor puts the old handlers back before it closes the pair.
 */
#include "shell/terminationsignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// SIGTERM and SIGINT plus the extra signals, so four slots when MaxOtherSignals is 2.
constexpr std::size_t MaxHandled = 2 + TerminationSignals::MaxOtherSignals;

// Written by the handler, read by the notifier; -1 while no instance is installed.
int g_writeFd = -1;
int g_readFd = -1;
// Parallel arrays: g_previous[i] holds the disposition that the handler for g_handled[i] replaced.
std::array<int, MaxHandled> g_handled{};
std::size_t g_handledCount = 0;
std::array<struct sigaction, MaxHandled> g_previous{};

// Restores errno afterwards, because write can change it while the interrupted code may still be
// about to read it.
extern "C" void onTerminationSignal(int signalNumber) {
    const int savedErrno = errno;
    // The number travels as a single byte; readPending widens it back to int.
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe means an end is already pending: dropping the byte loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(g_writeFd, &byte, 1);
    errno = savedErrno;
}

QString systemError(const char *what) {
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

TerminationSignals::TerminationSignals(const QList<int> &otherSignals, QObject *parent) : QObject(parent) {
    // The globals allow only one installation, so a second instance stays inactive and leaves the
    // first one's handlers alone.
    if (g_writeFd >= 0) {
        m_error = QStringLiteral("termination signals are already being watched");
        return;
    }
    // Checked before anything is written, so the fixed array cannot overflow.
    if (otherSignals.size() > MaxOtherSignals) {
        m_error = QStringLiteral("too many signals to watch");
        return;
    }
    g_handled = {SIGTERM, SIGINT};
    g_handledCount = 2;
    for (const int other : otherSignals)
        g_handled[g_handledCount++] = other;
    int fds[2];
    // Non-blocking, so the handler's write never blocks on a full buffer and readPending's loop
    // stops at an empty pair instead of waiting. Close-on-exec keeps the descriptors out of child
    // processes.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
        m_error = systemError("socketpair");
        return;
    }
    g_writeFd = fds[0];
    g_readFd = fds[1];

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Calls interrupted by a handled signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < g_handledCount; ++i) {
        // On failure, only the handlers already installed (indices below i) are restored and the
        // pair is closed, so a later instance can try again; m_notifier stays null, so isActive()
        // is false.
        if (::sigaction(g_handled[i], &action, &g_previous[i]) != 0) {
            m_error = systemError("sigaction");
            for (std::size_t j = 0; j < i; ++j)
                ::sigaction(g_handled[j], &g_previous[j], nullptr);
            ::close(g_writeFd);
            ::close(g_readFd);
            g_writeFd = g_readFd = -1;
            return;
        }
    }

    m_notifier = new QSocketNotifier(g_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
}

// An inactive instance never owned the globals, so it must not restore or close anything.
TerminationSignals::~TerminationSignals() {
    if (!m_notifier)
        return;
    // Handlers go back before the descriptors close, so no handler writes into a closed
    // descriptor.
    restoreHandlers();
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_writeFd);
    ::close(g_readFd);
    g_writeFd = g_readFd = -1;
}

void TerminationSignals::restoreHandlers() {
    for (std::size_t i = 0; i < g_handledCount; ++i)
        ::sigaction(g_handled[i], &g_previous[i], nullptr);
}

void TerminationSignals::readPending() {
    unsigned char bytes[16];
    ssize_t count;
    // Reads up to 16 bytes at a time until read stops returning data, which on this non-blocking
    // pair means it is drained, and emits one received per byte in arrival order.
    while ((count = ::read(g_readFd, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            emit received(bytes[i]);
    }
}
