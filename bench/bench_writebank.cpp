#include "BenchSupport.h"
#include "MainDialogTestAccess.h"

#include "params/ParamManager.h"
#include "params/RandomGenerator.h"
#include "preset/PresetWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kPrograms = 1000;
constexpr int kSeed = 4321;
constexpr double kBytesPerMiB = 1024.0 * 1024.0;
constexpr double kKiBPerMiB = 1024.0;

// A value description of numParams parameters made current in the window: every row uniform over 0..1.
bool describe(MainDialog& w, int numParams) {
    FxHeaderStruct description{
        QStringLiteral("Bench"), QStringLiteral("BnCh"), 1, numParams, false, QString()};
    emit w.validHeader(&description);
    QCoreApplication::processEvents();
    return MainDialogTestAccess(w).params()->rowCount() == numParams;
}

bool writeBank(MainDialog& w, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const bool written = w.WriteBank(&file, kPrograms);
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

// The same number of uniform draws over 0..1 straight from the raw generator into one buffer, and one write.
bool writeBaseline(std::vector<char>& buffer, const QString& path) {
    RandomGenerator generator(kSeed);
    constexpr float a = 0.0f;
    constexpr float d = 1.0f - a;
    const std::size_t values = buffer.size() / sizeof(float);
    auto* out = reinterpret_cast<std::uint32_t*>(buffer.data());
    for (std::size_t i = 0; i < values; ++i) {
        const float u = float(double(generator.raw()) / RandomGenerator::kRawDivisor);
        const float scaled = u * d;
        const float v = scaled + a;
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        out[i] = qToBigEndian(bits);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const bool written = file.write(buffer.data(), qint64(buffer.size())) == qint64(buffer.size());
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

// A bank of 1000 programs through MainDialog::WriteBank into a real file, against the baseline above. The
// two sides alternate, each timed write goes to a fresh file, and every file is removed outside the timing,
// so that neither side pays for freeing the other's pages.
void BM_ValueBank(benchmark::State& state) {
    const int numParams = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    if (!dir.isValid()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    bench::SideBySide compare(dir.path());
    MainDialog w;
    if (!describe(w, numParams)) {
        state.SkipWithError("the table was not rebuilt");
        return;
    }

    // Peak memory of one write, before the baseline's buffer exists.
    const QString first = compare.paths().next();
    if (!bench::resetPeakMemory()) {
        state.SkipWithError("cannot reset the peak resident size");
        return;
    }
    const long long residentBefore = bench::procStatusKiB("VmRSS");
    if (!writeBank(w, first)) {
        state.SkipWithError("the bank was not written");
        return;
    }
    const long long peakAfter = bench::procStatusKiB("VmHWM");
    if (QFileInfo(first).size() != PresetWriter::bankSize(numParams, kPrograms) || !QFile::remove(first)) {
        state.SkipWithError("the bank has the wrong size");
        return;
    }

    const qint64 values = qint64(kPrograms) * numParams;
    std::vector<char> buffer(static_cast<std::size_t>(values) * sizeof(float));
    for (auto _ : state) {
        const double seconds =
            compare.round([&](const QString& path) { return writeBank(w, path); },
                          [&](const QString& path) { return writeBaseline(buffer, path); });
        if (seconds < 0) {
            state.SkipWithError("a write failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    const double fileBytes = double(PresetWriter::bankSize(numParams, kPrograms));
    state.counters["file_MB"] = fileBytes / kBytesPerMiB;
    const double median = compare.measuredTimes().median();
    state.counters["params/s"] = median > 0.0 ? double(values) / median : 0.0;
    compare.report(state, "writer");
    state.counters["peak_growth_MB"] = double(peakAfter - residentBefore) / kKiBPerMiB;
}

} // namespace

BENCHMARK(BM_ValueBank)->Arg(100)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::runWithApplication(argc, argv);
}
