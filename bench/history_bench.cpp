// Reading an outlet's history back: 30 days at one line per 10 s, and the file names of a full
// site's year, built from the dates without listing the folder.

#include "history/outlethistoryreader.h"
#include "history/outlettimeline.h"
#include "evaluation/logpaths.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Days = 30;
constexpr int SecondsBetweenLines = 10;
const QDate FirstDay(2026, 10, 1);

// 30 days of device 1 outlet 1, written once per run.
const QTemporaryDir &thirtyDays() {
    // The statics make the files get written on the first call only and kept for the rest of the
    // run; QTemporaryDir removes the folder when it is destroyed.
    static QTemporaryDir dir;
    static const bool written = [] {
        for (int d = 0; d < Days; ++d) {
            const QDate day = FirstDay.addDays(d);
            const QByteArray date = day.toString(QStringLiteral("yyyy/MM/dd")).toLatin1();
            QByteArray bytes;
            // At one line every 10 s a day holds 86400 / 10 = 8,640 lines, so the 30 days hold
            // 259,200 lines.
            for (int s = 0; s < 86400; s += SecondsBetweenLines) {
                const QByteArray time = QTime(0, 0).addSecs(s).toString(QStringLiteral("HH:mm:ss")).toLatin1();
                // The seventh field is 2 in the hours where hour % 7 == 0 (0, 7, 14 and 21) and 0
                // otherwise. For example, s = 25200 is hour 7 and gives 2.
                bytes += date + ',' + time + ",1,1,1,0," + QByteArray::number((s / 3600) % 7 == 0 ? 2 : 0) +
                         ",0,1,0,0,3,23.5,0\r\n";
            }
            QFile file(dir.filePath(csvLogFileName(1, 1, day)));
            // A failed open or a short write stops the writing. The flag is not checked
            // afterwards, so such a run reads fewer lines and reports a smaller lines counter.
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return false;
        }
        return true;
    }();
    (void)written;
    return dir;
}

void BM_HistoryReadThirtyDays(benchmark::State &state) {
    const QString folder = thirtyDays().path();
    const QDateTime from(FirstDay, QTime(0, 0));
    // The range runs from the first second of day 1 to the last second of day 30, so every written
    // line falls inside it.
    const QDateTime to(FirstDay.addDays(Days - 1), QTime(23, 59, 59));
    qsizetype lines = 0;
    for (auto _ : state) {
        // The reader and the timeline are both built inside the loop, so each iteration pays for
        // parsing the files and for building the timeline.
        const OutletHistory history = OutletHistoryReader(folder, 1, 1, from, to).read();
        const OutletTimeline timeline =
            buildOutletTimeline(history.samples, from.toSecsSinceEpoch(), to.toSecsSinceEpoch(), 10);
        lines = history.samples.size();
        benchmark::DoNotOptimize(timeline.ping.size());
    }
    state.counters["lines"] = double(lines);
    // Items are counted as lines, so the reported rate is lines read per second.
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_HistoryReadThirtyDays)->Unit(benchmark::kMillisecond);

void BM_HistorySiteYearFileNames(benchmark::State &state) {
    const QDate first(2026, 1, 1);
    // first and last are 364 days apart, giving 365 days, and the loops below cover 999 × 8 =
    // 7,992 row and outlet pairs.
    const QDate last = first.addDays(364);
    qsizetype names = 0;
    for (auto _ : state) {
        // The counter is reset on each pass, so it reports the names of one pass rather than a
        // running total.
        names = 0;
        for (int row = 1; row <= 999; ++row)
            for (int outlet = 1; outlet <= 8; ++outlet)
                names += csvLogDayPaths(QStringLiteral("log/"), row, outlet, first, last).size();
        benchmark::DoNotOptimize(names);
    }
    state.counters["names"] = double(names);
}
BENCHMARK(BM_HistorySiteYearFileNames)->Unit(benchmark::kMillisecond);

} // namespace
