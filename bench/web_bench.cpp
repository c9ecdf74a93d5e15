// What one request to the status server costs the user-interface thread on a full site.

#include "fullstation.h"

#include "web/metricswriter.h"
#include "web/statussnapshot.h"

#include <benchmark/benchmark.h>

namespace {

// A scrape of /metrics with `state.range(0)` devices heard since the one before: 0 at idle, 100
// at 100 datagrams/s and one scrape a second.
void BM_MetricsScrape(benchmark::State &state) {
    FullStation station;
    StatusCache cache(*station.rig.station);
    MetricsWriter writer;
    size_t i = 0;
    for (auto _ : state) {
        for (int heard = 0; heard < state.range(0); ++heard) {
            station.receive(station.unchanged[i]);
            i = (i + 1) % station.unchanged.size();
        }
        benchmark::DoNotOptimize(writer.write(cache.metricsInput()));
    }
}
BENCHMARK(BM_MetricsScrape)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond);

// The same built from nothing, as without the cache.
void BM_MetricsFromScratch(benchmark::State &state) {
    FullStation station;
    for (auto _ : state) {
        StatusCache cache(*station.rig.station);
        MetricsWriter writer;
        benchmark::DoNotOptimize(writer.write(cache.metricsInput()));
    }
}
BENCHMARK(BM_MetricsFromScratch)->Unit(benchmark::kMillisecond);

} // namespace
