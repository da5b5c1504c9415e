#include "BatchProcess.h"
#include "BenchSupport.h"
#include "DistanceBowl.h"
#include "IndependentStft.h"
#include "SoundFiles.h"
#include "TestPaths.h"

#include "generate/PluginDescription.h"
#include "host/VstPluginHost.h"
#include "match/MatchSearch.h"
#include "recipe/ProgramWriter.h"
#include "render/RecordingDistance.h"
#include "render/SpectralDistance.h"
#include "render/WavReader.h"
#include "worker/FreshRender.h"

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
// Workers of the quality runs (the figures are the same for any count; this sets their time).
constexpr int kJobs = 6;
// The render options of the targets, the random programs, match and the render of its best. The note is
// given: match would otherwise play the note it hears in the target, and its best, rendered again at the
// note the target was played at, would be judged off its pitch.
const QStringList kRender = {"--note", "60", "--length", "1", "--tail", "0.5"};

bool shortRun() {
    return qEnvironmentVariableIsSet("OXL_BENCH_SHORT");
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

// A sound's distance to a target by the tool's STFT measure (--distance stft), by the benchmark's own, and
// by the recording distance match optimises by default, here over the whole files (match compares with the
// note it takes from the target, so its report's distance differs).
struct Judged {
    double tool = std::numeric_limits<double>::infinity();
    double independent = std::numeric_limits<double>::infinity();
    double recording = std::numeric_limits<double>::infinity();
};

Judged judge(const RenderedAudio& target, const RenderedAudio& sound) {
    SpectralDistance distance;
    RecordingDistance recording;
    return {distance.distance(target, sound), bench::independentStftDistance(target, sound),
            recording.distance(target, sound)};
}

// The folder a target's files are kept in: under OXL_BENCH_MATCH_CACHE when set, so that the target and
// the random search's best (which do not depend on the search) are kept between runs, else scratch.
QString keptFolder(const QTemporaryDir& scratch, const QString& name) {
    const QString cache = qEnvironmentVariable("OXL_BENCH_MATCH_CACHE");
    const QString path = cache.isEmpty() ? scratch.filePath(name) : QDir(cache).filePath(name);
    QDir().mkpath(path);
    return path;
}

// The best of count random programs of the plug-in (a dataset with the recipe defaults, of seed) by each
// distance, kept in dir/random-best.txt.
bool randomBest(const Target& t, const QString& targetWav, int count, int seed, const QDir& dir,
                const QStringList& render, Judged* best) {
    QFile kept(dir.filePath("random-best.txt"));
    if (kept.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> words = kept.readAll().split(' ');
        if (words.size() == 3) {
            *best = {words[0].toDouble(), words[1].toDouble(), words[2].toDouble()};
            return true;
        }
        kept.close();
    }
    if (kTool
            .run(QStringList{"dataset", t.library, "-o", dir.filePath("random"), "--count",
                             QString::number(count), "--seed", QString::number(seed), "--overwrite"} +
                 render)
            .exitCode != 0)
        return false;
    const RenderedAudio target = readWav(targetWav);
    *best = Judged();
    for (const QString& wav : wavsIn(dir.filePath("random"))) {
        const Judged j = judge(target, readWav(wav));
        best->tool = std::min(best->tool, j.tool);
        best->independent = std::min(best->independent, j.independent);
        best->recording = std::min(best->recording, j.recording);
    }
    if (kept.open(QIODevice::WriteOnly))
        kept.write(QByteArray::number(best->tool, 'g', 17) + ' ' +
                   QByteArray::number(best->independent, 'g', 17) + ' ' +
                   QByteArray::number(best->recording, 'g', 17));
    return true;
}

// match's BEST for the target, rendered again and judged; its bytes in *bytes. OXL_BENCH_MATCH_REPORTS: a
// folder that keeps each run's report, to see where a search went; OXL_BENCH_MATCH_OPTIONS: more options of
// match, apart by spaces (`--no-default-locks`, `--distance stft`), to measure the search away from its
// defaults.
bool matchBest(const Target& t, const QString& targetWav, int budget, int searchSeed, int jobs,
               const QStringList& render, const QString& name, Judged* judged, QByteArray* bytes) {
    QTemporaryDir scratch;
    const QString best = scratch.filePath("best.fxp");
    const QString report = scratch.filePath("report.json");
    const BatchRun r = kTool.run(
        QStringList{"match", t.library, targetWav, "-o", best, "--budget", QString::number(budget), "--seed",
                    QString::number(searchSeed), "--jobs", QString::number(jobs), "--report", report} +
        render + qEnvironmentVariable("OXL_BENCH_MATCH_OPTIONS").split(' ', Qt::SkipEmptyParts));
    if (r.exitCode != 0) {
        qWarning("%s", r.err.constData());
        return false;
    }
    const QString reports = qEnvironmentVariable("OXL_BENCH_MATCH_REPORTS");
    if (!reports.isEmpty()) {
        const QString kept = QDir(reports).filePath(name + ".json");
        QFile::remove(kept);
        QFile::copy(report, kept);
    }
    if (kTool.run(QStringList{"render", t.library, best, "-o", scratch.filePath("best")} + render).exitCode !=
        0)
        return false;
    *judged = judge(readWav(targetWav), readWav(wavsIn(scratch.filePath("best")).value(0)));
    QFile file(best);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return true;
}

// The whole numbers of the environment variable, apart by commas, or defaults when it is not set.
QList<int> numbersOf(const char* variable, const QList<int>& defaults) {
    if (!qEnvironmentVariableIsSet(variable))
        return defaults;
    QList<int> numbers;
    for (const QString& n : qEnvironmentVariable(variable).split(','))
        numbers.append(n.toInt());
    return numbers;
}

// The search's --seed of the tuning runs: OXL_BENCH_MATCH_SEARCH_SEED, 1 unless set.
int tuningSearchSeed() {
    return qEnvironmentVariable("OXL_BENCH_MATCH_SEARCH_SEED", QStringLiteral("1")).toInt();
}

// The best distance of match and of as many random programs (a dataset of the same size), for the target
// rendered from the random program of seed (a dataset of one program).
bool compare(const Target& t, int budget, int seed, Judged* matched, Judged* random) {
    QTemporaryDir scratch;
    const QString base = QFileInfo(t.library).baseName();
    const QDir dir(keptFolder(scratch, QStringLiteral("%1-%2-%3").arg(base).arg(seed).arg(budget)));
    const QStringList render = kRender + t.options;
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
    QByteArray bytes;
    return randomBest(t, target, budget, seed + 1000, dir, render, random) &&
           matchBest(t, target, budget, tuningSearchSeed(), kJobs, render,
                     QStringLiteral("%1-%2").arg(base).arg(seed), matched, &bytes);
}

// The tuning set, on which the search's settings are chosen. --budget 1000 against the best of 1000 random
// programs, over synths and effects of value and chunk kinds:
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
    const QList<int> seeds = numbersOf("OXL_BENCH_MATCH_SEEDS", {7});
    const QString only = qEnvironmentVariable("OXL_BENCH_MATCH_ONLY");
    bench::Samples ratios;
    double worst = 0.0;
    for (auto _ : state) {
        for (const Target& t : targets) {
            if (!t.library.contains(only))
                continue;
            for (int seed : seeds) {
                Judged matched;
                Judged random;
                if (!QFile::exists(t.library) || !compare(t, budget, seed, &matched, &random))
                    continue;
                const double ratio = matched.tool / random.tool;
                ratios.add(ratio);
                worst = std::max(worst, ratio);
                QString name = QFileInfo(t.library).baseName().remove("-vst");
                if (seeds.size() > 1)
                    name += QStringLiteral("_%1").arg(seed);
                state.counters[(name + "_ratio").toStdString()] = ratio;
                state.counters[(name + "_ratio_stft").toStdString()] =
                    matched.independent / random.independent;
                state.counters[(name + "_ratio_recording").toStdString()] =
                    matched.recording / random.recording;
                state.counters[(name + "_match").toStdString()] = matched.tool;
                state.counters[(name + "_random").toStdString()] = random.tool;
            }
        }
    }
    state.counters["budget"] = budget;
    state.counters["ratio_median"] = ratios.median();
    state.counters["ratio_worst"] = worst;
}

