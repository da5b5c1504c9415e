#include "BatchProcess.h"
#include "BenchSupport.h"
#include "DistanceBowl.h"
#include "TestPaths.h"

#include "generate/PluginDescription.h"
#include "host/VstPluginHost.h"
#include "match/MatchSearch.h"
#include "recipe/ProgramWriter.h"
#include "render/SpectralDistance.h"
#include "render/WavReader.h"
#include "worker/FreshRender.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <limits>

// match against random search and against the machine: the quality of the best program found for targets
// rendered from random programs of real plug-ins, the renders per second on P workers beside the
// machine's own parallel ceiling, and the optimiser's own cost per render.
namespace {
const BatchProcess kTool({BatchProcess::LeakCheck::Off, false, 3600000});
// Workers of the quality runs: fixed, so that the figures are the same on every machine (a run's
// populations are rounded to its workers).
constexpr int kJobs = 6;

bool shortRun() {
    return qEnvironmentVariableIsSet("OXL_BENCH_SHORT");
}

QStringList wavsIn(const QString& dir) {
    QStringList found;
    QDirIterator it(dir, {"*.wav"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next());
    found.sort();
    return found;
}

RenderedAudio readWav(const QString& path) {
    RenderedAudio audio;
    QString error;
    WavReader::read(path, &audio, &error);
    return audio;
}

struct Target {
    QString library;
    QStringList options; // render options (an effect's --input)
};

// The best distance of match and of as many random programs (a dataset of the same size), for the target
// rendered from the random program of seed. With OXL_BENCH_MATCH_CACHE set, the target and the random
// search's best are kept there between runs: they do not depend on the search.
bool compare(const Target& t, int budget, int seed, double* matched, double* random) {
    QTemporaryDir scratch;
    const QString cache = qEnvironmentVariable("OXL_BENCH_MATCH_CACHE");
    const QString dirPath =
        cache.isEmpty()
            ? scratch.path()
            : QDir(cache).filePath(
                  QStringLiteral("%1-%2-%3").arg(QFileInfo(t.library).baseName()).arg(seed).arg(budget));
    QDir().mkpath(dirPath);
    const QDir dir(dirPath);
    const QStringList render = QStringList{"--length", "1", "--tail", "0.5"} + t.options;
    QString target = wavsIn(dir.filePath("target")).value(0);
    if (target.isEmpty()) {
        if (kTool
                .run(QStringList{"dataset", t.library, "-o", dir.filePath("target"), "--count", "1", "--seed",
                                 QString::number(seed), "--overwrite"} +
                     render)
                .exitCode != 0)
            return false;
        target = wavsIn(dir.filePath("target")).value(0);
    }
    QFile randomBest(dir.filePath("random-best.txt"));
    if (randomBest.open(QIODevice::ReadOnly)) {
        *random = randomBest.readAll().trimmed().toDouble();
    } else {
        if (kTool
                .run(QStringList{"dataset", t.library, "-o", dir.filePath("random"), "--count",
                                 QString::number(budget), "--seed", QString::number(seed + 1000),
                                 "--overwrite"} +
                     render)
                .exitCode != 0)
            return false;
        SpectralDistance distance;
        const RenderedAudio reference = readWav(target);
        *random = std::numeric_limits<double>::infinity();
        for (const QString& wav : wavsIn(dir.filePath("random")))
            *random = std::min(*random, distance.distance(reference, readWav(wav)));
        if (!cache.isEmpty() && randomBest.open(QIODevice::WriteOnly))
            randomBest.write(QByteArray::number(*random, 'g', 17));
    }
    const QString report = scratch.filePath("report.json");
    const QString searchSeed = qEnvironmentVariable("OXL_BENCH_MATCH_SEARCH_SEED", QStringLiteral("1"));
    const BatchRun r = kTool.run(QStringList{"match", t.library, target, "-o", scratch.filePath("best.fxp"),
                                             "--budget", QString::number(budget), "--seed", searchSeed,
                                             "--jobs", QString::number(kJobs), "--report", report} +
                                 render);
    if (r.exitCode != 0) {
        qWarning("%s", r.err.constData());
        return false;
    }
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // OXL_BENCH_MATCH_REPORTS: a folder that keeps each run's report, to see where a search went.
    const QString reports = qEnvironmentVariable("OXL_BENCH_MATCH_REPORTS");
    if (!reports.isEmpty()) {
        const QString kept = QDir(reports).filePath(
            QStringLiteral("%1-%2.json").arg(QFileInfo(t.library).baseName()).arg(seed));
        QFile::remove(kept);
        QFile::copy(report, kept);
    }
    *matched = QJsonDocument::fromJson(file.readAll()).object().value("distance").toDouble();
    return true;
}

// --budget 1000 against the best of 1000 random programs, over synths and effects of value and chunk kinds:
// one target each (the random program of seed 7), or those of OXL_BENCH_MATCH_SEEDS (seeds apart by
// commas). OXL_BENCH_MATCH_ONLY keeps the plug-ins whose file name holds it; OXL_BENCH_MATCH_SEARCH_SEED is
// the search's --seed (1 unless set).
void BM_MatchAgainstRandom(benchmark::State& state) {
    const int budget = shortRun() ? 60 : 1000;
    const QVector<Target> targets = {
        {"/usr/lib/vst/Nekobi-vst.so", {}},
        {"/usr/lib/vst/Kars-vst.so", {}},
        {"/usr/lib/vst/amsynth_vst.so", {}},
        {"/usr/lib/vst/MVerb-vst.so", {"--input", "impulse"}},
        {"/usr/lib/vst/3BandEQ-vst.so", {"--input", "noise"}},
        {"/usr/lib/vst/MaBitcrush-vst.so", {"--input", "sweep"}},
    };
    QList<int> seeds{7};
    if (qEnvironmentVariableIsSet("OXL_BENCH_MATCH_SEEDS")) {
        seeds.clear();
        for (const QString& s : qEnvironmentVariable("OXL_BENCH_MATCH_SEEDS").split(','))
            seeds.append(s.toInt());
    }
    const QString only = qEnvironmentVariable("OXL_BENCH_MATCH_ONLY");
    bench::Samples ratios;
    double worst = 0.0;
    for (auto _ : state) {
        for (const Target& t : targets) {
            if (!t.library.contains(only))
                continue;
            for (int seed : seeds) {
                double matched = 0.0;
                double random = 0.0;
                if (!QFile::exists(t.library) || !compare(t, budget, seed, &matched, &random))
                    continue;
                const double ratio = matched / random;
                ratios.add(ratio);
                worst = std::max(worst, ratio);
                QString name = QFileInfo(t.library).baseName().remove("-vst");
                if (seeds.size() > 1)
                    name += QStringLiteral("_%1").arg(seed);
                state.counters[(name + "_ratio").toStdString()] = ratio;
                state.counters[(name + "_match").toStdString()] = matched;
                state.counters[(name + "_random").toStdString()] = random;
            }
        }
    }
    state.counters["budget"] = budget;
    state.counters["ratio_median"] = ratios.median();
    state.counters["ratio_worst"] = worst;
}

// Renders per second of match on P workers against one worker's, beside the machine's ceiling: a program
// of 1 s at 48 kHz on the fixture synth with work to do. Each round times both sides, alternating which
// goes first, and the machine's ceiling; the medians of the rounds are reported. The time is the whole
// command's, the workers' start and the plug-in's loads included, and the renders are those it reports:
// 1500 of them, so that on 15 workers (about 2 s) the start is not most of the time.
void BM_MatchScaling(benchmark::State& state) {
    const int workers = int(state.range(0));
    const int budget = shortRun() ? 40 : 1500;
    const int rounds = shortRun() ? 1 : 5;
    const QString synth = fixturePlugin("fx_synth_work");
    QTemporaryDir dir;
    const QStringList render = {"--length", "1", "--tail", "0", "--rate", "48000"};
    kTool.run(QStringList{"dataset", synth, "-o", dir.filePath("target"), "--count", "1", "--seed", "3"} +
              render);
    const QString target = wavsIn(dir.filePath("target")).value(0);
    const QRegularExpression summary(QStringLiteral("matched in (\\d+) renders"));
    const auto rate = [&](int jobs) {
        const bench::Clock::time_point start = bench::Clock::now();
        const BatchRun r = kTool.run(QStringList{"match", synth, target, "-o", dir.filePath("best.fxp"),
                                                 "--budget", QString::number(budget), "--jobs",
                                                 QString::number(jobs), "--seed", "1", "--lock", "corner"} +
                                     render);
        const double seconds = bench::secondsSince(start);
        const QRegularExpressionMatch m = summary.match(QString::fromUtf8(r.err));
        return r.exitCode == 0 && m.hasMatch() ? m.captured(1).toDouble() / seconds : 0.0;
    };
    bench::Samples relative;
    bench::Samples ceilings;
    bench::Samples perMachine;
    bench::Samples many;
    bench::Samples ones;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            double one = 0.0;
            double parallel = 0.0;
            if (round % 2 == 0) {
                one = rate(1);
                parallel = rate(workers);
            } else {
                parallel = rate(workers);
                one = rate(1);
            }
            if (one <= 0.0 || parallel <= 0.0) {
                state.SkipWithError("a match run failed");
                return;
            }
            const double ceiling = bench::parallelLoopEfficiency(workers);
            relative.add(parallel / (workers * one));
            ceilings.add(ceiling);
            perMachine.add(parallel / (workers * one) / ceiling);
            many.add(parallel);
            ones.add(one);
        }
    }
    state.counters["renders_per_s"] = many.median();
    state.counters["renders_per_s_one_worker"] = ones.median();
    state.counters["scaling"] = relative.median();
    state.counters["scaling_min"] = relative.minimum();
    state.counters["scaling_max"] = relative.maximum();
    state.counters["machine_ceiling"] = ceilings.median();
    // Round by round, how much of what the machine gave independent threads match turned into renders.
    state.counters["scaling/machine"] = perMachine.median();
}

