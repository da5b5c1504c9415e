/*
 * Loads one of four plug-ins, saves its current parameter values as a program file, then in each
 * repeat times a sweep of the loaded host, a load and render of that program through FreshRender,
 * and a read of the sweep's cached result. The sweep works on the host opened here, while the
 * render is given only the library path and the program file. Each sweep's steps are written to
 * the cache, untimed, just before the timed read. Medians and their ratios leave as counters.
 */
#include "BenchSupport.h"
#include "TestPaths.h"

#include "generate/PluginDescription.h"
#include "host/VstPluginHost.h"
#include "probe/StepCache.h"
#include "probe/StepSweep.h"
#include "recipe/ProgramWriter.h"
#include "worker/FreshRender.h"

#include <QTemporaryDir>

#include <memory>

// The parameter-structure sweep, which match pays once per plug-in before its search, against one render
// of a program of the same plug-in (1 s at 48 kHz as a worker renders it, a fresh load included), and the
// cache read that spares the sweep the next time. Medians of the repeats, the sweep and the render
// alternating.
namespace {
bool shortRun() {
    return qEnvironmentVariableIsSet("OXL_BENCH_SHORT");
}

// The benchmark's argument is an index into this list, so the DenseRange(0, 3) at the registration
// must change with its length.
const QString kPlugins[] = {QStringLiteral("fx_synth_work"), QStringLiteral("ZamTube-vst.so"),
                            QStringLiteral("Nekobi-vst.so"), QStringLiteral("amsynth_vst.so")};

// A name ending in .so goes to realPlugin and a bare one to fixturePlugin: index 0 is the fixture,
// 1 to 3 are the real ones.
QString pluginPath(int index) {
    const QString& name = kPlugins[index];
    return name.endsWith(QLatin1String(".so")) ? realPlugin(name) : fixturePlugin(name);
}

void BM_StepSweep(benchmark::State& state) {
    const QString library = pluginPath(int(state.range(0)));
    state.SetLabel(QFileInfo(library).fileName().toStdString());
    // These repeats run inside the single registered iteration, so the library's own time covers
    // the whole loop and only the counters give the cost of one operation.
    const int repeats = shortRun() ? 3 : 15;
    QTemporaryDir dir;
    VstPluginHost host;
    if (!dir.isValid() || host.load(library) != 0) {
        state.SkipWithError("the plug-in was not loaded");
        return;
    }
    const QString preset = dir.filePath("p.fxp");
    {
        QVector<float> values;
        for (int i = 0; i < host.numParams(); ++i)
            values.append(host.getParameter(i));
        // The file closes at the end of this scope, which flushes its buffered bytes before the
        // worker is asked to render from that path.
        QFile file(preset);
        if (!file.open(QIODevice::WriteOnly) ||
            ProgramWriter(PluginDescription::fromLoadedPlugin(host, library), host)
                    .writeProgram(&file, 1, values) != ProgramWriter::Result::Written) {
            state.SkipWithError("the program was not written");
            return;
        }
    }
    RenderSettings settings;
    settings.length = 1.0;
    settings.tail = 0.0;
    settings.rate = 48000;
    FreshRender worker(library, settings);
    bench::Samples sweeps;
    bench::Samples renders;
    bench::Samples reads;
    const StepCache::Key key = StepCache::Key::of(host);
    const QString cacheFile = StepCache::filePath(dir.path(), key);
    int stepped = 0;
    for (auto _ : state) {
        for (int i = 0; i < repeats; ++i) {
            bench::Clock::time_point from = bench::Clock::now();
            const ParameterSteps steps = StepSweep::sweep(host);
            sweeps.add(bench::secondsSince(from));
            // Starting again from zero keeps the count that of the last sweep; otherwise 3 repeats
            // with 10 stepped parameters would report 30.
            stepped = 0;
            for (int p = 0; p < steps.count(); ++p)
                stepped += steps.isStepped(p) ? 1 : 0;

            QString error;
            RenderReply reply;
            from = bench::Clock::now();
            if (!worker.load(&error) || !worker.render(preset, QString(), &reply, &error)) {
                state.SkipWithError(qPrintable(error));
                return;
            }
            renders.add(bench::secondsSince(from));

            if (!StepCache::write(cacheFile, key, steps)) {
                state.SkipWithError("the cache file was not written");
                return;
            }
            from = bench::Clock::now();
            // DoNotOptimize keeps the unused result alive, so the compiler cannot drop the read
            // being timed.
            benchmark::DoNotOptimize(StepCache::read(cacheFile, key));
            reads.add(bench::secondsSince(from));
        }
    }
    // At least 1, so a plug-in without parameters does not divide by zero; a 20 ms sweep of 40
    // parameters gives 0.5 ms each.
    const int parameters = std::max(1, host.numParams());
    state.counters["parameters"] = host.numParams();
    state.counters["stepped"] = stepped;
    state.counters["sweep_ms"] = sweeps.median() * 1e3;
    state.counters["sweep_ms_per_parameter"] = sweeps.median() * 1e3 / parameters;
    state.counters["render_ms"] = renders.median() * 1e3;
    state.counters["sweep/render"] = sweeps.median() / renders.median();
    state.counters["cache_read_ms"] = reads.median() * 1e3;
    state.counters["cache_read/sweep"] = reads.median() / sweeps.median();
}
} // namespace

BENCHMARK(BM_StepSweep)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