// The held-out set, never used to choose the search's settings: a random program (generate --seed 101,
// other programs than the tuning set's) of each of six plug-ins, synths and effects of value and chunk
// kinds, rendered by render; match with --budget 1000 and the search seeds 1, 2 and 3 against the best of
// 1000 random programs of the same plug-in, by the tool's distance and by the benchmark's own. For search
// seed 1 the same match runs on the workers of OXL_BENCH_MATCH_JOBS too (2, 6 and the machine's cores
// unless set), and same_for_jobs says whether every BEST had the same bytes. Long mode only.
void BM_MatchHeldOut(benchmark::State& state) {
    if (shortRun()) {
        state.SkipWithError("long mode only");
        return;
    }
    constexpr int kBudget = 1000;
    constexpr int kProgramSeed = 101;
    const QVector<Target> targets = {
        {"/usr/lib/vst/Nekobi-vst.so", {}},
        {"/usr/lib/vst/Kars-vst.so", {}},
        {"/usr/lib/vst/amsynth_vst.so", {}},
        {"/usr/lib/vst/ZamEQ2-vst.so", {"--input", "noise"}},
        {"/usr/lib/vst/ZamTube-vst.so", {"--input", "sweep"}},
        {"/usr/lib/lxvst/DragonflyEarlyReflections-vst.so", {"--input", "impulse"}},
    };
    const QList<int> jobs = numbersOf("OXL_BENCH_MATCH_JOBS", {2, 6, QThread::idealThreadCount()});
    const QString only = qEnvironmentVariable("OXL_BENCH_MATCH_ONLY");
    bench::Samples ratios;
    bench::Samples stftRatios;
    bench::Samples recordingRatios;
    bool sameForJobs = true;
    for (auto _ : state) {
        for (const Target& t : targets) {
            if (!t.library.contains(only))
                continue;
            if (!QFile::exists(t.library)) {
                state.SkipWithError(qPrintable(t.library + " is missing"));
                return;
            }
            QTemporaryDir scratch;
            const QString base = QFileInfo(t.library).baseName();
            const QDir dir(keptFolder(scratch, QStringLiteral("heldout-%1-%2").arg(base).arg(kProgramSeed)));
            const QStringList render = kRender + t.options;
            QString target = wavsIn(dir.filePath("target")).value(0);
            if (target.isEmpty()) {
                const QString preset = dir.filePath("target.fxp");
                if (kTool.run({"generate", t.library, "-o", preset, "--seed", QString::number(kProgramSeed)})
                            .exitCode != 0 ||
                    kTool.run(QStringList{"render", t.library, preset, "-o", dir.filePath("target"),
                                          "--overwrite"} +
                              render)
                            .exitCode != 0) {
                    state.SkipWithError(qPrintable(base + ": the target was not rendered"));
                    return;
                }
                target = wavsIn(dir.filePath("target")).value(0);
            }
            Judged random;
            if (!randomBest(t, target, kBudget, kProgramSeed + 1000, dir, render, &random)) {
                state.SkipWithError(qPrintable(base + ": the random programs were not rendered"));
                return;
            }
            const QString name = QString(base).remove("-vst");
            for (int searchSeed : {1, 2, 3}) {
                Judged matched;
                QByteArray bytes;
                const QString run = QStringLiteral("heldout-%1-s%2").arg(name).arg(searchSeed);
                if (!matchBest(t, target, kBudget, searchSeed, kJobs, render, run, &matched, &bytes)) {
                    state.SkipWithError(qPrintable(run + ": match failed"));
                    return;
                }
                ratios.add(matched.tool / random.tool);
                stftRatios.add(matched.independent / random.independent);
                const std::string key = QStringLiteral("%1_s%2").arg(name).arg(searchSeed).toStdString();
                state.counters[key + "_ratio"] = matched.tool / random.tool;
                state.counters[key + "_ratio_stft"] = matched.independent / random.independent;
                state.counters[key + "_ratio_recording"] = matched.recording / random.recording;
                recordingRatios.add(matched.recording / random.recording);
                if (searchSeed != 1)
                    continue;
                for (int j : jobs) {
                    Judged again;
                    QByteArray other;
                    sameForJobs = sameForJobs && j != kJobs ? matchBest(t, target, kBudget, searchSeed, j,
                                                                        render, run, &again, &other) &&
                                                                  other == bytes
                                                            : sameForJobs;
                }
            }
        }
    }
    state.counters["ratio_median"] = ratios.median();
    state.counters["ratio_worst"] = ratios.maximum();
    state.counters["ratio_stft_median"] = stftRatios.median();
    state.counters["ratio_stft_worst"] = stftRatios.maximum();
    state.counters["ratio_recording_median"] = recordingRatios.median();
    state.counters["ratio_recording_worst"] = recordingRatios.maximum();
    state.counters["same_for_jobs"] = sameForJobs ? 1 : 0;
}

