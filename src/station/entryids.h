#pragma once

#include <QMap>

#include <algorithm>
#include <limits>
#include <optional>

// The ids of the schedules' entries never repeat: a new entry gets the next id above every id given
// in this run and every id held, counted in 64 bits so a hand-edited id at the top of the range
// cannot wrap round onto an entry that exists. Empty when no id above them fits the file's field.
template <typename Entry> std::optional<int> nextEntryId(qint64 lastGiven, const QMap<int, Entry> &held) {
    qint64 next = lastGiven + 1;
    if (!held.isEmpty())
        next = std::max(next, qint64(held.lastKey()) + 1);
    if (next > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(next);
}
