// The evaluation side of the station at full size: 999 registered devices with 8 displayed
// outlets each (7,992 icons), monitoring running.

#include "literalevaluator.h"

#include "../tests/evaluation/evaluationfixture.h"
#include "evaluation/logfiles.h"
#include "platform/soundplayer.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr qint64 Start = 1000000;

// The station's evaluation parts wired as the station wires them. evaluationPart() is what one
// accepted datagram of a registered device costs after decoding; a reception benchmark can run
// its transcription and decoding in front of it.
class FullStation {
public:
    Settings settings;
    ManualClock clock{Start};
    DeviceTables tables;
    IconListModel icons;
    LogFiles logFiles{clock};
    SystemLog log{settings, clock, logFiles};
    SoundPlayer sound;
    Evaluator evaluator{tables, settings, clock, icons, log, sound};

    FullStation() {
        settings.timeoutMinutes = 10;
        for (int row = 1; row <= DeviceTables::MaxDevices; ++row) {
            evaltest::registerDevice(tables, row, QStringLiteral("01201201"), QStringLiteral("11110000 11110000"));
            evaltest::receive(tables, row, Start);
        }
        tables.LastDataCnt();
        evaluator.setMonitoring(true);
        evaluator.IconReStetingData();
        evaluator.IconDataCheck();
    }

    // The device row a reception writes, then the rebuild, the per-outlet refresh and the counts.
    void evaluationPart(int row, const evaltest::Reception &record) {
        evaluator.IconReStetingData();
        evaltest::receive(tables, row, clock.secondsSinceBoot(), record);
        evaluator.emptyMailBody(row);
        for (int o = 1; o <= 8; ++o)
            evaluator.ListDataCheck(row, o);
        evaluator.eMailSend1(row);
        evaluator.IconDataCheck();
        evaluator.sendPendingMails();
    }
};

evaltest::Reception record(int variant) {
    evaltest::Reception r;
    r.time = QStringLiteral("12:00:%1").arg(variant % 60, 2, 10, QLatin1Char('0'));
    return r;
}

// A datagram that reports the same states as before (the usual case).
void BM_DatagramUnchanged(benchmark::State &state) {
    FullStation station;
    int row = 0;
    int n = 0;
    for (auto _ : state) {
        row = row % DeviceTables::MaxDevices + 1;
        station.evaluationPart(row, record(++n));
    }
    state.counters["icons"] = station.icons.count();
}
BENCHMARK(BM_DatagramUnchanged)->Unit(benchmark::kMicrosecond);

// A datagram whose outlet 2 flips between PING normal and abnormal: announced every time.
void BM_DatagramChanged(benchmark::State &state) {
    FullStation station;
    int row = 0;
    int n = 0;
    for (auto _ : state) {
        row = row % DeviceTables::MaxDevices + 1;
        evaltest::Reception r = record(++n);
        r.pingJudge[1] = (n / DeviceTables::MaxDevices) % 2 == 0 ? 2 : 0;
        station.evaluationPart(row, r);
    }
    state.counters["icons"] = station.icons.count();
}
BENCHMARK(BM_DatagramChanged)->Unit(benchmark::kMicrosecond);

// One Timer4 tick when no device is silent.
void BM_SweepNothingStale(benchmark::State &state) {
    FullStation station;
    for (auto _ : state)
        station.evaluator.Timer4Timer();
    state.counters["icons"] = station.icons.count();
}
BENCHMARK(BM_SweepNothingStale)->Unit(benchmark::kMicrosecond);

// The literal baseline of the same datagram: every icon removed, added again and refreshed,
// each one found by a linear key search.
void BM_DatagramLiteralBaseline(benchmark::State &state) {
    FullStation station; // its tables, already evaluated
    LiteralEvaluator literal(station.tables, station.settings, station.clock, station.log);
    literal.monitoring = true;
    literal.IconReStetingData();
    int row = 0;
    int n = 0;
    for (auto _ : state) {
        row = row % DeviceTables::MaxDevices + 1;
        literal.IconReStetingData();
        evaltest::receive(station.tables, row, station.clock.secondsSinceBoot(), record(++n));
        literal.emptyMailBody(row);
        for (int o = 1; o <= 8; ++o)
            literal.ListDataCheck(row, o);
        literal.eMailSend1(row);
        benchmark::DoNotOptimize(literal.IconDataCheck());
        literal.sendPendingMails();
    }
    state.counters["icons"] = int(literal.icons.size());
}
BENCHMARK(BM_DatagramLiteralBaseline)->Unit(benchmark::kMillisecond);

} // namespace
