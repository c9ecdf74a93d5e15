#pragma once

#include "history/outlettimeline.h"

#include <optional>

// How well an outlet, a device or a group kept up over a period. Shares are taken over the time
// whose state is known: powered on over the time with a known power state, PING normal over the
// time with a PING state (an outlet without PING action has none). Figures of several outlets add
// up; the longest spells are the longest of any.
struct UptimeFigures {
    qint64 dataSeconds = 0;       // time covered by lines, gaps left out
    qint64 powerKnownSeconds = 0;
    qint64 poweredOnSeconds = 0;
    qint64 pingKnownSeconds = 0;
    qint64 pingNormalSeconds = 0;
    int alarmCount = 0;
    qint64 alarmSeconds = 0;
    qint64 longestAlarmSeconds = 0;
    int timeOutCount = 0;
    qint64 timeOutSeconds = 0;
    qint64 longestTimeOutSeconds = 0;

    static UptimeFigures of(const OutletTimeline &timeline);

    std::optional<double> poweredOnShare() const;
    std::optional<double> pingNormalShare() const;

    UptimeFigures &operator+=(const UptimeFigures &other);
    bool operator==(const UptimeFigures &) const = default;
};
