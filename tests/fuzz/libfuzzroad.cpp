// Coverage-guided fuzzing of the datagram road: every input is one datagram into a station that
// keeps running between inputs, and every 500th input is followed by a minute's time-out sweep.
// Built with ZOT_LIBFUZZER; run through scripts/fuzz road.

#include "fuzztargets.h"

#include <QDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

fuzz::RoadTarget *road = nullptr;
quint64 fed = 0;

// libFuzzer ends the run with exit(), after the thread's own converters are gone, so the station
// is left running and only its scratch folder is removed.
void removeRoadFolder() { QDir(road->folder()).removeRecursively(); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv) {
    fuzz::startApplication((*argv)[0]);
    road = new fuzz::RoadTarget;
    std::atexit(removeRoadFolder);
    if (!road->started()) {
        std::fprintf(stderr, "road: monitoring did not start\n");
        std::exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    road->feed(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (++fed % 500 == 0)
        road->sweep();
    return 0;
}
