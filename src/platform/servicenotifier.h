#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

// Tells the service manager that started the station how it is doing, over the socket it named
// in NOTIFY_SOCKET: ready, a status line, alive (from the event loop, so a hung loop stops the
// pings), reloading and stopping. Without NOTIFY_SOCKET every call does nothing.
class ServiceNotifier final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServiceNotifier)

public:
    // Reads NOTIFY_SOCKET and WATCHDOG_USEC; with both set the keep-alive pings start at half
    // the interval.
    explicit ServiceNotifier(QObject *parent = nullptr);

    bool isActive() const { return m_active; }
    // Zero when the service manager watches no keep-alive.
    std::chrono::microseconds watchdogInterval() const { return m_watchdogInterval; }

    // READY=1 with the current status line.
    void ready();
    // STATUS=text, sent only when it differs from the last one sent.
    void setStatus(const QString &text);
    // RELOADING=1 while the settings are read again; ready() follows.
    void reloading();
    // STOPPING=1 once the end has begun.
    void stopping();

private:
    void send(const QByteArray &state);

    bool m_active = false;
    std::chrono::microseconds m_watchdogInterval{0};
    QTimer m_watchdog;
    QString m_status;
};
