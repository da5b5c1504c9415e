#include "batch/MatchCommand.h"

#include "batch/CommandLine.h"
#include "batch/CommandReport.h"
#include "batch/CommandSpec.h"
#include "batch/Console.h"
#include "batch/ExitStatus.h"
#include "batch/PresetOptions.h"
#include "batch/RecipeArguments.h"
#include "batch/RenderOptions.h"
#include "batch/SeedOption.h"
#include "batch/TerminalProgress.h"
#include "batch/WorkerExecutable.h"
#include "curate/Fingerprint.h"
#include "generate/PluginDescription.h"
#include "generate/PluginSource.h"
#include "generate/PresetOutput.h"
#include "host/VstPluginHost.h"
#include "match/DatasetNeighbours.h"
#include "match/MatchSearch.h"
#include "params/ParamManager.h"
#include "preset/FxHeader.h"
#include "recipe/RecipeBuilder.h"
#include "render/MfccDistance.h"
#include "render/Renderer.h"
#include "render/SpectralDistance.h"
#include "render/WavReader.h"
#include "texts/WindowTexts.h"
#include "worker/FreshRender.h"
#include "worker/WorkerPool.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {
constexpr int kDefaultBudget = 2000;
// The first step when the search does not start around a preset: about a third of every range, so that
// the first run explores the box before it narrows down.
constexpr double kDefaultSigma = 0.3;
constexpr int kMaxJobs = 256;
const QString kOutput = QStringLiteral("output");
const QString kBudget = QStringLiteral("budget");
const QString kJobs = QStringLiteral("jobs");
const QString kSeed = QStringLiteral("seed");
const QString kBank = QStringLiteral("bank");
const QString kReport = QStringLiteral("report");
const QString kFrom = QStringLiteral("from");
// --from: the dataset's programs nearest the target by fingerprint that are rendered to choose the start.
constexpr int kFromPrograms = 8;

// A whole number option from low to high, or its default when not given; false with the error.
bool readCount(const CommandLine& parser, const QString& name, int low, int high, int* value,
               QString* error) {
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    *value = parser.value(name).toInt(&ok);
    if (!ok || *value < low || *value > high) {
        *error = QStringLiteral("--%1 takes a whole number from %2 to %3, not '%4'.")
                     .arg(name)
                     .arg(low)
                     .arg(high)
                     .arg(parser.value(name));
        return false;
    }
    return true;
}

// One evaluated program: its values (every parameter), distance and fingerprint.
struct Candidate {
    QVector<float> values;
    double distance = 0.0;
    QVector<float> fingerprint;
};

// The k best candidates no two of which are near-copies by the --keep distinct rule, best first.
QVector<Candidate> bestDistinct(QVector<Candidate> all, int k) {
    std::stable_sort(all.begin(), all.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    QVector<Candidate> chosen;
    for (const Candidate& c : all) {
        if (chosen.size() >= k)
            break;
        if (c.distance >= FreshRender::kWorstDistance)
            break;
        const bool near = std::any_of(chosen.begin(), chosen.end(), [&c](const Candidate& other) {
            return Fingerprint::distance(c.fingerprint, other.fingerprint) < Fingerprint::kNearCopyDistance;
        });
        if (!near)
            chosen.append(c);
    }
    return chosen;
}

QJsonArray jsonValues(const QVector<float>& values) {
    QJsonArray array;
    for (float v : values)
        array.append(double(v));
    return array;
}
} // namespace

