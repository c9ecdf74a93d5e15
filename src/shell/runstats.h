#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class Station;

// Figures for the load tool, kept only when the environment variable ZOTOWL_STATS is set: the
// datagrams the station handled and the longest time the user-interface thread was busy without
// returning to its event loop (a heartbeat timer's lateness). The heartbeat beats only while
// datagrams come in, so an idle station is measured without it. A line goes to standard error
// every second, with the longest stall of that second, and one more at the end.
class RunStats final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunStats)

public:
    static constexpr int HeartbeatMs = 25;

    static bool enabled();

    explicit RunStats(Station &station, QObject *parent = nullptr);

    static constexpr int ReportMs = 1000;

    // "zotowl stats: datagrams=N dropped=D stall-ms=M": D thrown away by the receiver for being too
    // far behind, M the longest stall since the last line.
    QString summary() const;

private:
    void beat();
    void report();

    Station &m_station;
    quint64 m_datagrams = 0;
    quint64 m_datagramsAtLastReport = 0;
    QTimer m_heartbeat;
    QTimer m_report;
    QElapsedTimer m_sinceBeat;
    qint64 m_longestStallMs = 0;
};
