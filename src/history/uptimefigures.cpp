/*
 * Sums an outlet timeline into uptime figures: seconds spent in each power and PING state, plus
 * the count, total and longest of the alarm and time-out spans. The shares divide by the seconds
 * whose state is known and are empty when none is known. operator+= merges the figures of several
 * outlets: it sums the totals and takes the larger longest spell.
 */
#include "history/uptimefigures.h"

#include <algorithm>

namespace {

std::optional<double> share(qint64 part, qint64 whole) {
    // No known time gives no share rather than dividing by zero; for example, an outlet whose PING
    // spells are all 9 has no pingNormalShare.
    if (whole <= 0)
        return std::nullopt;
    return double(part) / double(whole);
}

// Adds to the caller's running values instead of resetting them, so results start from the
// figures' zero defaults.
void count(const QList<TimeSpan> &spans, int &number, qint64 &total, qint64 &longest) {
    for (const TimeSpan &span : spans) {
        ++number;
        total += span.seconds();
        longest = std::max(longest, span.seconds());
    }
}

} // namespace

UptimeFigures UptimeFigures::of(const OutletTimeline &timeline) {
    UptimeFigures figures;
    // Power spells cover every interval that is not a gap, including those in state 9, so their
    // total is the data time.
    for (const StateSpell &spell : timeline.power) {
        figures.dataSeconds += spell.seconds();
        if (spell.state != 9)
            figures.powerKnownSeconds += spell.seconds();
        if (spell.state == 1)
            figures.poweredOnSeconds += spell.seconds();
    }
    for (const StateSpell &spell : timeline.ping) {
        // Only states 0 to 2 count as known; 9 (no PING action) is left out of the share's
        // denominator.
        if (spell.state >= 0 && spell.state <= 2)
            figures.pingKnownSeconds += spell.seconds();
        if (spell.state == 0)
            figures.pingNormalSeconds += spell.seconds();
    }
    count(timeline.alarms, figures.alarmCount, figures.alarmSeconds, figures.longestAlarmSeconds);
    count(timeline.timeOuts, figures.timeOutCount, figures.timeOutSeconds, figures.longestTimeOutSeconds);
    return figures;
}

std::optional<double> UptimeFigures::poweredOnShare() const { return share(poweredOnSeconds, powerKnownSeconds); }

std::optional<double> UptimeFigures::pingNormalShare() const { return share(pingNormalSeconds, pingKnownSeconds); }

UptimeFigures &UptimeFigures::operator+=(const UptimeFigures &other) {
    dataSeconds += other.dataSeconds;
    powerKnownSeconds += other.powerKnownSeconds;
    poweredOnSeconds += other.poweredOnSeconds;
    pingKnownSeconds += other.pingKnownSeconds;
    pingNormalSeconds += other.pingNormalSeconds;
    alarmCount += other.alarmCount;
    alarmSeconds += other.alarmSeconds;
    // Longest spells are merged by maximum, not by sum.
    longestAlarmSeconds = std::max(longestAlarmSeconds, other.longestAlarmSeconds);
    timeOutCount += other.timeOutCount;
    timeOutSeconds += other.timeOutSeconds;
    longestTimeOutSeconds = std::max(longestTimeOutSeconds, other.longestTimeOutSeconds);
    return *this;
}
