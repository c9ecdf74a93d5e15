/*
 * Measures, when enabled, how many datagrams the station handled and how late a 25 ms heartbeat
 * timer fires, and prints both to standard error every second. The first datagram after an idle
 * second starts the heartbeat, and a report that sees no new datagrams stops it.
 */
#include "shell/runstats.h"

#include "station/station.h"

#include <cstdio>

bool RunStats::enabled() { return qEnvironmentVariableIsSet("ZOTOWL_STATS"); }

RunStats::RunStats(Station &station, QObject *parent) : QObject(parent), m_station(station) {
    m_heartbeat.setTimerType(Qt::PreciseTimer);
    m_heartbeat.setInterval(HeartbeatMs);
    connect(&m_heartbeat, &QTimer::timeout, this, &RunStats::beat);
    // m_sinceBeat restarts together with the heartbeat, so the first beat after an idle spell
    // measures from its own start, not from the last beat before the pause.
    m_station.watchDatagrams(this, [this] {
        ++m_datagrams;
        if (!m_heartbeat.isActive()) {
            m_sinceBeat.start();
            m_heartbeat.start();
        }
    });
    connect(&m_report, &QTimer::timeout, this, &RunStats::report);
    m_report.start(ReportMs);
}

void RunStats::report() {
    std::fprintf(stderr, "%s\n", qPrintable(summary()));
    std::fflush(stderr);
    // The maximum is reset after each line, so every line carries only the stall seen since the
    // previous one.
    m_longestStallMs = 0;
    if (m_datagrams == m_datagramsAtLastReport)
        m_heartbeat.stop();
    m_datagramsAtLastReport = m_datagrams;
}

void RunStats::beat() {
    // The time past the expected beat is time the thread could not get back to its loop.
    const qint64 stall = m_sinceBeat.restart() - HeartbeatMs;
    m_longestStallMs = qMax(m_longestStallMs, stall);
}

QString RunStats::summary() const {
    return QStringLiteral("zotowl stats: datagrams=%1 dropped=%2 stall-ms=%3")
        .arg(m_datagrams)
        .arg(m_station.datagramsOverrun())
        .arg(m_longestStallMs);
}
