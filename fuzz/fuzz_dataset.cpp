// Feeds arbitrary dataset directories to --merge and to resume: the input is run.json, a NUL, then
// programs.jsonl, written into a scratch directory (on /dev/shm when there is one).
#include "ReaderChecks.h"

#include <QGuiApplication>

#include <cstdint>
#include <memory>

namespace {
// Removed at the fuzzer's exit.
std::unique_ptr<QTemporaryDir> scratch;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The merge draws contact sheets, whose text needs a QGuiApplication.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(*argc, *argv);
    scratch.reset(ReaderChecks::newScratchDir());
    ReaderChecks::warmUp(
        *argc, *argv, [](const QByteArray& bytes) { return ReaderChecks::dataset(bytes, scratch->path()); });
    return scratch->isValid() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return ReaderChecks::enforce(
        ReaderChecks::dataset(QByteArray(reinterpret_cast<const char*>(data), int(size)), scratch->path()));
}
