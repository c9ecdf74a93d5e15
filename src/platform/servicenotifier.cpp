#include "platform/servicenotifier.h"

#include <systemd/sd-daemon.h>

#include <algorithm>

ServiceNotifier::ServiceNotifier(QObject *parent) : QObject(parent) {
    m_active = !qEnvironmentVariableIsEmpty("NOTIFY_SOCKET");
    if (!m_active)
        return;
    uint64_t usec = 0;
    // Also checks WATCHDOG_PID, so a child that inherited the variables does not ping.
    if (sd_watchdog_enabled(0, &usec) > 0 && usec > 0) {
        m_watchdogInterval = std::chrono::microseconds(usec);
        const auto half = std::chrono::duration_cast<std::chrono::milliseconds>(m_watchdogInterval / 2);
        m_watchdog.setInterval(std::max<std::chrono::milliseconds>(half, std::chrono::milliseconds(1)));
        m_watchdog.setTimerType(Qt::PreciseTimer);
        connect(&m_watchdog, &QTimer::timeout, this, [this] { send("WATCHDOG=1"); });
        m_watchdog.start();
    }
}

void ServiceNotifier::ready() {
    send("READY=1\nSTATUS=" + m_status.toUtf8());
}

void ServiceNotifier::setStatus(const QString &text) {
    if (text == m_status)
        return;
    m_status = text;
    send("STATUS=" + text.toUtf8());
}

void ServiceNotifier::reloading() {
    // A reload names the moment it began on the monotonic clock (steady_clock's on Linux).
    const auto usec =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch());
    send("RELOADING=1\nMONOTONIC_USEC=" + QByteArray::number(qint64(usec.count())));
}

void ServiceNotifier::stopping() {
    m_watchdog.stop();
    send("STOPPING=1");
}

void ServiceNotifier::send(const QByteArray &state) {
    if (m_active)
        sd_notify(0, state.constData());
}
