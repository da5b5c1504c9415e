// Feeds arbitrary bytes to the recipe reader: every recipe it accepts must survive its own writer.
#include "ReaderChecks.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ReaderChecks::warmUp(*argc, *argv, [](const QByteArray& bytes) { return ReaderChecks::recipe(bytes); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return ReaderChecks::enforce(
        ReaderChecks::recipe(QByteArray(reinterpret_cast<const char*>(data), int(size))));
}
