/*
 * Turns time-ordered history samples into a timeline over a period: state spells for power, PING
 * and temperature, plus alarm spans, time-out spans and gaps. gapLimitSeconds decides how long a
 * silence may last before it counts as a gap. buildOutletTimeline then walks each pair of
 * neighbouring samples, letting the earlier sample's states hold until the next sample unless that
 * silence is over the limit. The extend helpers append intervals and merge one into the previous
 * interval when the two touch, and for spells only when they also share a state, so runs of equal
 * state come out as a single spell.
 */
#include "history/outlettimeline.h"

#include <algorithm>
#include <vector>

qint64 gapLimitSeconds(const QList<HistorySample> &samples, int timeoutMinutes) {
    const qint64 floor = timeoutMinutes > 0 ? qint64(timeoutMinutes) * 60 : GapFloorWithoutTimeOutSeconds;
    std::vector<qint64> spacings;
    // size()-1 is -1 for an empty list; clamping it at 0 keeps the conversion to size_t from
    // asking for a huge reserve.
    spacings.reserve(size_t(std::max<qsizetype>(samples.size() - 1, 0)));
    for (qsizetype i = 1; i < samples.size(); ++i)
        spacings.push_back(samples[i].time - samples[i - 1].time);
    // With fewer than two samples there is no spacing to measure, so the floor alone is the limit.
    if (spacings.empty())
        return floor;
    // nth_element moves the median spacing into the middle slot. For spacings 10, 20, 30 and 40
    // the middle index is 2, giving 30, so the limit is max(floor, 3 × 30 = 90); with the
    // 300-second floor that applies when the time-out is off, the limit stays 300.
    auto middle = spacings.begin() + qsizetype(spacings.size() / 2);
    std::nth_element(spacings.begin(), middle, spacings.end());
    return std::max(floor, GapSpacingFactor * *middle);
}

namespace {

// Adds [from, to) in `state` to spells, joining it to the last spell when that one ends where this
// one starts in the same state.
void extend(QList<StateSpell> &spells, qint64 from, qint64 to, int state) {
    // Empty or reversed intervals add nothing, so callers need not check for them.
    if (to <= from)
        return;
    if (!spells.isEmpty() && spells.last().to == from && spells.last().state == state) {
        spells.last().to = to;
        return;
    }
    spells.append({from, to, state});
}

void extend(QList<TimeSpan> &spans, qint64 from, qint64 to) {
    if (to <= from)
        return;
    if (!spans.isEmpty() && spans.last().to == from) {
        spans.last().to = to;
        return;
    }
    spans.append({from, to});
}

bool inAlarm(const HistorySample &sample) { return sample.ping == 2 || sample.temperatureState == 2; }

} // namespace

OutletTimeline buildOutletTimeline(const QList<HistorySample> &samples, qint64 from, qint64 to, int timeoutMinutes) {
    OutletTimeline timeline;
    timeline.from = from;
    timeline.to = to;
    timeline.gapLimitSeconds = gapLimitSeconds(samples, timeoutMinutes);
    const qint64 limit = timeline.gapLimitSeconds;
    // Zero when the time-out is off, and the time-out check below then never adds a span.
    const qint64 timeOut = qint64(timeoutMinutes) * 60;

    if (samples.isEmpty()) {
        extend(timeline.gaps, from, to);
        return timeline;
    }
    // Leading silence counts only as a gap, never as a time-out, because no earlier sample shows
    // that the station was running.
    if (samples.first().time - from > limit)
        extend(timeline.gaps, from, samples.first().time);
    // The last sample starts no spell; it only bounds the trailing-gap check below.
    for (qsizetype i = 0; i + 1 < samples.size(); ++i) {
        const HistorySample &here = samples[i];
        const qint64 next = samples[i + 1].time;
        const qint64 silence = next - here.time;
        // With a 5-minute time-out (300 s) and samples at 0 and 1000, the time-out span is [300,
        // 1000). The gap limit is at least the time-out, so a silence can be a time-out without
        // being a gap, but never the reverse.
        if (timeOut > 0 && silence > timeOut)
            extend(timeline.timeOuts, here.time + timeOut, next);
        // An over-limit silence becomes a gap and skips the state spells, so the last state is not
        // stretched across time where nothing is known.
        if (silence > limit) {
            extend(timeline.gaps, here.time, next);
            continue;
        }
        extend(timeline.power, here.time, next, here.power);
        extend(timeline.ping, here.time, next, here.ping);
        extend(timeline.temperature, here.time, next, here.temperatureState);
        if (inAlarm(here))
            extend(timeline.alarms, here.time, next);
    }
    if (to - samples.last().time > limit)
        extend(timeline.gaps, samples.last().time, to);
    return timeline;
}
