/*
 * Searches a plug-in's parameters for the program that sounds most like a target, and writes the
 * best one or a bank of distinct ones. run() fixes the order: load the library, read the target,
 * derive the start and the search options, settle the note, search, then write the report, its
 * page and the preset. Its own copy of the options is completed on the way, so later steps rely on
 * earlier ones having run. A MatchEvaluator renders for the search and keeps the programs
 * evaluated, which the report and the bank draw on afterwards.
 */
#include "batch/MatchCommand.h"

#include "batch/CommandLine.h"
#include "batch/CommandReport.h"
#include "batch/CommandSpec.h"
#include "batch/Console.h"
#include "batch/JobsOption.h"
#include "batch/MatchTarget.h"
#include "batch/MatchTuning.h"
#include "batch/PluginSteps.h"
#include "batch/PresetOptions.h"
#include "batch/RecipeArguments.h"
#include "batch/TerminalProgress.h"
#include "batch/WorkerExecutable.h"
#include "curate/Fingerprint.h"
#include "dataset/DatasetFolder.h"
#include "generate/PluginSource.h"
#include "generate/PresetOutput.h"
#include "host/VstPluginHost.h"
#include "match/MatchEvaluator.h"
#include "match/MatchPicture.h"
#include "match/MatchReport.h"
#include "match/MatchSearch.h"
#include "match/MatchStart.h"
#include "page/MatchPage.h"
#include "recipe/RecipeBuilder.h"
#include "render/Renderer.h"
#include "render/WavFile.h"
#include "target/Target.h"
#include "worker/WorkerLaunch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {
constexpr int kMaxBudget = 100000000;
// The first step when the search does not start around a preset: about a third of every range, so that
// the first run explores the box before it narrows down.
constexpr double kDefaultSigma = 0.3;
const QString kOutput = QStringLiteral("output");
const QString kBudget = QStringLiteral("budget");
const QString kBank = QStringLiteral("bank");
const QString kReport = QStringLiteral("report");
const QString kFrom = QStringLiteral("from");
const QString kRate = QStringLiteral("rate");
const QString kDistance = QStringLiteral("distance");
const QString kNote = QStringLiteral("note");
const QString kLength = QStringLiteral("length");
const QString kTail = QStringLiteral("tail");
constexpr int kMaxNote = 127;
// --from: the dataset's programs nearest the target by fingerprint that are rendered to choose the start.
constexpr int kFromPrograms = 8;
constexpr double kMsPerSecond = 1000.0;

// A whole number option from low to high, or its default when not given; false with the error.
bool readCount(const CommandLine& parser, const QString& name, int low, int high, int* value,
               QString* error) {
    // The default is whatever *value already holds, so it belongs in the initial value of the
    // caller's field and not here.
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    *value = parser.value(name).toInt(&ok);
    // *value is already overwritten when the range check fails. That does no harm in
    // Options::read, which passes fields of a local object and drops it on a refusal.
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
    // Parsed into a local object that reaches *options only when every option has been accepted.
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
    // The chain stops at the first refusal, so error describes one option. --bank 0 is refused,
    // which lets a bankPrograms of 0 stand for a single program in the steps that follow.
    if (!readCount(line, kBudget, 1, kMaxBudget, &read.budget, error) ||
        !JobsOption::read(line, &read.jobs, error) ||
        !readCount(line, kBank, 1, PresetOptions::kMaxBankPrograms, &read.bankPrograms, error) ||
        !readSeed(line, &read.seed, error) || !readRecipeOptions(line, &read.recipe, error))
        return false;
    // The command's default locks are the tuning names alone.
    read.recipe.tuningLocks = read.recipe.defaultLocks;
    read.recipe.defaultLocks = false;
    if (!RenderOptions::read(line, &read.render, error))
        return false;
    // render.settings.rate holds a rate either way, so read.rate is filled only from a given
    // --rate. That keeps a rate that was asked for apart from a default one.
    if (line.isSet(kRate))
        read.rate = read.render.settings.rate;
    // The values alone cannot show whether an option was given, since a given one may equal the
    // default. The note's flag later decides whether the note may be moved or only warned about.
    read.noteGiven = line.isSet(kNote);
    read.lengthGiven = line.isSet(kLength);
    read.tailGiven = line.isSet(kTail);
    if (line.isSet(kDistance)) {
        const QString distance = line.value(kDistance);
        // Only stft changes the field: recording is accepted by name but is already the default,
        // and other words are refused.
        if (distance == QLatin1String("stft")) {
            read.distance = Options::Distance::Stft;
        } else if (distance != QLatin1String("recording")) {
            *error = QStringLiteral("--distance %1: use recording or stft").arg(distance);
            return false;
        }
    }
    read.report = line.value(kReport);
    read.from = line.value(kFrom);
    *options = read;
    return true;
}

