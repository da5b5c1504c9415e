/*
 * Times PresetWriter filling a bank of 1000 programs, with 100 and with 10000 parameters each,
 * beside a plain buffered write of as many floats. Both sides start a fresh generator from the
 * same seed and draw inside their timed call, so the cost of drawing weighs on both alike. The
 * benchmark hands the two writes to one comparison object round by round, gives the time it
 * returns to the library as manual time, and reads medians from it after the loop.
 */
#include "BenchSupport.h"

#include "preset/PresetWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kPrograms = 1000;
constexpr float kMin = 0.2f;
constexpr float kMax = 0.8f;

// A 15-bit linear congruential draw, as the program's raw generator gives.
struct Lcg {
    std::uint32_t state = 12345;
    int next() {
        // Unsigned arithmetic wraps at 32 bits, which serves as the generator's modulus; the
        // result is taken from bits 16 to 30, so it lies in 0..32767.
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

// Maps a draw linearly onto kMin..kMax: 0 gives 0.2 and 32767 gives about 0.8, both ends included.
inline float uniform(Lcg& lcg) {
    const auto u = static_cast<float>(lcg.next() / 32767.0);
    return u * (kMax - kMin) + kMin;
}

bool writeWithWriter(const FxHeaderStruct& description, const QString& path) {
    Lcg lcg;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    PresetWriter writer(&file, description);
    // The index is ignored, so values depend only on the order of the calls.
    const bool written = writer.writeBank(kPrograms, [&lcg](int) { return uniform(lcg); });
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

bool writeBaseline(std::vector<char>& buffer, const QString& path) {
    Lcg lcg;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    auto* out = reinterpret_cast<std::uint32_t*>(buffer.data());
    const std::size_t values = buffer.size() / sizeof(float);
    for (std::size_t i = 0; i < values; ++i) {
        const float v = uniform(lcg);
        std::uint32_t bits;
        // The bits are copied, not converted: 0.5f stays 0x3F000000 and reaches the file as 3F 00
        // 00 00.
        std::memcpy(&bits, &v, sizeof bits);
        out[i] = qToBigEndian(bits);
    }
    const bool written = file.write(buffer.data(), qint64(buffer.size())) == qint64(buffer.size());
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

// The writer against the simplest way to put the same draws on disk: every value into one buffer, one
// write. The sides alternate, each timed write goes to a fresh file, removed outside the timing.
void BM_ValueBank(benchmark::State& state) {
    const int numParams = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    if (!dir.isValid()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    bench::SideBySide compare(dir.path());
    FxHeaderStruct description;
    description.fxId = QStringLiteral("ABCD");
    description.fxVersion = 1;
    description.numParams = numParams;
    const qint64 values = qint64(kPrograms) * numParams;
    // Allocated once, outside the timing: 100 parameters need 400000 bytes, 10000 need 40000000.
    std::vector<char> buffer(static_cast<std::size_t>(values) * sizeof(float));

    for (auto _ : state) {
        const double seconds =
            compare.round([&](const QString& path) { return writeWithWriter(description, path); },
                          [&](const QString& path) { return writeBaseline(buffer, path); });
        // A negative time means that one of the writes failed.
        if (seconds < 0) {
            state.SkipWithError("a write failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    const double median = compare.measuredTimes().median();
    state.counters["params/s"] = median > 0.0 ? double(values) / median : 0.0;
    compare.report(state, "writer");
}

} // namespace

BENCHMARK(BM_ValueBank)->Arg(100)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