// P from 2 to the machine's cores.
void workerCounts(benchmark::internal::Benchmark* b) {
    const int cores = QThread::idealThreadCount();
    for (int p : {2, 4, 8})
        if (p < cores)
            b->Arg(p);
    b->Arg(std::max(2, cores));
}

// The search's own cost per render against the render itself, for a program of 1 s at 48 kHz of the
// fixture synth with work to do, as a worker renders it (a fresh load, the program set, the note played,
// measured and fingerprinted). The optimiser runs on a problem whose distances cost nothing; the distance
// is taken as the worker takes it, from a sound of the same layout as the target. Medians of the repeats.
void BM_SearchOwnCost(benchmark::State& state) {
    const int parameters = int(state.range(0));
    const int repeats = shortRun() ? 3 : 15;
    const QString synth = fixturePlugin("fx_synth_work");
    RenderSettings settings;
    settings.length = 1.0;
    settings.tail = 0.0;
    settings.rate = 48000;
    QTemporaryDir dir;
    const QString preset = dir.filePath("p.fxp");
    {
        VstPluginHost host;
        QFile file(preset);
        if (!dir.isValid() || host.load(synth) != 0 || !file.open(QIODevice::WriteOnly) ||
            ProgramWriter(PluginDescription::fromLoadedPlugin(host, synth), host)
                    .writeProgram(&file, 1, {0.3f, 0.7f, 0.2f}) != ProgramWriter::Result::Written) {
            state.SkipWithError("the program was not written");
            return;
        }
    }
    FreshRender worker(synth, settings);
    bench::Samples renders;
    bench::Samples distances;
    bench::Samples twoChannelDistances;
    double optimiserPerRender = 0.0;
    RenderedAudio sound;
    for (auto _ : state) {
        MatchOptions options;
        options.start.assign(size_t(parameters), 0.5);
        options.budget = 2000;
        const bench::Clock::time_point start = bench::Clock::now();
        const Result<MatchResult> searched = MatchSearch::run(options, distanceBowl, {});
        if (!searched) {
            state.SkipWithError(qPrintable(searched.message()));
            return;
        }
        optimiserPerRender = bench::secondsSince(start) / searched.value().renders;

        QString error;
        const QString wav = dir.filePath("p.wav");
        for (int i = 0; i < repeats; ++i) {
            RenderReply reply;
            const bench::Clock::time_point from = bench::Clock::now();
            if (!worker.load(&error) || !worker.render(preset, i == 0 ? wav : QString(), &reply, &error)) {
                state.SkipWithError(qPrintable(error));
                return;
            }
            renders.add(bench::secondsSince(from));
        }
        if (!WavReader::read(wav, &sound, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        // The synth plays one voice on both outputs, which the distance takes once; a sound whose channels
        // differ (the second a little quieter) costs both.
        RenderedAudio twoChannels = sound;
        for (float& v : twoChannels.channels[1])
            v *= 0.9f;
        SpectralDistance distance;
        const SpectralDistance::Spectra reference = distance.spectra(sound);
        const SpectralDistance::Spectra twoReference = distance.spectra(twoChannels);
        for (int i = 0; i < repeats; ++i) {
            for (const bool copied : {true, false}) {
                const bench::Clock::time_point from = bench::Clock::now();
                RenderedAudio a;
                RenderedAudio b;
                const RenderedAudio& candidate = copied ? sound : twoChannels;
                SpectralDistance::comparable(candidate, candidate, &a, &b);
                benchmark::DoNotOptimize(distance.distanceFrom(copied ? reference : twoReference, b));
                (copied ? distances : twoChannelDistances).add(bench::secondsSince(from));
            }
        }
    }
    const double own = optimiserPerRender + distances.median();
    state.counters["optimiser_ms_per_render"] = optimiserPerRender * 1e3;
    state.counters["distance_ms_per_render"] = distances.median() * 1e3;
    state.counters["render_ms"] = renders.median() * 1e3;
    state.counters["own_cost/render"] = own / renders.median();
    state.counters["distance_two_channels_ms"] = twoChannelDistances.median() * 1e3;
    state.counters["own_cost/render_two_channels"] =
        (optimiserPerRender + twoChannelDistances.median()) / renders.median();
}
} // namespace

BENCHMARK(BM_MatchAgainstRandom)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_MatchScaling)->Apply(workerCounts)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_SearchOwnCost)->Arg(3)->Arg(41)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
