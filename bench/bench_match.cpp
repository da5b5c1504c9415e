#include "BatchTool.h"
#include "BenchSupport.h"
#include "TestPaths.h"

#include "dataset/WavReader.h"
#include "match/MatchSearch.h"
#include "render/SpectralDistance.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <limits>

// match against random search and against the machine: the quality of the best program found for targets
// rendered from random programs of real plug-ins, the renders per second on P workers beside the
// machine's own parallel ceiling, and the optimiser's own cost per render.
namespace {
const BatchTool kTool({BatchTool::LeakCheck::Off, false, 3600000});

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
// rendered from the random program of seed.
bool compare(const Target& t, int budget, int seed, double* matched, double* random) {
    QTemporaryDir dir;
    const QStringList render = QStringList{"--length", "1", "--tail", "0.5"} + t.options;
    if (kTool
            .run(QStringList{"dataset", t.library, "-o", dir.filePath("target"), "--count", "1", "--seed",
                             QString::number(seed)} +
                 render)
            .exitCode != 0)
        return false;
    const QString target = wavsIn(dir.filePath("target")).value(0);
    if (kTool
            .run(QStringList{"dataset", t.library, "-o", dir.filePath("random"), "--count",
                             QString::number(budget), "--seed", QString::number(seed + 1000)} +
                 render)
            .exitCode != 0)
        return false;
    SpectralDistance distance;
    const RenderedAudio reference = readWav(target);
    *random = std::numeric_limits<double>::infinity();
    for (const QString& wav : wavsIn(dir.filePath("random")))
        *random = std::min(*random, distance.distance(reference, readWav(wav)));
    const QString report = dir.filePath("report.json");
    const BatchRun r =
        kTool.run(QStringList{"match", t.library, target, "-o", dir.filePath("best.fxp"), "--budget",
                              QString::number(budget), "--seed", "1", "--report", report} +
                  render);
    if (r.exitCode != 0) {
        qWarning("%s", r.err.constData());
        return false;
    }
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *matched = QJsonDocument::fromJson(file.readAll()).object().value("distance").toDouble();
    return true;
}

// --budget 1000 against the best of 1000 random programs, over synths and effects of value and chunk kinds.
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
    bench::Samples ratios;
    double worst = 0.0;
    for (auto _ : state) {
        for (const Target& t : targets) {
            double matched = 0.0;
            double random = 0.0;
            if (!QFile::exists(t.library) || !compare(t, budget, 7, &matched, &random))
                continue;
            const double ratio = matched / random;
            ratios.add(ratio);
            worst = std::max(worst, ratio);
            const QString name = QFileInfo(t.library).baseName().remove("-vst");
            state.counters[(name + "_ratio").toStdString()] = ratio;
            state.counters[(name + "_match").toStdString()] = matched;
            state.counters[(name + "_random").toStdString()] = random;
        }
    }
    state.counters["budget"] = budget;
    state.counters["ratio_median"] = ratios.median();
    state.counters["ratio_worst"] = worst;
}

// The machine's ceiling: fixed arithmetic on one thread against the same on each of threads at once.
double parallelCeiling(int threads) {
    const auto work = [] {
        double sum = 0.0;
        for (long i = 0; i < 40000000; ++i)
            sum += std::sin(double(i) * 1e-7);
        benchmark::DoNotOptimize(sum);
    };
    const auto timed = [&work](int count) {
        const bench::Clock::time_point start = bench::Clock::now();
        std::vector<std::unique_ptr<QThread>> all;
        for (int i = 0; i < count; ++i)
            all.emplace_back(QThread::create(work));
        for (auto& t : all)
            t->start();
        for (auto& t : all)
            t->wait();
        return bench::secondsSince(start);
    };
    const double one = timed(1);
    return one / timed(threads);
}

// Renders per second of match on P workers against one worker's, beside the machine's ceiling: a program
// of 1 s at 48 kHz on the fixture synth with work to do.
void BM_MatchScaling(benchmark::State& state) {
    const int workers = int(state.range(0));
    const int budget = shortRun() ? 40 : 400;
    const QString synth = fixturePlugin("fx_synth_work");
    QTemporaryDir dir;
    const QStringList render = {"--length", "1", "--tail", "0", "--rate", "48000"};
    kTool.run(QStringList{"dataset", synth, "-o", dir.filePath("target"), "--count", "1", "--seed", "3"} +
              render);
    const QString target = wavsIn(dir.filePath("target")).value(0);
    const auto rate = [&](int jobs) {
        const bench::Clock::time_point start = bench::Clock::now();
        kTool.run(QStringList{"match", synth, target, "-o", dir.filePath("best.fxp"), "--budget",
                              QString::number(budget), "--jobs", QString::number(jobs), "--seed", "1",
                              "--lock", "corner"} +
                  render);
        return budget / bench::secondsSince(start);
    };
    bench::Samples relative;
    bench::Samples ceilings;
    for (auto _ : state) {
        const double one = rate(1);
        const double many = rate(workers);
        relative.add(many / (workers * one));
        ceilings.add(parallelCeiling(workers));
        state.counters["renders_per_s"] = many;
        state.counters["renders_per_s_one_worker"] = one;
    }
    state.counters["scaling"] = relative.median();
    state.counters["machine_ceiling"] = ceilings.median();
    state.counters["scaling/machine"] = relative.median() / ceilings.median();
}

// The search's own cost per render, against the render of a program of 1 s at 48 kHz: the optimiser on a
// problem whose distances cost nothing, and the distance of one 1 s stereo sound from its target.
void BM_SearchOwnCost(benchmark::State& state) {
    const int parameters = int(state.range(0));
    double optimiserPerRender = 0.0;
    for (auto _ : state) {
        MatchSearch::Options options;
        options.start.assign(size_t(parameters), 0.5);
        options.budget = 2000;
        MatchSearch::Result result;
        QString error;
        const bench::Clock::time_point start = bench::Clock::now();
        MatchSearch::run(
            options,
            [](const std::vector<std::vector<double>>& xs, std::vector<double>* ds, QString*) {
                ds->clear();
                for (const auto& x : xs) {
                    double s = 0.0;
                    for (double v : x)
                        s += (v - 0.3) * (v - 0.3);
                    ds->push_back(s);
                }
                return true;
            },
            {}, &result, &error);
        optimiserPerRender = bench::secondsSince(start) / result.renders;
    }
    RenderedAudio a;
    a.rate = 48000;
    a.channels.fill(QVector<float>(48000), 2);
    for (int i = 0; i < 48000; ++i)
        a.channels[0][i] = a.channels[1][i] = float(std::sin(i * 0.05));
    SpectralDistance distance;
    const SpectralDistance::Spectra reference = distance.spectra(a);
    const bench::Clock::time_point start = bench::Clock::now();
    const int repeats = 20;
    for (int i = 0; i < repeats; ++i)
        benchmark::DoNotOptimize(SpectralDistance::between(reference, distance.spectra(a)));
    state.counters["optimiser_ms_per_render"] = optimiserPerRender * 1e3;
    state.counters["distance_ms_per_render"] = bench::secondsSince(start) / repeats * 1e3;
}
} // namespace

BENCHMARK(BM_MatchAgainstRandom)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_MatchScaling)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_SearchOwnCost)->Arg(3)->Arg(41)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
