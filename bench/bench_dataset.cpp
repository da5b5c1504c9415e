#include "BenchSupport.h"
#include "TestPaths.h"

#include "dataset/FreshRender.h"
#include "dataset/WorkerClient.h"
#include "host/PluginDescription.h"
#include "host/VstPluginHost.h"
#include "recipe/ProgramWriter.h"
#include "render/RenderSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

// Curated runs on the fixture synths: how dataset --shard scales over P processes against one process doing
// the same programs of a synth that does known work, and what the worker process costs over rendering the
// same programs in-process. OXL_BENCH_SHORT (scripts/bench.sh --short) shrinks both to a quick pass.
namespace {
bool shortRun() {
    return qEnvironmentVariableIsSet("OXL_BENCH_SHORT");
}
QString synth() {
    return fixturePlugin(QStringLiteral("fx_synth"));
}
// A synth that does known work per frame, as real ones do, so that a shard's time is its rendering.
QString workingSynth() {
    return fixturePlugin(QStringLiteral("fx_synth_work"));
}
QString tool() {
    return buildPath(QStringLiteral("batch/oxlumen-batch"));
}
// Programs of 2 s, as the goal states; fewer and shorter in the short pass.
QString programSeconds() {
    return shortRun() ? QStringLiteral("0.25") : QStringLiteral("1.0");
}

// Programs clear of the synth's corners (Corner 0), so no run waits for a hang's time limit.
const char kRecipe[] = R"({"format": "oxlumen-recipe", "version": 1,
 "plugin": {"name": "OxlSynthWork", "id": "SyNw", "version": 1, "parameters": 3, "chunk": false},
 "parameters": [{"index": 0, "name": "Freq", "method": "uniform", "min": 0, "max": 1},
                {"index": 1, "name": "Level", "method": "uniform", "min": 0.1, "max": 1},
                {"index": 2, "name": "Corner", "method": "constant", "value": 0}]})";

// Runs the shards of one dataset as processes at the same time; the seconds until the last one ended, or -1.
double runShards(const QString& dir, int count, int processes) {
    const QString recipe = dir + QStringLiteral("/recipe.json");
    QFile file(recipe);
    if (!file.open(QIODevice::WriteOnly) || file.write(kRecipe) != qint64(sizeof kRecipe - 1))
        return -1.0;
    file.close();
    std::vector<std::unique_ptr<QProcess>> running;
    const bench::Clock::time_point start = bench::Clock::now();
    for (int k = 0; k < processes; ++k) {
        auto process = std::make_unique<QProcess>();
        QStringList arguments{"dataset",  workingSynth(),
                              "-o",       dir + QStringLiteral("/shard%1").arg(k),
                              "--count",  QString::number(count),
                              "--seed",   "1",
                              "--recipe", recipe,
                              "--length", programSeconds(),
                              "--tail",   programSeconds()};
        if (processes > 1)
            arguments << "--shard" << QStringLiteral("%1/%2").arg(k).arg(processes);
        process->start(tool(), arguments);
        running.push_back(std::move(process));
    }
    bool ok = true;
    for (auto& process : running)
        ok = process->waitForFinished(-1) && process->exitStatus() == QProcess::NormalExit &&
             process->exitCode() == 0 && ok;
    return ok ? bench::secondsSince(start) : -1.0;
}

void BM_ShardScaling(benchmark::State& state) {
    const int processes = int(state.range(0));
    const int count = shortRun() ? 4 * processes : 24 * processes;
    // The two sides alternate which goes first; the median of the rounds' speedups is reported.
    const int rounds = shortRun() ? 1 : 3;
    std::vector<double> speedups;
    for (auto _ : state) {
        double shardedTotal = 0.0;
        for (int round = 0; round < rounds; ++round) {
            QTemporaryDir one;
            QTemporaryDir many;
            double single = 0.0;
            double sharded = 0.0;
            if (round % 2 == 0) {
                single = runShards(one.path(), count, 1);
                sharded = runShards(many.path(), count, processes);
            } else {
                sharded = runShards(many.path(), count, processes);
                single = runShards(one.path(), count, 1);
            }
            if (single <= 0.0 || sharded <= 0.0) {
                state.SkipWithError("a dataset run failed");
                return;
            }
            speedups.push_back(single / sharded);
            shardedTotal += sharded;
        }
        state.SetIterationTime(shardedTotal / rounds);
    }
    std::sort(speedups.begin(), speedups.end());
    const double speedup = speedups.empty() ? 0.0 : speedups[speedups.size() / 2];
    state.counters["programs"] = count;
    state.counters["speedup"] = speedup;
    state.counters["efficiency"] = speedup / processes;
    state.counters["efficiency_min"] = speedups.empty() ? 0.0 : speedups.front() / processes;
}

// Renders the presets once in-process and once through a worker, alternating, for the same work: a fresh
// load, the program set, the note rendered, measured and fingerprinted.
void BM_WorkerCost(benchmark::State& state) {
    const int programs = shortRun() ? 3 : 12;
    QTemporaryDir dir;
    RenderSettings settings;
    settings.length = shortRun() ? 0.25 : 1.0;
    settings.tail = settings.length;
    VstPluginHost host;
    if (!dir.isValid() || host.load(synth()) != 0) {
        state.SkipWithError("no fixture synth");
        return;
    }
    ProgramWriter writer(PluginDescription::fromLoadedPlugin(host, synth()), host);
    QStringList presets;
    for (int p = 0; p < programs; ++p) {
        presets << dir.filePath(QStringLiteral("p%1.fxp").arg(p));
        QFile file(presets.last());
        const QVector<float> values{float(p) / programs, 0.5f, 0.1f};
        if (!file.open(QIODevice::WriteOnly) ||
            writer.writeProgram(&file, p, values) != ProgramWriter::Result::Written) {
            state.SkipWithError("presets not written");
            return;
        }
    }
    const QStringList renderArguments{"--length", QString::number(settings.length), "--tail",
                                      QString::number(settings.tail)};
    WorkerClient worker(tool(), QStringList{"worker", synth()} + renderArguments);
    constexpr int kNoLimitMs = 600000;
    // The worker's start is paid once per run, not per program.
    worker.render(presets.first(), QString(), kNoLimitMs);
    FreshRender inProcess(synth(), settings);
    std::vector<double> overheads;
    for (auto _ : state) {
        RenderReply reply;
        QString error;
        bench::Clock::time_point start = bench::Clock::now();
        for (const QString& preset : presets) {
            if (!inProcess.load(&error) || !inProcess.render(preset, QString(), &reply, &error)) {
                state.SkipWithError(qPrintable(error));
                return;
            }
        }
        const double local = bench::secondsSince(start);
        start = bench::Clock::now();
        for (const QString& preset : presets) {
            if (worker.render(preset, QString(), kNoLimitMs).kind != WorkerClient::Outcome::Kind::Rendered) {
                state.SkipWithError("the worker did not render");
                return;
            }
        }
        const double remote = bench::secondsSince(start);
        overheads.push_back(remote / local - 1.0);
        state.SetIterationTime(remote);
    }
    std::sort(overheads.begin(), overheads.end());
    state.counters["programs"] = programs;
    state.counters["overhead"] = overheads.empty() ? 0.0 : overheads[overheads.size() / 2];
}
} // namespace

BENCHMARK(BM_ShardScaling)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkerCost)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
