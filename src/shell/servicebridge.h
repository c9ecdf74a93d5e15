#pragma once

#include "platform/servicenotifier.h"

#include <QObject>
#include <QString>
#include <QTimer>

class StationShell;

// The station run by a service manager: READY=1 once monitoring runs (the port bound), a status
// line kept current, the keep-alive pings of ServiceNotifier, the reload of SIGHUP announced
// around it, STOPPING=1 at the end. Without NOTIFY_SOCKET nothing is sent.
class ServiceBridge final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServiceBridge)

public:
    // How often the status line is looked at (counts of waiting mails and alerts have no signal).
    static constexpr int StatusRefreshMs = 1000;

    explicit ServiceBridge(StationShell &shell, QObject *parent = nullptr);

    // SIGHUP: RELOADING=1, the files read again (StationShell::reloadFiles), READY=1.
    void reload();
    // The end has begun: STOPPING=1, once.
    void stopping();

    // "監視中: 999 台, 警報 3, 時間切れ 1, 送信待ち 0", or why monitoring does not run.
    QString statusLine() const;

private:
    void refresh();

    StationShell &m_shell;
    ServiceNotifier m_notifier;
    QTimer m_statusTimer;
    bool m_ready = false;
    bool m_stopping = false;
};
