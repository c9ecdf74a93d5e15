// The whole road of one accepted datagram through the station at full size: 999 registered
// devices with 8 displayed outlets each, monitoring running. Transcription, decoding, the
// device-row update with the evaluation of its outlets, the filtered icon rebuild, the counters
// and the tree pictures, exactly as the datagram event runs them.

#include "fullstation.h"

#include "models/iconlistmodel.h"
#include "reception/datagramdecoder.h"
#include "reception/receptionhandler.h"
#include "reception/recorddecoder.h"
#include "reception/transcription.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The usual case: the device reports the states it reported before.
void BM_ReceptionRoadUnchanged(benchmark::State &state) {
    FullStation station;
    size_t i = 0;
    for (auto _ : state) {
        station.receive(station.unchanged[i]);
        i = (i + 1) % station.unchanged.size();
    }
    state.counters["icons"] = station.rig.station->icons().count();
}
BENCHMARK(BM_ReceptionRoadUnchanged)->Unit(benchmark::kMicrosecond);

// Outlet 2 of the device flips between PING normal and abnormal: announced (log line, mail line)
// on every datagram.
void BM_ReceptionRoadChanged(benchmark::State &state) {
    FullStation station;
    size_t i = 0;
    bool abnormal = true;
    for (auto _ : state) {
        station.receive(abnormal ? station.changed[i] : station.unchanged[i]);
        i = (i + 1) % station.unchanged.size();
        if (i == 0)
            abnormal = !abnormal;
    }
    state.counters["icons"] = station.rig.station->icons().count();
}
BENCHMARK(BM_ReceptionRoadChanged)->Unit(benchmark::kMicrosecond);

const QStringList BenchReception{QStringLiteral("2024/01/01"), QStringLiteral("12:00:00"), QStringLiteral("127.0.0.1"),
                                 QStringLiteral("2100")};

// Transcription and decoding alone, the part in front of the evaluation, as the road runs it:
// the record straight from the bytes, the transcription left for whoever reads it.
void BM_TranscriptionAndDecoding(benchmark::State &state) {
    const QByteArray datagram = DatagramBuilder::notification(eightOutletStatus(1, false));
    for (auto _ : state) {
        const transcription::Blocks blocks = transcription::acceptedBlocks(datagram);
        benchmark::DoNotOptimize(datagramdecoder::decode(BenchReception, datagram, blocks));
    }
}
BENCHMARK(BM_TranscriptionAndDecoding)->Unit(benchmark::kMicrosecond);

// The literal baseline: hexadecimal transcription, then the text decoder.
void BM_TranscriptionAndDecodingLiteral(benchmark::State &state) {
    const QByteArray datagram = DatagramBuilder::notification(eightOutletStatus(1, false));
    for (auto _ : state) {
        const QStringList memo1 = BenchReception + transcription::blockLines(datagram);
        benchmark::DoNotOptimize(recorddecoder::decode(memo1));
    }
}
BENCHMARK(BM_TranscriptionAndDecodingLiteral)->Unit(benchmark::kMicrosecond);

} // namespace
