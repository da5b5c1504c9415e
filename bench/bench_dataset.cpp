#include "BareHost.h"
#include "BenchSupport.h"
#include "TestPaths.h"

#include "generate/PluginDescription.h"
#include "host/VstPluginHost.h"
#include "preset/PresetContents.h"
#include "recipe/ProgramWriter.h"
#include "render/RenderSettings.h"
#include "worker/FreshRender.h"
#include "worker/WorkerClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <vector>

// Curated runs on the fixture synths: how dataset --shard scales over P processes against one process doing
// the same programs of a synth that does known work, and what the worker process costs over rendering the
// same programs in-process. OXL_BENCH_SHORT (scripts/bench.sh --short) shrinks both to a quick pass.
namespace {
bool shortRun() {
    return qEnvironmentVariableIsSet("OXL_BENCH_SHORT");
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

// Runs the shards of one dataset as processes at the same time, each on `jobs` workers; the seconds until
// the last one ended, or -1.
double runShards(const QString& dir, int count, int processes, int jobs = 1) {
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
                              "--tail",   programSeconds(),
                              "--jobs",   QString::number(jobs)};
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

// P shard processes of one worker each (state.range(1) 0), or one process of P workers (--jobs P, 1),
// against one process of one worker.
void BM_ShardScaling(benchmark::State& state) {
    const int processes = int(state.range(0));
    const bool jobs = state.range(1) != 0;
    const int count = shortRun() ? 4 * processes : 16 * processes;
    // The two sides alternate which goes first; the median of the rounds' speedups is reported, with the
    // machine's own ceiling measured in the same rounds.
    const int rounds = shortRun() ? 1 : 5;
    bench::Samples efficiencies;
    bench::Samples ceilings;
    bench::Samples relative;
    for (auto _ : state) {
        double shardedTotal = 0.0;
        for (int round = 0; round < rounds; ++round) {
            QTemporaryDir one;
            QTemporaryDir many;
            double single = 0.0;
            double sharded = 0.0;
            if (round % 2 == 0) {
                single = runShards(one.path(), count, 1);
                sharded = jobs ? runShards(many.path(), count, 1, processes)
                               : runShards(many.path(), count, processes);
            } else {
                sharded = jobs ? runShards(many.path(), count, 1, processes)
                               : runShards(many.path(), count, processes);
                single = runShards(one.path(), count, 1);
            }
            if (single <= 0.0 || sharded <= 0.0) {
                state.SkipWithError("a dataset run failed");
                return;
            }
            const double efficiency = single / sharded / processes;
            const double ceiling = bench::parallelLoopEfficiency(processes);
            efficiencies.add(efficiency);
            ceilings.add(ceiling);
            relative.add(efficiency / ceiling);
            shardedTotal += sharded;
        }
        state.SetIterationTime(shardedTotal / rounds);
    }
    state.counters["programs"] = count;
    state.counters["efficiency"] = efficiencies.median();
    state.counters["efficiency_min"] = efficiencies.minimum();
    state.counters["efficiency_max"] = efficiencies.maximum();
    state.counters["machine_efficiency"] = ceilings.median();
    // Round by round, how much of what the machine gave independent threads the shards turned into speed.
    state.counters["efficiency/machine"] = relative.median();
}

// Renders the presets once in-process and once through a worker, alternating, for the same work: a fresh
// load, the program set, the note rendered, measured and fingerprinted. On the fixture synth, whose own
// sound costs next to nothing, on Debian's Kars, a light real synth, and on amsynth, a fuller one.
void BM_WorkerCost(benchmark::State& state, const QString& library) {
    const int programs = shortRun() ? 3 : 12;
    QTemporaryDir dir;
    RenderSettings settings;
    settings.length = shortRun() ? 0.25 : 1.0;
    settings.tail = settings.length;
    VstPluginHost host;
    if (!dir.isValid() || host.load(library) != 0) {
        state.SkipWithError("the synth is not installed");
        return;
    }
    ProgramWriter writer(PluginDescription::fromLoadedPlugin(host, library), host);
    QStringList presets;
    for (int p = 0; p < programs; ++p) {
        presets << dir.filePath(QStringLiteral("p%1.fxp").arg(p));
        QFile file(presets.last());
        // Another mix of values for every program, below the fixture's corners (from 0.8) so none hangs.
        QVector<float> values(host.numParams());
        for (int i = 0; i < values.size(); ++i)
            values[i] = float(0.75 * std::fmod(0.37 * p + 0.11 * i + 0.05, 1.0));
        if (!file.open(QIODevice::WriteOnly) ||
            writer.writeProgram(&file, p, values) != ProgramWriter::Result::Written) {
            state.SkipWithError("presets not written");
            return;
        }
    }
    // Neither side may find the library already mapped: each program's load is a real one.
    host.unload();
    const QStringList renderArguments{"--length", QString::number(settings.length), "--tail",
                                      QString::number(settings.tail)};
    // Both sides on one core, the worker inheriting it: the shared machine's cores differ in speed from
    // minute to minute, and which two cores the sides happened to get would otherwise decide the ratio.
    const bench::OneCore oneCore;
    WorkerClient worker(tool(), QStringList{"worker", library} + renderArguments);
    constexpr int kNoLimitMs = 600000;
    // The worker's start is paid once per run, not per program.
    worker.send(presets.first(), QString());
    worker.receive(kNoLimitMs);
    FreshRender inProcess(library, settings);
    const auto renderInProcess = [&]() {
        for (const QString& preset : presets) {
            RenderReply reply;
            QString error;
            if (!inProcess.load(&error) || !inProcess.render(preset, QString(), &reply, &error))
                return false;
        }
        return true;
    };
    // As a dataset run does: the next program waits in the worker while the last answer is taken.
    const auto renderInWorker = [&]() {
        worker.send(presets.first(), QString());
        for (int p = 0; p < presets.size(); ++p) {
            if (p + 1 < presets.size())
                worker.send(presets.at(p + 1), QString());
            if (worker.receive(kNoLimitMs).kind != WorkerClient::Outcome::Kind::Rendered)
                return false;
        }
        return true;
    };
    // The two sides alternate which goes first, so that a slow spell of the shared machine falls on both.
    bench::Samples local;
    bench::Samples remote;
    bool localFirst = true;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            const bool isLocal = (side == 0) == localFirst;
            const bench::Clock::time_point start = bench::Clock::now();
            if (!(isLocal ? renderInProcess() : renderInWorker())) {
                state.SkipWithError(isLocal ? "the in-process render failed" : "the worker did not render");
                return;
            }
            const double seconds = bench::secondsSince(start);
            (isLocal ? local : remote).add(seconds);
            if (!isLocal)
                state.SetIterationTime(seconds);
        }
        localFirst = !localFirst;
    }
    bench::reportAgainstBaseline(state, "worker", remote, local);
    state.counters["programs"] = programs;
}
// The peak resident sizes in KiB of a run of the tool: its own, read from the kernel's high-water mark
// while it runs (so all but its last few milliseconds), and the largest of it and the workers it waited
// for; -1 when it did not end well.
struct Peaks {
    long long own = -1;
    long long withWorkers = -1;
};

