/*
 * Reports the station's state to a service manager through ServiceNotifier. Station signals and a
 * one-second timer all lead to refresh(), which sends the status line and a single READY once
 * monitoring runs. reload() wraps a file reload in RELOADING and READY, and stopping() sends
 * STOPPING once, after which refresh() and reload() do nothing.
 */
#include "shell/servicebridge.h"

#include "alerting/alertdelivery.h"
#include "alerting/alertforwarder.h"
#include "data/devicetables.h"
#include "evaluation/mailsend.h"
#include "models/iconlistmodel.h"
#include "shell/stationshell.h"
#include "station/station.h"

ServiceBridge::ServiceBridge(StationShell &shell, QObject *parent) : QObject(parent), m_shell(shell) {
    // With no active notifier nothing is connected and the timer never starts, so refresh() never
    // runs.
    if (!m_notifier.isActive())
        return;
    Station &station = m_shell.station();
    connect(&station, &Station::monitoringChanged, this, &ServiceBridge::refresh);
    connect(&station, &Station::countsChanged, this, &ServiceBridge::refresh);
    connect(&m_statusTimer, &QTimer::timeout, this, &ServiceBridge::refresh);
    m_statusTimer.start(StatusRefreshMs);
    refresh();
}

QString ServiceBridge::statusLine() const {
    Station &station = m_shell.station();
    if (station.monitoring()) {
        int devices = 0;
        // Device rows are numbered from 1 to MaxDevices inclusive; only rows in use are counted.
        for (int row = 1; row <= DeviceTables::MaxDevices; ++row)
            devices += station.tables().rowInUse(row) ? 1 : 0;
        const IconListModel &icons = station.icons();
        const int alarms = icons.imageCount(2) + icons.imageCount(5);
        const int timedOut = icons.imageCount(8);
        int waiting = station.mailSend().mailsPending();
        // Without an alert forwarder only the pending mails make up the waiting count.
        if (AlertForwarder *forwarder = m_shell.alertForwarder())
            waiting += forwarder->delivery().queueLength();
        return QStringLiteral("%1: %2 台, 警報 %3, 時間切れ %4, 送信待ち %5")
            .arg(Station::RunningText)
            .arg(devices)
            .arg(alarms)
            .arg(timedOut)
            .arg(waiting);
    }
    if (station.bindRetrying())
        return QStringLiteral("UDPポート %1 を開けません (他のプログラムが使用中): %2 秒ごとに再試行")
            .arg(station.settings().port)
            .arg(Station::BindRetryIntervalMs / 1000);
    return station.startupFinished() ? Station::StoppedText : QStringLiteral("起動中");
}

void ServiceBridge::refresh() {
    if (m_stopping)
        return;
    m_notifier.setStatus(statusLine());
    // m_ready is never cleared, so READY goes out from here only once, on the first refresh that
    // finds monitoring running.
    if (!m_ready && m_shell.station().monitoring()) {
        m_ready = true;
        m_notifier.ready();
    }
}

void ServiceBridge::reload() {
    if (m_stopping)
        return;
    // READY is sent after the reload whether or not monitoring runs.
    m_notifier.reloading();
    m_shell.reloadFiles();
    refresh();
    m_notifier.ready();
}

void ServiceBridge::stopping() {
    if (m_stopping)
        return;
    // The station signals stay connected; m_stopping is what turns every later refresh into a
    // no-op.
    m_stopping = true;
    m_statusTimer.stop();
    m_notifier.stopping();
}
