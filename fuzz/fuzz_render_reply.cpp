// Feeds arbitrary lines to the decoding of a worker's answers (base64 float lists and measures).
#include "ReaderChecks.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ReaderChecks::warmUp(*argc, *argv, [](const QByteArray& bytes) { return ReaderChecks::reply(bytes); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return ReaderChecks::enforce(
        ReaderChecks::reply(QByteArray(reinterpret_cast<const char*>(data), int(size))));
}
