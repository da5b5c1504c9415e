#include "BenchSupport.h"
#include "MainDialogTestAccess.h"
#include "TestPaths.h"

#include "host/VstPluginHost.h"
#include "params/ParamManager.h"
#include "params/RandomGenerator.h"
#include "preset/PresetFormat.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kPrograms = 1000;
constexpr int kParams = 1000;
constexpr int kSeed = 4321;

// The bare loop of the same plug-in requests: raw uniform draws over 0..1, the names, the bank chunk and
// one write of it.
bool writeBaseline(VstPluginHost& host, const QString& path) {
    RandomGenerator generator(kSeed);
    for (int p = 0; p < kPrograms; ++p) {
        host.setProgram(p);
        for (int i = 0; i < kParams; ++i)
            host.setParameter(i, float(double(generator.raw()) / RandomGenerator::kRawDivisor));
        const QByteArray name = QByteArray(PresetFormat::kProgramNamePrefix) + QByteArray::number(p);
        host.setProgramName(name.constData(), p);
    }
    void* chunk = nullptr;
    const qint64 size = qint64(host.getBankChunk(&chunk));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || chunk == nullptr)
        return false;
    const bool written = file.write(static_cast<const char*>(chunk), size) == size;
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

// A chunk bank of 1000 programs of fx_chunk_1000 through MainDialog::WriteBankChunk on a shown window,
// progress bar included, against the bare loop above.
void BM_ChunkBank(benchmark::State& state) {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const QString path = dir.filePath(QStringLiteral("bank.fxb"));
    MainDialog w;
    MainDialogTestAccess access(w);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    w.LoadParamFromVst(fixturePlugin(QStringLiteral("fx_chunk_1000")));
    QCoreApplication::processEvents();
    if (!access.host()->isLoaded() || access.params()->rowCount() != kParams ||
        access.host()->numPrograms() != kPrograms) {
        state.SkipWithError("fx_chunk_1000 was not imported");
        return;
    }

    double writerSeconds = 0;
    double baselineSeconds = 0;
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot open the output file");
            return;
        }
        auto start = bench::Clock::now();
        const bool written = w.WriteBankChunk(&file, kPrograms);
        file.close();
        const double seconds = bench::secondsSince(start);
        writerSeconds += seconds;
        state.SetIterationTime(seconds);
        if (!written || file.error() != QFileDevice::NoError ||
            access.progressBar()->value() != access.progressBar()->maximum()) {
            state.SkipWithError("the chunk bank was not written");
            return;
        }

        start = bench::Clock::now();
        const bool baselineWritten = writeBaseline(*access.host(), path);
        baselineSeconds += bench::secondsSince(start);
        if (!baselineWritten) {
            state.SkipWithError("the baseline failed");
            return;
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["params/s"] = double(kPrograms) * kParams * iterations / writerSeconds;
    state.counters["baseline_s"] = baselineSeconds / iterations;
    state.counters["writer/baseline"] = writerSeconds / baselineSeconds;
}

} // namespace

BENCHMARK(BM_ChunkBank)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::runWithApplication(argc, argv);
}