const CommandSpec& MatchCommand::spec() {
    static const CommandSpec spec = [] {
        CommandSpec made{QStringLiteral("match"),
                         QStringLiteral("Searches the plug-in's parameters for the program that sounds most "
                                        "like TARGET, and writes it (or the best distinct ones as a bank)."),
                         QStringLiteral("LIBRARY TARGET.wav -o BEST [options]")};
        made.add({{QStringLiteral("o"), kOutput},
                  QStringLiteral("The program (.fxp) to write, or the bank (.fxb) with --bank."),
                  QStringLiteral("BEST")});
        made.add({kBudget, QStringLiteral("Renders to spend, the start's included (default 2000)."),
                  QStringLiteral("N")});
        made.add({kJobs, QStringLiteral("Worker processes rendering at once (default: the machine's cores)."),
                  QStringLiteral("P")});
        addSeedOption(made, QStringLiteral("Seed of the search, %1; without it, the seconds since midnight.")
                                .arg(seedRange()));
        made.add({kBank,
                  QStringLiteral("Write the K best mutually distinct programs found as a bank, best "
                                 "first."),
                  QStringLiteral("K")});
        made.add({kReport,
                  QStringLiteral("Write the search's course and the best program's measures as JSON."),
                  QStringLiteral("FILE.json")});
        made.add({kFrom,
                  QStringLiteral("Start from the program of this dataset folder (of the same plug-in) whose "
                                 "sound is nearest TARGET."),
                  QStringLiteral("DATASET")});
        addRecipeOptions(made, RecipeOptionSet::Drawing);
        RenderOptions::add(made);
        made.addArgument(QStringLiteral("LIBRARY"), QStringLiteral("The plug-in library (.so, .dll)."));
        made.addArgument(
            QStringLiteral("TARGET.wav"),
            QStringLiteral("The sound to match: what a synth plays for the render options' note, "
                           "or what an effect made of their --input."));
        return made;
    }();
    return spec;
}