const CommandSpec& MatchCommand::spec() {
    // Built on the first call and kept for the life of the process, so the reference returned
    // stays valid.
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
        JobsOption::add(made);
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
        made.add({kDistance,
                  QStringLiteral("recording (default): the target's note from its onset, at its loudness, "
                                 "its level a term of its own; stft: the STFT distance over the whole file, "
                                 "at its own rate."),
                  QStringLiteral("recording|stft")});
        addRecipeOptions(made, RecipeOptionSet::Matching);
        // The report's spectrograms draw text.
        made.display = CommandSpec::Display::WithOption;
        made.displayOption = kReport;
        RenderOptions::add(made);
        // The report's page shows the spectrograms in a contact sheet.
        made.display = CommandSpec::Display::WithOption;
        made.displayOption = kReport;
        made.addArgument(QStringLiteral("LIBRARY"), QStringLiteral("The plug-in library (.so, .dll)."));
        made.addArgument(
            QStringLiteral("TARGET.wav"),
            QStringLiteral("The sound to match, of any format libsndfile reads: what a synth plays (its "
                           "note, length and tail are found in it unless given), or what an effect made of "
                           "the --input."));
        return made;
    }();
    return spec;
}

namespace {
// Which parameters move and where they start: the recipe options, as generate takes them, from the
// plug-in's current values.
Result<MatchStart> startOf(Console& console, VstPluginHost& host, const FxHeaderStruct& description,
                           const MatchCommand::Options& options) {
    QString error;
    {
        // Nothing is rendered here. Starting the renderer shows whether the library runs at the
        // chosen rate, so that a failure is reported once, with that rate, before any worker is
        // launched. The block ends the renderer before the recipe is built.
        Renderer renderer(host, options.render.settings);
        if (!renderer.start(&error))
            return Status::failure(QStringLiteral("%1 at %2 Hz: %3")
                                       .arg(options.library)
                                       .arg(options.render.settings.rate)
                                       .arg(error));
    }
    RecipeBuilder builder(description, options.library, host);
    const Result<Recipe> recipe = builder.build(options.recipe);
    if (!recipe)
        return recipe.status();
    console.note(builder.learntNote());
    // Filled by each parameter's own index and not by its place in the recipe, so the indices must
    // lie below the number of recipe parameters.
    QVector<float> current(recipe.value().parameters.size());
    for (const RecipeParameter& p : recipe.value().parameters)
        current[p.index] = host.getParameter(p.index);
    return MatchStart::of(recipe.value(), current);
}

// The render options a dataset was made with, as its manifest records them over the defaults; those given
// alone when the manifest cannot be read.
RenderSettings datasetSettings(const QString& dir) {
    RenderSettings settings;
    QJsonObject manifest;
    QString unread;
    if (!DatasetFolder::readManifest(dir, &manifest, &unread))
        return settings;
    const QJsonArray given = manifest.value(QStringLiteral("render")).toArray();
    // Names and values alternate: with "--note", "60", "--rate", "48000" the loop stops at i = 0
    // and i = 2. The test on i + 1 leaves out a last name that has no value. Entries must be JSON
    // strings, since toString() gives an empty string for a number, and text that is no number
    // becomes 0. Names not listed below are passed over.
    for (int i = 0; i + 1 < given.size(); i += 2) {
        const QString name = given.at(i).toString();
        const QString value = given.at(i + 1).toString();
        if (name == QLatin1String("--note"))
            settings.note = value.toInt();
        else if (name == QLatin1String("--velocity"))
            settings.velocity = value.toInt();
        else if (name == QLatin1String("--length"))
            settings.length = value.toDouble();
        else if (name == QLatin1String("--tail"))
            settings.tail = value.toDouble();
        else if (name == QLatin1String("--rate"))
            settings.rate = value.toInt();
    }
    return settings;
}

// Says when a --from dataset was rendered at other render options than the match's: its programs are chosen
// by fingerprints of those renders, and rendered again at the match's.
QString fromOtherSettings(const QString& dir, const RenderSettings& used) {
    const RenderSettings made = datasetSettings(dir);
    const auto text = [](const RenderSettings& s) {
        return QStringLiteral("note %1, velocity %2, length %3 s, tail %4 s, %5 Hz")
            .arg(s.note)
            .arg(s.velocity)
            .arg(s.length, 0, 'f', 2)
            .arg(s.tail, 0, 'f', 2)
            .arg(s.rate);
    };
    // Comparing the printed texts ignores differences the message could not show: lengths of 1.001
    // s and 1.004 s both read 1.00 and count as equal.
    if (text(made) == text(used))
        return QString();
    return QStringLiteral("--from %1: rendered at %2; its nearest programs by fingerprint are rendered again "
                          "at %3")
        .arg(dir, text(made), text(used));
}

// The search's options: the start, a dataset's nearest programs by fingerprint (rendered with the start;
// the nearest of them by the distance is where the search goes on from), and the budget checked.
Result<MatchOptions> searchOptions(const MatchStart& start, const FxHeaderStruct& description,
                                   const RenderedAudio& target, const MatchCommand::Options& options) {
    MatchOptions search;
    search.start = start.start();
    // The target's fingerprint is taken from the same audio that is passed on to the workers, at
    // that audio's own rate.
    if (!options.from.isEmpty()) {
        const Result<std::vector<std::vector<double>>> alternatives = start.alternatives(
            options.from, description, Fingerprint::take(target.channels, target.rate), kFromPrograms);
        if (!alternatives)
            return alternatives.status();
        search.alternatives = alternatives.value();
    }
    // Set only when neither --around nor --from names a place to start. It has to be settled, like
    // the alternatives, before the smallest budget is asked for, because that depends on both.
    search.centre = options.recipe.around.isEmpty() && search.alternatives.empty();
    const int moving = start.moving().size();
    const int smallest = MatchSearch::smallestBudget(moving, search.centre, int(search.alternatives.size()));
    // Checked before any worker starts. A budget equal to the smallest is accepted, and the
    // message names that number so that the next try can use it.
    if (options.budget < smallest)
        return Status::failure(
            QStringLiteral(
                "--budget %1: below one generation; %2 parameters move, which needs at least %3 renders")
                .arg(options.budget)
                .arg(moving)
                .arg(smallest));
    // A given --amount replaces the default first step with or without a preset to start around.
    search.sigma = options.recipe.hasAmount ? double(options.recipe.amount) : kDefaultSigma;
    search.budget = options.budget;
    search.seed = unsigned(options.seed.value);
    return search;
}

// The programs written, with their distances: the best, or the best distinct ones for a bank.
QVector<MatchProgram> programsToWrite(Console& console, const MatchStart& start, const MatchResult& result,
                                      const MatchPrograms& evaluated, int bankPrograms) {
    // The search works on the moving parameters alone; valuesOf() turns its result into the values
    // of a whole program.
    const MatchProgram best{start.valuesOf(result.best), result.bestDistance, {}};
    if (bankPrograms == 0)
        return {best};
    QVector<MatchProgram> programs = evaluated.bestDistinct(bankPrograms);
    // Keeps the list from being empty, which the callers rely on when they take its first program.
    if (programs.isEmpty())
        programs.append(best);
    // A short bank is written and not refused: with --bank 8 and 5 distinct programs found, the
    // list keeps 5 and the caller writes a bank of 5.
    if (programs.size() < bankPrograms)
        console.note(QStringLiteral("only %1 mutually distinct programs found; the bank holds them")
                         .arg(programs.size()));
    return programs;
}

// --report: the search's course, and the best program rendered once more, its sound kept, for the
// measures that are compared with published ones.
Status writeReport(MatchEvaluator& evaluator, const MatchCommand::Options& options,
                   const MatchOptions& search, const MatchReport::Found& found, const MatchResult& result,
                   double seconds, const QVector<float>& best, const RenderedAudio& target,
                   const Target& heard) {
    // The best program's sound is kept beside the report, never over the target.
    const QFileInfo reportFile(options.report);
    // completeBaseName() drops the last suffix only, so take.2.json leads to take.2-best.wav.
    const QString bestWav =
        reportFile.absoluteDir().filePath(reportFile.completeBaseName() + QStringLiteral("-best.wav"));
    // QFileInfo compares the files and not the spelling of their paths, so a relative and an
    // absolute path to one file match. With a report run/take.json, a target run/take-best.wav is
    // refused before anything is rendered over it.
    if (QFileInfo(bestWav) == QFileInfo(options.target))
        return Status::failure(
            QStringLiteral("%1: its best program's sound would be written over the target %2")
                .arg(options.report, options.target));
    const Result<RenderedAudio> sound = evaluator.sound(best, bestWav);
    if (!sound)
        return Status::failure(QStringLiteral("%1: the best program could not be rendered again: %2")
                                   .arg(options.report, sound.message()));
    // The target's and the best's spectrograms side by side, on one scale, and the search's course.
    const QString spectrograms = reportFile.absoluteDir().filePath(reportFile.completeBaseName() +
                                                                   QStringLiteral("-spectrograms.png"));
    if (const Status drawn = MatchPicture::save(spectrograms, target, sound.value(), result.generations);
        !drawn)
        return drawn;
    MatchReport::Options reported;
    // Absolute paths keep the report readable from another working directory.
    reported.library = QFileInfo(options.library).absoluteFilePath();
    reported.target = QFileInfo(options.target).absoluteFilePath();
    reported.budget = options.budget;
    reported.jobs = options.jobs;
    reported.seed = options.seed.value;
    // The rate of the audio that was compared, which is not necessarily one given with --rate.
    reported.rate = target.rate;
    reported.locks = options.recipe.locks;
    reported.around = options.recipe.around;
    reported.sigma = search.sigma;
    reported.moving = int(search.start.size());
    reported.from = options.from;
    reported.render = options.render.settings;
    reported.input = RenderOptions::inputName(options.render.settings.input);
    reported.distance = options.distance == MatchCommand::Options::Distance::Stft
                            ? QStringLiteral("stft")
                            : QStringLiteral("recording");
    reported.heard = heard;
    // Both files named here have been written by this point, since a failure of either has already
    // returned.
    reported.bestWav = bestWav;
    reported.spectrograms = spectrograms;
    const QByteArray json = MatchReport::json(reported, found, result, evaluator.programs(), seconds, best,
                                              target, sound.value());
    // QSaveFile writes to a temporary file and puts it in place only on commit(), so a failed or
    // short write leaves an earlier report intact. The size is compared because write() may take
    // fewer bytes than it was given.
    QSaveFile file(options.report);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
        return Status::failure(
            QStringLiteral("%1: could not be written (%2)").arg(options.report, file.errorString()));
    return Status::success();
}

// --report's page in the report's folder: the programs written, rendered there beside the target.
Status writePage(MatchEvaluator& evaluator, VstPluginHost& host, const MatchStart& start,
                 const QString& report, const QVector<MatchProgram>& programs, const RenderedAudio& target) {
    const QString dir = QFileInfo(report).absolutePath();
    QVector<MatchPage::Sound> sounds;
    // File names and labels count from 1: programs[0] becomes "best 1".
    for (int i = 0; i < programs.size(); ++i) {
        const QString wav = MatchPage::bestWav(i + 1);
        // Each program is rendered again, its sound going both into a WAV beside the page and into
        // the list the page is made from. One failure gives up the whole page.
        const Result<RenderedAudio> sound = evaluator.sound(programs[i].values, dir + QLatin1Char('/') + wav);
        if (!sound)
            return Status::failure(QStringLiteral("%1: the best program could not be rendered again: %2")
                                       .arg(wav, sound.message()));
        sounds.append({QStringLiteral("best %1").arg(i + 1), wav, sound.value()});
    }
    const QVector<float> first = start.valuesOf(start.start());
    QVector<MatchPage::Parameter> moved;
    for (int index : start.moving()) {
        // first() needs a list that is not empty, which programsToWrite() provides.
        const QVector<float>& best = programs.first().values;
        // The comparison is exact, so even a very small move is listed, while a parameter that
        // ended where it began is left out. value() gives 0 for an index beyond the list, where
        // operator[] would be out of bounds.
        if (first.value(index) != best.value(index))
            moved.append({host.paramName(index), first.value(index), best.value(index)});
    }
    // The report is read back from disk, so writeReport() must have succeeded first; the page is
    // then made from the very bytes of the JSON file.
    QFile written(report);
    if (!written.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("%1: cannot be read").arg(report));
    return MatchPage::write(dir, written.readAll(), target, sounds, moved);
}
// The target as the workers read it (a float WAV in dir, whatever its format) and the arguments that name
// it and the distance they compare with.
Result<QStringList> passTarget(const QTemporaryDir& dir, const RenderedAudio& target, const Target& heard,
                               const MatchCommand::Options& options) {
    const QString file = dir.filePath(QStringLiteral("target.wav"));
    QString error;
    // The folder is tested first, so that nothing is written to one that could not be created; the
    // message then takes its reason from whichever of the two steps failed.
    if (!dir.isValid() || !writeWav(file, target, &error))
        return Status::failure(QStringLiteral("%1: the target could not be passed on to the workers: %2")
                                   .arg(options.target, dir.isValid() ? error : dir.errorString()));
    QStringList arguments{QStringLiteral("--target"), file};
    // Seventeen significant digits carry a double through text and back without loss, so the
    // workers compare with exactly the values found here. For stft these arguments are left out
    // and the target's path is passed alone.
    if (options.distance == MatchCommand::Options::Distance::Recording)
        arguments << QStringLiteral("--distance") << QStringLiteral("recording")
                  << QStringLiteral("--target-noise") << QString::number(heard.noiseRms, 'g', 17)
                  << QStringLiteral("--target-onset-db") << QString::number(heard.onsetDb, 'g', 17);
    // pitch() is asked for only once pitched() has confirmed that there is one; otherwise the
    // workers are told no pitch.
    if (options.distance == MatchCommand::Options::Distance::Recording && heard.pitched())
        arguments << QStringLiteral("--target-pitch") << QString::number(heard.pitch(), 'g', 17);
    return arguments;
}

// What was found in the target and done to it, and the warnings of reading it.
void tellTarget(Console& console, const MatchTarget& read) {
    const Target& heard = read.found;
    console.note(heard.summary());
    if (!heard.done.isEmpty())
        console.note(QStringLiteral("target: %1").arg(heard.done.join(QStringLiteral(", "))));
    for (const QString& warning : read.warnings)
        console.note(warning);
}

// A note found is moved so that the start sounds it; a note given is played as given, and warned of.
void playTheTargetsNote(Console& console, const FxHeaderStruct& description, VstPluginHost& host,
                        const MatchStart& start, const QString& scratch, bool pitched,
                        MatchCommand::Options* options) {
    // Nothing is done for a plug-in with audio inputs, nor when the note was neither given nor
    // backed by a pitch found in the target.
    if ((!options->noteGiven && !pitched) || host.numInputs() != 0)
        return;
    const int played = options->render.settings.note;
    const int off = MatchTuning::semitonesOff(description, host, start, *options, scratch);
    // A start that sounds sharp needs a lower note: at note 60 and 12 semitones sharp, 60 - 12
    // gives 48. The clamp keeps to MIDI's range of 0 to 127, so note 5 with the same offset gives
    // 0 and not -7.
    const int note = std::clamp(played - off, 0, kMaxNote);
    // Reached when the start is in tune, and also when the clamp allows no move, as at note 0 with
    // a sharp start.
    if (note == played)
        return;
    const QString sounds = QStringLiteral("the start sounds %1 semitones %2 at %3")
                               .arg(std::abs(off))
                               .arg(off > 0 ? QStringLiteral("sharp") : QStringLiteral("flat"))
                               .arg(Target::noteName(played));
    if (options->noteGiven) {
        console.note(QStringLiteral("warning: %1; --note %2 would sound %3")
                         .arg(sounds)
                         .arg(note)
                         .arg(Target::noteName(played)));
        return;
    }
    console.note(QStringLiteral("%1, so %2 is played").arg(sounds, Target::noteName(note)));
    options->render.settings.note = note;
}

// The losses and the summary line.
void tellResult(Console& console, const MatchResult& result, const MatchPrograms& evaluated, int budget,
                double seconds, int workers) {
    if (evaluated.lost() > 0)
        console.note(
            QStringLiteral("lost %1 of %2 renders (each counted as the worst distance); the first: %3")
                .arg(evaluated.lost())
                .arg(result.renders)
                .arg(evaluated.firstLoss()));
    // A search that spent it all reads "2000 renders"; one that ended early reads "1500 of 2000
    // renders", followed by the reason in brackets if the search gave one.
    QString spent = QString::number(result.renders);
    if (result.renders < budget)
        spent += QStringLiteral(" of %1").arg(budget);
    spent += QStringLiteral(" renders");
    if (!result.unspent.isEmpty())
        spent += QStringLiteral(" (%1)").arg(result.unspent);
    console.note(QStringLiteral("matched in %1, %2 s on %3 workers: distance %4 (start %5)")
                     .arg(spent)
                     .arg(seconds, 0, 'f', 1)
                     .arg(workers)
                     .arg(result.bestDistance, 0, 'f', 2)
                     .arg(result.startDistance, 0, 'f', 2));
}
} // namespace

