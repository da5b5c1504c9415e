#include "BenchSupport.h"
#include "TestPaths.h"

#include "batch/RenderCommand.h"
#include "host/VstPluginHost.h"
#include "preset/PresetWriter.h"
#include "render/ContactSheet.h"
#include "render/Renderer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

constexpr int kPrograms = 100;
constexpr int kParams = 3;
constexpr double kMiB = 1024.0 * 1024.0;

// The process's processor time: the cost of the work itself, whatever else the machine is running.
double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A value bank for a fixture synth: program p sounds at its own frequency, at half scale, no corner.
bool writeBank(const QString& path, const QString& id, int programs) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    FxHeaderStruct description;
    description.fxId = id;
    description.fxVersion = 1;
    description.numParams = kParams;
    int drawn = 0;
    const auto draw = [&drawn, programs](int i) {
        const int program = drawn++ / kParams;
        return i == 0 ? float(program) / float(programs) : i == 1 ? 0.5f : 0.0f;
    };
    return PresetWriter(&file, description).writeBank(programs, draw) && file.flush();
}

// The same blocks as a render of `programs` programs (each program's frames and one flush block), called
// bare on the plug-in: no events, no measures, no files.
void renderBare(VstPluginHost& host, const RenderSettings& settings, int programs) {
    const int blocks = (settings.totalFrames() + settings.block - 1) / settings.block + 1;
    QVector<QVector<float>> buffers(host.numOutputs(), QVector<float>(settings.block));
    QVector<float*> outputs;
    for (QVector<float>& buffer : buffers)
        outputs << buffer.data();
    float* noInputs[2] = {buffers[0].data(), buffers[0].data()};
    host.setSampleRate(float(settings.rate));
    host.setBlockSize(settings.block);
    host.setMainsOn(true);
    host.startProcess();
    for (int p = 0; p < programs; ++p) {
        host.setParameter(0, float(p) / float(programs));
        host.setParameter(1, 0.5f);
        host.setParameter(2, 0.0f);
        for (int b = 0; b < blocks; ++b)
            host.processReplacing(noInputs, outputs.data(), settings.block);
    }
    host.stopProcess();
    host.setMainsOn(false);
}

// The render command's whole cost (preset read, notes, measures, WAVs, programs.jsonl, contact sheet) for
// 100 programs of 0.5 s of a synth that does known work per frame (48 partials, about 10 % of one core in
// real time, lighter than most real synths), against the same blocks called bare; both in processor time.
void BM_RenderHostCost(benchmark::State& state) {
    RenderSettings settings;
    settings.length = 0.25;
    settings.tail = 0.25;
    QTemporaryDir dir;
    VstPluginHost host;
    const QString bank = dir.filePath(QStringLiteral("bank.fxb"));
    if (!dir.isValid() ||
        host.loadForRendering(fixturePlugin(QStringLiteral("fx_synth_work")), settings.rate,
                              settings.block) != 0 ||
        !writeBank(bank, QStringLiteral("SyNw"), kPrograms)) {
        state.SkipWithError("fx_synth_work or its bank is not there");
        return;
    }
    QString report;
    QTextStream err(&report);
    // The quickest of the rounds of each, so that a busy machine does not count as the host's cost.
    double renderSeconds = 1e300, bareSeconds = 1e300;
    for (auto _ : state) {
        double start = cpuSeconds();
        const int status =
            RenderCommand(err, false).run(host, bank, dir.filePath(QStringLiteral("out")), settings);
        const double seconds = cpuSeconds() - start;
        if (status != 0) {
            state.SkipWithError(qPrintable(report));
            return;
        }
        state.SetIterationTime(seconds);
        renderSeconds = std::min(renderSeconds, seconds);
        start = cpuSeconds();
        renderBare(host, settings, kPrograms);
        bareSeconds = std::min(bareSeconds, cpuSeconds() - start);
    }
    state.counters["programs/s"] = kPrograms / renderSeconds;
    state.counters["bare_s"] = bareSeconds;
    state.counters["render/bare"] = renderSeconds / bareSeconds;
}

// How far the peak memory rises during a render of N short programs, beside the contact sheet's own
// picture: the rise follows the picture alone, whatever N (memory the process already holds may serve part
// of it, so the rise can stay below the picture; the first run also pays for fonts and FFT plans once).
void BM_RenderMemory(benchmark::State& state) {
    const int programs = int(state.range(0));
    RenderSettings settings;
    settings.length = 0.05;
    settings.tail = 0.05;
    QTemporaryDir dir;
    VstPluginHost host;
    const QString bank = dir.filePath(QStringLiteral("bank.fxb"));
    if (!dir.isValid() ||
        host.loadForRendering(fixturePlugin(QStringLiteral("fx_synth")), settings.rate, settings.block) !=
            0 ||
        !writeBank(bank, QStringLiteral("SyNt"), programs)) {
        state.SkipWithError("fx_synth or its bank is not there");
        return;
    }
    QString report;
    QTextStream err(&report);
    double growth = 0;
    for (auto _ : state) {
        const long long before = bench::procStatusKiB("VmRSS");
        if (!bench::resetPeakMemory() || before < 0) {
            state.SkipWithError("the kernel does not reset the peak");
            return;
        }
        if (RenderCommand(err, false).run(host, bank, dir.filePath(QStringLiteral("out")), settings) != 0) {
            state.SkipWithError(qPrintable(report));
            return;
        }
        growth = double(bench::procStatusKiB("VmHWM") - before) * 1024.0 / kMiB;
        state.counters["sheet_MiB"] = double(ContactSheet(programs).image().sizeInBytes()) / kMiB;
    }
    state.counters["peak_growth_MiB"] = growth;
}

} // namespace

BENCHMARK(BM_RenderHostCost)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RenderMemory)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    return bench::runWithApplication(argc, argv);
}