int MatchCommand::run(const CommandLine& parser, Console& console) {
    QTextStream& err = console.err();
    const bool showProgress = console.showsProgress();
    const auto fail = [&console](const QString& text) { return console.fail(text); };
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2)
        return fail(
            QStringLiteral("Expected a library and a target: oxlumen-batch match LIBRARY TARGET.wav -o "
                           "BEST.fxp."));
    const QString library = positional.at(0);
    const QString targetPath = positional.at(1);
    const QString output = parser.value(kOutput);
    if (output.isEmpty())
        return fail(QStringLiteral("match needs an output file: -o BEST."));

    QString error;
    int budget = kDefaultBudget;
    int jobs = std::clamp(QThread::idealThreadCount(), 1, kMaxJobs);
    int bankPrograms = 0;
    if (!readCount(parser, kBudget, 1, 100000000, &budget, &error) ||
        !readCount(parser, kJobs, 1, kMaxJobs, &jobs, &error) ||
        !readCount(parser, kBank, 1, PresetOptions::kMaxBankPrograms, &bankPrograms, &error))
        return fail(error);
    Seed seeded;
    if (!readSeed(parser, &seeded, &error))
        return fail(error);
    const int seed = seeded.value;
    RecipeOptions recipeOptions;
    if (!readRecipeOptions(parser, &recipeOptions, &error))
        return fail(error);
    recipeOptions.defaultLocks = false;
    RenderOptions render;
    if (!RenderOptions::read(parser, &render, &error))
        return fail(error);
    RenderSettings& settings = render.settings;

    // The target, rendered at its own rate.
    RenderedAudio target;
    if (!WavReader::read(targetPath, &target, &error))
        return fail(error);
    if (target.frames() == 0)
        return fail(QStringLiteral("%1: holds no samples").arg(targetPath));
    settings.rate = target.rate;
    const QString rateProblem = settings.problem();
    if (!rateProblem.isEmpty())
        return fail(QStringLiteral("%1: its rate of %2 Hz cannot be rendered: %3")
                        .arg(targetPath)
                        .arg(target.rate)
                        .arg(rateProblem));

    VstPluginHost host;
    const Result<FxHeaderStruct> described = PluginSource::usableLibrary(host, library);
    if (!described)
        return fail(described.message());
    const FxHeaderStruct& description = described.value();
    {
        Renderer renderer(host, settings);
        if (!renderer.start(&error))
            return fail(QStringLiteral("%1 at %2 Hz: %3").arg(library).arg(target.rate).arg(error));
    }

    // Which parameters move and where they start: the recipe options, as generate takes them.
    RecipeBuilder builder(description, library, host);
    const Result<Recipe> built = builder.build(recipeOptions);
    if (!built)
        return fail(built.message());
    console.note(builder.learntNote());
    const Recipe& recipe = built.value();
    QVector<float> fixed(recipe.parameters.size());
    QVector<int> moving;
    std::vector<double> start;
    for (const RecipeParameter& p : recipe.parameters) {
        const float current = host.getParameter(p.index);
        const bool held =
            p.method == RecipeParameter::Method::Locked || p.method == RecipeParameter::Method::Constant;
        fixed[p.index] = held ? p.value : current;
        if (held)
            continue;
        const double from = p.method == RecipeParameter::Method::Normal ? double(p.mid) : double(current);
        moving.append(p.index);
        start.push_back(std::isfinite(from) ? std::clamp(from, 0.0, 1.0) : 0.5);
    }
    if (moving.isEmpty())
        return fail(QStringLiteral("every parameter is locked: nothing to search"));
    // A dataset's nearest programs by fingerprint, rendered with the start; the nearest of them by the
    // distance is where the search goes on from.
    std::vector<std::vector<double>> alternatives;
    if (parser.isSet(kFrom)) {
        QVector<QVector<float>> neighbours;
        if (!DatasetNeighbours::find(parser.value(kFrom), description.fxId, description.numParams,
                                     Fingerprint::take(target.channels, target.rate), kFromPrograms,
                                     &neighbours, &error))
            return fail(error);
        for (const QVector<float>& values : neighbours) {
            std::vector<double> x;
            for (int index : moving)
                x.push_back(std::clamp(double(values.at(index)), 0.0, 1.0));
            alternatives.push_back(x);
        }
    }
    const bool centre = recipeOptions.around.isEmpty() && alternatives.empty();
    const int smallest = MatchSearch::smallestBudget(moving.size(), centre, int(alternatives.size()));
    if (budget < smallest)
        return fail(QStringLiteral("--budget %1: below one generation; %2 parameters move, which needs at "
                                   "least %3 renders")
                        .arg(budget)
                        .arg(moving.size())
                        .arg(smallest));

    const WorkerLaunch launch =
        WorkerExecutable::launch(library, render,
                                 {QStringLiteral("--rate"), QString::number(target.rate),
                                  QStringLiteral("--target"), QFileInfo(targetPath).absoluteFilePath()});
    WorkerPool pool(description, host, launch, jobs);

    const auto valuesOf = [&fixed, &moving](const std::vector<double>& x) {
        QVector<float> values = fixed;
        for (int j = 0; j < moving.size(); ++j)
            values[moving.at(j)] = float(x[size_t(j)]);
        return values;
    };
    QVector<Candidate> evaluated;
    int lost = 0;
    QString firstLoss;
    const MatchSearch::Evaluate evaluate = [&](const std::vector<std::vector<double>>& candidates,
                                               std::vector<double>* distances, QString* failure) {
        QVector<QVector<float>> programs;
        for (const std::vector<double>& x : candidates)
            programs.append(valuesOf(x));
        std::vector<WorkerPool::Answer> answers;
        const Status rendered = pool.render(programs, &answers);
        if (!rendered) {
            *failure = rendered.message();
            return false;
        }
        distances->assign(candidates.size(), FreshRender::kWorstDistance);
        for (size_t i = 0; i < answers.size(); ++i) {
            const WorkerPool::Answer& a = answers[i];
            const bool usable = a.rendered && a.reply.distance >= 0.0 && std::isfinite(a.reply.distance);
            if (usable)
                (*distances)[i] = std::min(a.reply.distance, FreshRender::kWorstDistance);
            else if (++lost == 1)
                firstLoss = a.rendered ? QStringLiteral("no distance answered") : a.problem;
            evaluated.append({programs.at(int(i)), (*distances)[i], a.reply.fingerprint});
        }
        // Without the start's sound there is nothing to search from.
        if (evaluated.size() == 1 && lost == 1) {
            *failure = QStringLiteral("the start program could not be rendered: %1").arg(firstLoss);
            return false;
        }
        return true;
    };
    TerminalProgress bar(err);
    const MatchSearch::Progress progress = [&](const MatchSearch::Generation& g) {
        if (showProgress)
            bar.show(g.renders, budget, QStringLiteral("best %1").arg(g.best, 0, 'f', 3));
    };

    MatchSearch::Options options;
    options.start = start;
    options.alternatives = alternatives;
    options.sigma = recipeOptions.hasAmount ? double(recipeOptions.amount) : kDefaultSigma;
    options.budget = budget;
    options.centre = centre;
    options.seed = unsigned(seed);
    options.parallel = pool.size();
    MatchSearch::Result result;
    QElapsedTimer clock;
    clock.start();
    const bool searched = MatchSearch::run(options, evaluate, progress, &result, &error);
    bar.finish();
    if (!searched)
        return fail(error);
    const double seconds = double(clock.elapsed()) / 1000.0;
    if (lost > 0)
        err << QStringLiteral("lost %1 of %2 renders (each counted as the worst distance); the first: %3")
                   .arg(lost)
                   .arg(result.renders)
                   .arg(Console::oneLine(firstLoss))
            << '\n';
    err << QStringLiteral("matched in %1 renders, %2 s on %3 workers: distance %4 (start %5)")
               .arg(result.renders)
               .arg(seconds, 0, 'f', 1)
               .arg(pool.size())
               .arg(result.bestDistance, 0, 'f', 2)
               .arg(result.startDistance, 0, 'f', 2)
        << '\n';
    err.flush();

    // The programs written: the best, or the best distinct ones.
    QVector<QVector<float>> programs{valuesOf(result.best)};
    if (bankPrograms > 0) {
        programs.clear();
        for (const Candidate& c : bestDistinct(evaluated, bankPrograms))
            programs.append(c.values);
        if (programs.isEmpty())
            programs.append(valuesOf(result.best));
        if (programs.size() < bankPrograms) {
            err << QStringLiteral("only %1 mutually distinct programs found; the bank holds them")
                       .arg(programs.size())
                << '\n';
            err.flush();
        }
    }

    if (parser.isSet(kReport)) {
        // The best program once more, its sound kept, for the measures that are compared with published ones.
        QTemporaryDir scratch;
        const QString wav = scratch.filePath(QStringLiteral("best.wav"));
        std::vector<WorkerPool::Answer> answers;
        RenderedAudio best;
        Status rendered = scratch.isValid() ? pool.render({programs.first()}, &answers, wav)
                                            : Status::failure(QStringLiteral("no temporary directory"));
        if (!rendered)
            error = rendered.message();
        if (!rendered || !answers[0].rendered || !WavReader::read(wav, &best, &error))
            return fail(QStringLiteral("%1: the best program could not be rendered again: %2")
                            .arg(parser.value(kReport), answers.empty() ? error : answers[0].problem));
        SpectralDistance spectral;
        QJsonArray generations;
        for (const MatchSearch::Generation& g : result.generations)
            generations.append(QJsonObject{{"renders", g.renders},
                                           {"best", g.best},
                                           {"seconds", g.seconds},
                                           {"population", g.population},
                                           {"polish", g.polish}});
        QJsonObject opts{{"library", QFileInfo(library).absoluteFilePath()},
                         {"target", QFileInfo(targetPath).absoluteFilePath()},
                         {"budget", budget},
                         {"jobs", jobs},
                         {"seed", seed},
                         {"rate", target.rate},
                         {"locks", QJsonArray::fromStringList(recipeOptions.locks)},
                         {"around", recipeOptions.around},
                         {"sigma", options.sigma},
                         {"moving", moving.size()},
                         {"from", parser.value(kFrom)}};
        const QJsonObject report{
            {"format", "oxlumen-match"},
            {"version", 1},
            {"options", opts},
            {"generations", generations},
            {"renders", result.renders},
            {"restarts", result.restarts},
            {"lost", lost},
            {"seconds", seconds},
            {"start_distance", result.startDistance},
            {"distance", result.bestDistance},
            {"values", jsonValues(programs.first())},
            {"measures", QJsonObject{{"stft", spectral.distance(target, best)},
                                     {"mfcc_mae", MfccDistance::between(target, best)},
                                     {"log_spectral_db", spectral.logSpectral(target, best)}}},
        };
        const QByteArray json = QJsonDocument(report).toJson();
        QSaveFile file(parser.value(kReport));
        if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
            return fail(QStringLiteral("%1: could not be written (%2)")
                            .arg(parser.value(kReport), file.errorString()));
    }

    TerminalProgress writing(err);
    const Result<QStringList> written = PresetOutput::write(
        description, host, output, bankPrograms > 0 ? programs.size() : 0,
        [&programs](int program, QVector<float>* values) { *values = programs.value(program); },
        writing.follower(showProgress));
    writing.finish();
    return CommandReport::presetsWritten(console, written, output, seed);
}
