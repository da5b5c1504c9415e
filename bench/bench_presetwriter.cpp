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
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

inline float uniform(Lcg& lcg) {
    const auto u = static_cast<float>(lcg.next() / 32767.0);
    return u * (kMax - kMin) + kMin;
}

using bench::Clock;
using bench::secondsSince;

// The writer against the simplest way to put the same draws on disk: every value into one buffer, one write.
void BM_ValueBank(benchmark::State& state) {
    const int numParams = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    if (!dir.isValid()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const QString path = dir.filePath(QStringLiteral("bank.fxb"));
    FxHeaderStruct description;
    description.fxId = QStringLiteral("ABCD");
    description.fxVersion = 1;
    description.numParams = numParams;
    const qint64 values = qint64(kPrograms) * numParams;
    std::vector<char> buffer(static_cast<std::size_t>(values) * sizeof(float));

    double writerSeconds = 0;
    double baselineSeconds = 0;
    qint64 writerBytes = 0;
    for (auto _ : state) {
        Lcg lcg;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot open the output file");
            return;
        }
        const auto writerStart = Clock::now();
        PresetWriter writer(&file, description);
        const bool written = writer.writeBank(kPrograms, [&lcg](int) { return uniform(lcg); });
        file.close();
        writerSeconds += secondsSince(writerStart);
        if (!written) {
            state.SkipWithError("the writer failed");
            return;
        }
        writerBytes = PresetWriter::bankSize(numParams, kPrograms);

        Lcg baselineLcg;
        QFile baselineFile(path);
        if (!baselineFile.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot open the output file");
            return;
        }
        const auto baselineStart = Clock::now();
        auto* out = reinterpret_cast<std::uint32_t*>(buffer.data());
        for (qint64 i = 0; i < values; ++i) {
            const float v = uniform(baselineLcg);
            std::uint32_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            out[i] = qToBigEndian(bits);
        }
        const bool baselineWritten =
            baselineFile.write(buffer.data(), qint64(buffer.size())) == qint64(buffer.size());
        baselineFile.close();
        baselineSeconds += secondsSince(baselineStart);
        if (!baselineWritten) {
            state.SkipWithError("the baseline write failed");
            return;
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["bytes/s"] = double(writerBytes) * iterations / writerSeconds;
    state.counters["params/s"] = double(values) * iterations / writerSeconds;
    state.counters["baseline_bytes/s"] = double(buffer.size()) * iterations / baselineSeconds;
    state.counters["baseline_params/s"] = double(values) * iterations / baselineSeconds;
    state.counters["writer/baseline"] = writerSeconds / baselineSeconds;
}

} // namespace

BENCHMARK(BM_ValueBank)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
