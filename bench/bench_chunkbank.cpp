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
constexpr int kParams = 10000;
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

bool writeBankChunk(MainDialog& w, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const bool written = w.WriteBankChunk(&file, kPrograms);
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

// A chunk bank of 1000 programs of 10000 parameters of fx_chunk_bench, whose own work per request is a
// store, through MainDialog::WriteBankChunk on a shown window, progress bar included, against the bare
// loop above. The sides alternate; each timed write goes to a fresh file, removed outside the timing.
void BM_ChunkBank(benchmark::State& state) {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    bench::SideBySide compare(dir.path());
    MainDialog w;
    MainDialogTestAccess access(w);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    w.LoadParamFromVst(fixturePlugin(QStringLiteral("fx_chunk_bench")));
    QCoreApplication::processEvents();
    if (!access.host()->isLoaded() || access.params()->rowCount() != kParams ||
        access.host()->numPrograms() != kPrograms) {
        state.SkipWithError("fx_chunk_bench was not imported");
        return;
    }

    // One untimed round first: the plug-in makes its 40 MB chunk buffer on the first bank request, which
    // would otherwise fall on whichever side runs first.
    const QString warmUp = compare.paths().next();
    if (!writeBaseline(*access.host(), warmUp) || !QFile::remove(warmUp)) {
        state.SkipWithError("the baseline failed");
        return;
    }

    for (auto _ : state) {
        const double seconds =
            compare.round([&](const QString& path) { return writeBankChunk(w, path); },
                          [&](const QString& path) { return writeBaseline(*access.host(), path); });
        if (seconds < 0 || access.progressBar()->value() != access.progressBar()->maximum()) {
            state.SkipWithError("the chunk bank was not written");
            return;
        }
        state.SetIterationTime(seconds);
    }
    const double median = compare.measuredTimes().median();
    state.counters["params/s"] = median > 0.0 ? double(kPrograms) * kParams / median : 0.0;
    compare.report(state, "writer");
}

} // namespace

BENCHMARK(BM_ChunkBank)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::runWithApplication(argc, argv);
}
