// Coverage-guided fuzzing of the start-up loaders: the first byte of an input chooses the file it
// replaces (device file, group list or settings file, modulo three), the rest is that file's
// content; each input starts a fresh station, saves and shuts it down.
// Built with ZOT_LIBFUZZER; run through scripts/fuzz files.

#include "fuzztargets.h"

#include <cstdint>

namespace {

quint16 port = 0;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv) {
    fuzz::startApplication((*argv)[0]);
    port = fuzz::freePort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const QByteArray content(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    fuzz::startAndSave(data[0] % fuzz::FileKinds, content, port);
    return 0;
}