long long highWaterKiB(pid_t pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

Peaks runForPeaks(const QStringList& arguments) {
    std::vector<QByteArray> bytes{QFile::encodeName(tool())};
    for (const QString& argument : arguments)
        bytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    // Its report would fill the benchmark's own.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    Peaks peaks;
    if (spawned != 0)
        return peaks;
    int status = 0;
    rusage usage{};
    long long own = 0;
    constexpr int kPollMs = 10;
    while (true) {
        const pid_t ended = wait4(pid, &status, WNOHANG, &usage);
        if (ended == pid)
            break;
        if (ended != 0)
            return peaks;
        own = std::max(own, highWaterKiB(pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return peaks;
    peaks.own = own;
    peaks.withWorkers = usage.ru_maxrss;
    return peaks;
}

// The peak memory of a dataset run of N short programs of the fixture synth, without and with --keep
// distinct (whose fingerprints are the one thing kept per program): flat in N but for those.
void BM_DatasetMemory(benchmark::State& state) {
    const int count = int(state.range(0));
    const bool distinct = state.range(1) != 0;
    QTemporaryDir dir;
    const QString recipe = dir.filePath(QStringLiteral("recipe.json"));
    QFile file(recipe);
    const QByteArray text = QByteArray(kRecipe).replace("OxlSynthWork", "OxlSynth").replace("SyNw", "SyNt");
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        state.SkipWithError("no recipe");
        return;
    }
    file.close();
    Peaks peaks;
    for (auto _ : state) {
        QStringList arguments{"dataset",  fixturePlugin(QStringLiteral("fx_synth")),
                              "-o",       dir.filePath(QStringLiteral("run")),
                              "--count",  QString::number(count),
                              "--seed",   "1",
                              "--recipe", recipe,
                              "--length", "0.05",
                              "--tail",   "0.05"};
        if (distinct)
            arguments << "--keep"
                      << "distinct"
                      << "--allow-short";
        const bench::Clock::time_point start = bench::Clock::now();
        peaks = runForPeaks(arguments);
        state.SetIterationTime(bench::secondsSince(start));
        if (peaks.own < 0 || !QDir(dir.filePath(QStringLiteral("run"))).removeRecursively()) {
            state.SkipWithError("the dataset run failed");
            return;
        }
    }
    state.counters["programs"] = count;
    state.counters["peak_MiB"] = double(peaks.own) / 1024.0;
    state.counters["with_workers_peak_MiB"] = double(peaks.withWorkers) / 1024.0;
}

// The programs of a dataset run in DIR, from its presets in order, as one bank; false when one is missing.
bool datasetPrograms(const QString& dir, int count, PresetContents* bank) {
    bank->programs.clear();
    for (int i = 0; i < count; ++i) {
        QFile file(QDir(dir).filePath(QStringLiteral("presets/%1.fxp").arg(i, 6, 10, QLatin1Char('0'))));
        PresetContents program;
        if (!file.open(QIODevice::ReadOnly) ||
            PresetContents::parse(file.readAll(), &program) != PresetContents::Status::Ok ||
            program.isChunk() || program.programs.size() != 1)
            return false;
        bank->programs << program.programs.first();
    }
    return true;
}

// The dataset command as a user runs it (random programs of Nekobi drawn, each rendered in a fresh load,
// measured, fingerprinted, written with its preset, its line and its sheet cell) against the bare host
// loop that renders the same programs into the same float WAVs, and against that loop with libebur128's
// integrated loudness of each program: 200 programs of 2 s (20 of 0.5 s in the short pass), all three
// held to one processor as a worker of a dataset on every core stands, alternating which goes first. The
// dataset's processor time against the loop with loudness is the goal's figure.
void BM_DatasetAgainstBareHost(benchmark::State& state) {
    const QString library = QStringLiteral("/usr/lib/vst/Nekobi-vst.so");
    const int count = shortRun() ? 20 : 200;
    RenderSettings settings;
    settings.length = shortRun() ? 0.25 : 1.0;
    settings.tail = settings.length;
    QTemporaryDir dir;
    VstPluginHost host;
    if (!dir.isValid() || host.load(library) != 0) {
        state.SkipWithError("Nekobi (dpf-plugins-vst) is not installed");
        return;
    }
    host.unload();
    const QStringList arguments{"dataset",  library,
                                "--count",  QString::number(count),
                                "--seed",   "1",
                                "--length", QString::number(settings.length),
                                "--tail",   QString::number(settings.tail)};
    const bench::SomeCores held(1);
    const auto runDataset = [&](const QString& out) {
        QProcess process;
        process.start(tool(), arguments + QStringList{"-o", out});
        return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    };
    // The programs the dataset draws, for the bare loop to render.
    const QString drawn = dir.filePath(QStringLiteral("drawn"));
    PresetContents bank;
    if (!runDataset(drawn) || !datasetPrograms(drawn, count, &bank)) {
        state.SkipWithError("the dataset's programs were not written");
        return;
    }
    if (!bench::runAgainstFloor(state, QDir(dir.path()), "dataset", runDataset, library, bank, settings))
        return;
    state.counters["programs"] = count;
}

// Counts of CI's short pass and of a full run.
void datasetSizes(benchmark::internal::Benchmark* benchmark) {
    const std::vector<int> counts = shortRun() ? std::vector<int>{20, 200} : std::vector<int>{1000, 10000};
    for (int count : counts) {
        for (int distinct : {0, 1})
            benchmark->Args({count, distinct});
    }
}
} // namespace

BENCHMARK(BM_DatasetAgainstBareHost)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(shortRun() ? 1 : 7);
BENCHMARK(BM_DatasetMemory)->Apply(datasetSizes)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
// Shards and workers up to the machine's processors (the short pass: two of each).
void scalingCounts(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"P", "jobs"});
    const int processors = int(sysconf(_SC_NPROCESSORS_ONLN));
    for (const int jobs : {0, 1}) {
        if (shortRun()) {
            benchmark->Args({2, jobs});
            continue;
        }
        for (int p = 1; p < processors; p *= 2)
            benchmark->Args({p, jobs});
        benchmark->Args({processors, jobs});
    }
}
BENCHMARK(BM_ShardScaling)
    ->Apply(scalingCounts)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WorkerCost, fx_synth, fixturePlugin(QStringLiteral("fx_synth")))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WorkerCost, Kars, realPlugin("Kars-vst.so"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WorkerCost, amsynth, realPlugin("amsynth_vst.so"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