int MatchCommand::run(const Options& given, Console& console) {
    // A copy, because the render settings are completed below: reading the target writes into
    // them, and the note may be moved afterwards.
    Options options = given;
    VstPluginHost host;
    const Result<FxHeaderStruct> described = PluginSource::usableLibrary(host, options.library);
    if (!described)
        return console.fail(described.message());
    const FxHeaderStruct& description = described.value();
    // The render settings take the target's rate, and what was found in it.
    const Result<MatchTarget> read = MatchTarget::read(options, host.numOutputs(), &options.render.settings);
    if (!read)
        return console.fail(read.message());
    const Target& heard = read.value().found;
    const RenderedAudio& target = read.value().compared;
    // Holds the target file the workers read, and is removed with its contents when run() returns.
    // It is therefore declared before the evaluator and outlives it.
    QTemporaryDir scratch;
    const Result<QStringList> targetArguments = passTarget(scratch, target, heard, options);
    if (!targetArguments)
        return console.fail(targetArguments.message());
    const Result<MatchStart> start = startOf(console, host, description, options);
    if (!start)
        return console.fail(start.message());
    // Not const, unlike the results before it, because the levels are added once the plug-in's
    // steps are known.
    Result<MatchOptions> search = searchOptions(start.value(), description, target, options);
    if (!search)
        return console.fail(search.message());
    // Told once nothing more can refuse the match.
    tellTarget(console, read.value());
    // Has to come before the workers' options are put together, or they would render the old note.
    // The --from message below also compares with the note that is finally played.
    playTheTargetsNote(console, description, host, start.value(), scratch.path(), heard.pitched(), &options);
    if (!options.from.isEmpty())
        console.note(fromOtherSettings(options.from, options.render.settings));
    MatchReport::Found found;
    found.steps = PluginSteps::of(host, console);
    found.moving = start.value().moving();
    // The levels are asked for by the list of moving parameters, so they follow the search's
    // coordinates and not the plug-in's numbering.
    search.value().levels = found.steps.levelsOf(found.moving);

    RenderOptions workerRender = options.render;
    // Replaced by options built from the completed settings, so that the workers render with what
    // was found in the target and not just with what was typed.
    workerRender.given = MatchTarget::workerRenderOptions(options);
    const WorkerLaunch launch =
        WorkerExecutable::launch(options.library, workerRender, targetArguments.value());
    // Kept beyond the search, since the summary, the bank, the report and the page all use it
    // afterwards.
    MatchEvaluator evaluator(description, host, launch, options.jobs, start.value());
    TerminalProgress bar(console.err());
    const MatchProgress progress = [&](const MatchGeneration& g) {
        if (console.showsProgress())
            bar.show(g.renders, options.budget, QStringLiteral("best %1").arg(g.best, 0, 'f', 3));
    };
    QElapsedTimer clock;
    clock.start();
    // std::ref keeps the search from working on a copy; the programs it evaluates would otherwise
    // be missing from evaluator.programs() below.
    const Result<MatchResult> searched = MatchSearch::run(search.value(), std::ref(evaluator), progress);
    // Ended before the result is looked at, so that the bar is closed whether an error or the
    // summary follows.
    bar.finish();
    if (!searched)
        return console.fail(searched.message());
    const MatchResult& result = searched.value();
    // Taken right after the search, so the time told and reported leaves out the renders made for
    // the report and the page.
    const double seconds = double(clock.elapsed()) / kMsPerSecond;
    const MatchPrograms& evaluated = evaluator.programs();
    tellResult(console, result, evaluated, options.budget, seconds, evaluator.workers());

    const QVector<MatchProgram> programs =
        programsToWrite(console, start.value(), result, evaluated, options.bankPrograms);
    // Report and page come before the preset, so a failure in either ends the run with no preset
    // written.
    if (!options.report.isEmpty()) {
        // The test on bankPrograms sits in the loop's condition, so found.bank stays empty when a
        // single program is written.
        for (int i = 0; options.bankPrograms > 0 && i < programs.size(); ++i)
            found.bank.append(programs.at(i).distance);
        // Names are gathered for all the plug-in's parameters, not just the moving ones, so that
        // they can be looked up by plug-in index.
        for (int i = 0; i < found.steps.count(); ++i)
            found.names.append(host.paramName(i));
        const Status reported = writeReport(evaluator, options, search.value(), found, result, seconds,
                                            programs.first().values, target, heard);
        if (!reported)
            return console.fail(reported.message());
        // Must follow writeReport(), whose JSON file it reads.
        const Status page = writePage(evaluator, host, start.value(), options.report, programs, target);
        if (!page)
            return console.fail(page.message());
    }
    TerminalProgress writing(console.err());
    // A count of 0 asks for a single program. For a bank it is the number of programs found and
    // not the number asked for, so the callback has values for each one it is asked to fill.
    const Result<QStringList> written = PresetOutput::write(
        description, host, options.output, options.bankPrograms > 0 ? programs.size() : 0,
        [&programs](int program, QVector<float>* values) { *values = programs.value(program).values; },
        writing.follower(console.showsProgress()));
    writing.finish();
    return CommandReport::presetsWritten(console, written, options.output, options.seed.value);
}
