#include "batch/MatchCommand.h"

#include "batch/CommandLine.h"
#include "batch/CommandReport.h"
#include "batch/CommandSpec.h"
#include "batch/Console.h"
#include "batch/PresetOptions.h"
#include "batch/RecipeArguments.h"
#include "batch/TerminalProgress.h"
#include "batch/WorkerExecutable.h"
#include "curate/Fingerprint.h"
#include "generate/PluginSource.h"
#include "generate/PresetOutput.h"
#include "host/VstPluginHost.h"
#include "match/MatchEvaluator.h"
#include "match/MatchReport.h"
#include "match/MatchSearch.h"
#include "match/MatchStart.h"
#include "recipe/RecipeBuilder.h"
#include "render/Renderer.h"
#include "render/WavReader.h"
#include "worker/WorkerLaunch.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {
constexpr int kMaxBudget = 100000000;
// The first step when the search does not start around a preset: about a third of every range, so that
// the first run explores the box before it narrows down.
constexpr double kDefaultSigma = 0.3;
constexpr int kMaxJobs = 256;
const QString kOutput = QStringLiteral("output");
const QString kBudget = QStringLiteral("budget");
const QString kJobs = QStringLiteral("jobs");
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

} // namespace

bool MatchCommand::Options::read(const CommandLine& line, Options* options, QString* error) {
    Options read;
    const QStringList positional = line.positionalArguments();
    if (positional.size() != 2) {
        *error = QStringLiteral(
            "Expected a library and a target: oxlumen-batch match LIBRARY TARGET.wav -o BEST.fxp.");
        return false;
    }
    read.library = positional.at(0);
    read.target = positional.at(1);
    read.output = line.value(kOutput);
    if (read.output.isEmpty()) {
        *error = QStringLiteral("match needs an output file: -o BEST.");
        return false;
    }
    read.jobs = std::clamp(QThread::idealThreadCount(), 1, kMaxJobs);
    if (!readCount(line, kBudget, 1, kMaxBudget, &read.budget, error) ||
        !readCount(line, kJobs, 1, kMaxJobs, &read.jobs, error) ||
        !readCount(line, kBank, 1, PresetOptions::kMaxBankPrograms, &read.bankPrograms, error) ||
        !readSeed(line, &read.seed, error) || !readRecipeOptions(line, &read.recipe, error))
        return false;
    read.recipe.defaultLocks = false;
    if (!RenderOptions::read(line, &read.render, error))
        return false;
    read.report = line.value(kReport);
    read.from = line.value(kFrom);
    *options = read;
    return true;
}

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
    const auto fail = [&console](const QString& text) { return console.fail(text); };
    Options a;
    QString error;
    if (!Options::read(parser, &a, &error))
        return fail(error);
    RenderSettings& settings = a.render.settings;

    // The target, rendered at its own rate.
    RenderedAudio target;
    if (!WavReader::read(a.target, &target, &error))
        return fail(error);
    if (target.frames() == 0)
        return fail(QStringLiteral("%1: holds no samples").arg(a.target));
    settings.rate = target.rate;
    const QString rateProblem = settings.problem();
    if (!rateProblem.isEmpty())
        return fail(QStringLiteral("%1: its rate of %2 Hz cannot be rendered: %3")
                        .arg(a.target)
                        .arg(target.rate)
                        .arg(rateProblem));

    VstPluginHost host;
    const Result<FxHeaderStruct> described = PluginSource::usableLibrary(host, a.library);
    if (!described)
        return fail(described.message());
    const FxHeaderStruct& description = described.value();
    {
        Renderer renderer(host, settings);
        if (!renderer.start(&error))
            return fail(QStringLiteral("%1 at %2 Hz: %3").arg(a.library).arg(target.rate).arg(error));
    }

    // Which parameters move and where they start: the recipe options, as generate takes them.
    RecipeBuilder builder(description, a.library, host);
    const Result<Recipe> recipe = builder.build(a.recipe);
    if (!recipe)
        return fail(recipe.message());
    console.note(builder.learntNote());
    QVector<float> current(recipe.value().parameters.size());
    for (const RecipeParameter& p : recipe.value().parameters)
        current[p.index] = host.getParameter(p.index);
    const Result<MatchStart> start = MatchStart::of(recipe.value(), current);
    if (!start)
        return fail(start.message());
    const int moving = start.value().moving().size();

    MatchOptions options;
    options.start = start.value().start();
    // A dataset's nearest programs by fingerprint, rendered with the start; the nearest of them by the
    // distance is where the search goes on from.
    if (!a.from.isEmpty()) {
        const Result<std::vector<std::vector<double>>> alternatives = start.value().alternatives(
            a.from, description, Fingerprint::take(target.channels, target.rate), kFromPrograms);
        if (!alternatives)
            return fail(alternatives.message());
        options.alternatives = alternatives.value();
    }
    options.centre = a.recipe.around.isEmpty() && options.alternatives.empty();
    const int smallest =
        MatchSearch::smallestBudget(moving, options.centre, int(options.alternatives.size()));
    if (a.budget < smallest)
        return fail(QStringLiteral("--budget %1: below one generation; %2 parameters move, which needs at "
                                   "least %3 renders")
                        .arg(a.budget)
                        .arg(moving)
                        .arg(smallest));

    const WorkerLaunch launch =
        WorkerExecutable::launch(a.library, a.render,
                                 {QStringLiteral("--rate"), QString::number(target.rate),
                                  QStringLiteral("--target"), QFileInfo(a.target).absoluteFilePath()});
    MatchEvaluator evaluator(description, host, launch, a.jobs, start.value());
    TerminalProgress bar(console.err());
    const MatchProgress progress = [&](const MatchGeneration& g) {
        if (console.showsProgress())
            bar.show(g.renders, a.budget, QStringLiteral("best %1").arg(g.best, 0, 'f', 3));
    };
    options.sigma = a.recipe.hasAmount ? double(a.recipe.amount) : kDefaultSigma;
    options.budget = a.budget;
    options.seed = unsigned(a.seed.value);
    options.parallel = evaluator.workers();
    QElapsedTimer clock;
    clock.start();
    const Result<MatchResult> searched = MatchSearch::run(options, std::ref(evaluator), progress);
    bar.finish();
    if (!searched)
        return fail(searched.message());
    const MatchResult& result = searched.value();
    const double seconds = double(clock.elapsed()) / 1000.0;
    const MatchPrograms& evaluated = evaluator.programs();
    if (evaluated.lost() > 0)
        console.note(
            QStringLiteral("lost %1 of %2 renders (each counted as the worst distance); the first: %3")
                .arg(evaluated.lost())
                .arg(result.renders)
                .arg(evaluated.firstLoss()));
    console.note(QStringLiteral("matched in %1 renders, %2 s on %3 workers: distance %4 (start %5)")
                     .arg(result.renders)
                     .arg(seconds, 0, 'f', 1)
                     .arg(evaluator.workers())
                     .arg(result.bestDistance, 0, 'f', 2)
                     .arg(result.startDistance, 0, 'f', 2));

    // The programs written: the best, or the best distinct ones.
    QVector<QVector<float>> programs{start.value().valuesOf(result.best)};
    if (a.bankPrograms > 0) {
        programs.clear();
        for (const MatchProgram& p : evaluated.bestDistinct(a.bankPrograms))
            programs.append(p.values);
        if (programs.isEmpty())
            programs.append(start.value().valuesOf(result.best));
        if (programs.size() < a.bankPrograms)
            console.note(QStringLiteral("only %1 mutually distinct programs found; the bank holds them")
                             .arg(programs.size()));
    }

    if (!a.report.isEmpty()) {
        // The best program once more, its sound kept, for the measures that are compared with published ones.
        QTemporaryDir scratch;
        const Result<RenderedAudio> best =
            scratch.isValid()
                ? evaluator.sound(programs.first(), scratch.filePath(QStringLiteral("best.wav")))
                : Result<RenderedAudio>(Status::failure(scratch.errorString()));
        if (!best)
            return fail(QStringLiteral("%1: the best program could not be rendered again: %2")
                            .arg(a.report, best.message()));
        MatchReport::Options reported;
        reported.library = QFileInfo(a.library).absoluteFilePath();
        reported.target = QFileInfo(a.target).absoluteFilePath();
        reported.budget = a.budget;
        reported.jobs = a.jobs;
        reported.seed = a.seed.value;
        reported.rate = target.rate;
        reported.locks = a.recipe.locks;
        reported.around = a.recipe.around;
        reported.sigma = options.sigma;
        reported.moving = moving;
        reported.from = a.from;
        const QByteArray json =
            MatchReport::json(reported, result, evaluated, seconds, programs.first(), target, best.value());
        QSaveFile file(a.report);
        if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
            return fail(QStringLiteral("%1: could not be written (%2)").arg(a.report, file.errorString()));
    }

    TerminalProgress writing(console.err());
    const Result<QStringList> written = PresetOutput::write(
        description, host, a.output, a.bankPrograms > 0 ? programs.size() : 0,
        [&programs](int program, QVector<float>* values) { *values = programs.value(program); },
        writing.follower(console.showsProgress()));
    writing.finish();
    return CommandReport::presetsWritten(console, written, a.output, a.seed.value);
}
