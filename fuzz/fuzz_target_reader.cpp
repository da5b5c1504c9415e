// Feeds arbitrary files to the target reader (any format libsndfile reads); the reader takes a path, so each
// input is written to a scratch file first (on /dev/shm when there is one).
#include "ReaderChecks.h"

#include <cstdint>
#include <memory>

namespace {
// Removed at the fuzzer's exit.
std::unique_ptr<QTemporaryDir> scratch;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    scratch.reset(ReaderChecks::newScratchDir());
    const QString input = scratch->filePath(QStringLiteral("input.sound"));
    ReaderChecks::warmUp(*argc, *argv,
                         [&](const QByteArray& bytes) { return ReaderChecks::target(bytes, input); });
    return scratch->isValid() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return ReaderChecks::enforce(
        ReaderChecks::target(QByteArray(reinterpret_cast<const char*>(data), int(size)),
                             scratch->filePath(QStringLiteral("input.sound"))));
}
