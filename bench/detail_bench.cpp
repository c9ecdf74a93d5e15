// What a visible detail dialog adds to a notification of the device it shows: the content
// rebuild of all four tabs (a hidden dialog only marks itself stale).

#include "../tests/evaluation/evaluationfixture.h"
#include "presenters/detailsheet.h"

#include <benchmark/benchmark.h>

namespace {

void BM_DetailSheetRefresh(benchmark::State &state) {
    DeviceTables tables;
    evaltest::registerDevice(tables, 1, QStringLiteral("01201201"));
    evaltest::receive(tables, 1, 1000);
    DetailSheet sheet(tables, [](int, int outlet) { return outlet % 2 ? QStringLiteral("10") : QStringLiteral("20"); });
    for (auto _ : state) {
        sheet.refresh(1);
        benchmark::DoNotOptimize(sheet.content().olGrid[8][7]);
    }
}
BENCHMARK(BM_DetailSheetRefresh)->Unit(benchmark::kMicrosecond);

} // namespace
