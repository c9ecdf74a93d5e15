#pragma once

#include "history/outlethistoryreader.h"

#include <QList>

// A stretch of time [from, to) in seconds since the epoch.
struct TimeSpan {
    qint64 from = 0;
    qint64 to = 0;
    qint64 seconds() const { return to - from; }
    bool operator==(const TimeSpan &) const = default;
};

// A stretch of one state.
struct StateSpell {
    qint64 from = 0;
    qint64 to = 0;
    int state = 9;
    qint64 seconds() const { return to - from; }
    bool operator==(const StateSpell &) const = default;
};

// Silence before a gap starts: 3 times the usual spacing of the lines, but at least the station's
// time-out (or 5 minutes when the time-out is off).
constexpr qint64 GapSpacingFactor = 3;
constexpr qint64 GapFloorWithoutTimeOutSeconds = 5 * 60;

// An outlet's history as stretches of state. Each line's states hold until the next line; a
// silence longer than the gap limit is a gap, where nothing is known, never the last state stretched.
struct OutletTimeline {
    qint64 from = 0;
    qint64 to = 0;
    qint64 gapLimitSeconds = 0;
    QList<StateSpell> power;       // 1 on, 0 off, 9 unknown
    QList<StateSpell> ping;        // 0 normal, 1 caution, 2 abnormal, 9 no PING action
    QList<StateSpell> temperature; // 0 normal, 1 caution, 2 alarm, 9 undetermined
    QList<TimeSpan> alarms;        // PING abnormal or temperature alarm
    // Silences between two lines longer than the time-out: from the moment the station turned the
    // outlet to time-out to the next line. Silence at either end of the period is only a gap, since
    // nothing tells whether the station was running.
    QList<TimeSpan> timeOuts;
    QList<TimeSpan> gaps;          // inside [from, to): no line for longer than the gap limit
};

// The gap limit for these samples (ordered by time) and a time-out in minutes (0: off).
qint64 gapLimitSeconds(const QList<HistorySample> &samples, int timeoutMinutes);

// Builds the timeline of samples ordered by time over [from, to).
OutletTimeline buildOutletTimeline(const QList<HistorySample> &samples, qint64 from, qint64 to, int timeoutMinutes);