// Renders per second of match on P workers against one worker's, beside the machine's ceiling: a program
// of 1 s at 48 kHz on the fixture synth with work to do. Each round times both sides, alternating which
// goes first, and the machine's ceiling; the medians of the rounds are reported. The time is the whole
// command's, the workers' start and the plug-in's loads included, and the renders are those it reports:
// 1500 of them, so that on 15 workers (about 2 s) the start is not most of the time. The target is the
// random program of seed 1 (that of seed 3 is silent, which match refuses).
void BM_MatchScaling(benchmark::State& state) {
    const int workers = int(state.range(0));
    const int budget = shortRun() ? 40 : 1500;
    const int rounds = shortRun() ? 1 : 5;
    const QString synth = fixturePlugin("fx_synth_work");
    QTemporaryDir dir;
    const QStringList render = {"--length", "1", "--tail", "0", "--rate", "48000"};
    kTool.run(QStringList{"dataset", synth, "-o", dir.filePath("target"), "--count", "1", "--seed", "1"} +
              render);
    const QString target = wavsIn(dir.filePath("target")).value(0);
    const QRegularExpression summary(QStringLiteral("matched in (\\d+)(?: of \\d+)? renders"));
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
BENCHMARK(BM_MatchHeldOut)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_MatchScaling)->Apply(workerCounts)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_SearchOwnCost)->Arg(3)->Arg(41)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
