/*
 * Produces a dataset of rendered programs, or joins shards already produced. The options come in
 * two shapes, and the merge flag decides which fields are filled and which half of the run is
 * taken. A normal run learns the plug-in, builds the recipe, fills a DatasetRun and lets it work
 * until done or interrupted. Both halves end by writing the audiofolder index and then the
 * folder's page, the index needing the note that the render options played.
 */
#include "batch/DatasetCommand.h"

#include "batch/CommandLine.h"
#include "batch/CommandSpec.h"
#include "batch/Console.h"
#include "batch/ExitStatus.h"
#include "batch/Interruption.h"
#include "batch/JobsOption.h"
#include "batch/KeepOptions.h"
#include "batch/RecipeArguments.h"
#include "batch/RenderOptions.h"
#include "batch/SeedOption.h"
#include "batch/WorkerExecutable.h"
#include "dataset/AudioFolderIndex.h"
#include "dataset/DatasetFolder.h"
#include "dataset/DatasetRun.h"
#include "dataset/ShardMerge.h"
#include "generate/PluginDescription.h"
#include "generate/PluginSource.h"
#include "host/VstPluginHost.h"
#include "page/FolderPage.h"
#include "recipe/RecipeBuilder.h"
#include "render/RenderSettings.h"
#include "render/RunFolder.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace {
// Program numbers have six digits.
constexpr int kMaxCount = 1000000;
// Kept apart from the long name because givenOptions reports names as typed: "-o" comes back as
// "o", "--output" as "output".
const QString kOutputLetter = QStringLiteral("o");
const QString kOutput = QStringLiteral("output");
const QString kCount = QStringLiteral("count");
const QString kSeed = QStringLiteral("seed");
const QString kShard = QStringLiteral("shard");
const QString kMerge = QStringLiteral("merge");
const QString kOverwrite = QStringLiteral("overwrite");
constexpr int kDefaultAttempts = 10;

// Accepts digits on both sides of one slash. 0/4 to 3/4 are the shards of four; 4/4 and 0/0 fail
// the range test, "-1/4" fails the pattern, and a number too big for int fails through its ok
// flag. *index and *count may already be written when false is returned.
bool readShard(const QString& text, int* index, int* count, QString* error) {
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^(\\d+)/(\\d+)$")).match(text);
    bool okIndex = false;
    bool okCount = false;
    if (match.hasMatch()) {
        *index = match.captured(1).toInt(&okIndex);
        *count = match.captured(2).toInt(&okCount);
    }
    if (!okIndex || !okCount || *count < 1 || *index >= *count) {
        *error = QStringLiteral("--shard takes K/N with 0 <= K < N, not '%1'.").arg(text);
        return false;
    }
    return true;
}
// The audiofolder index of a merged dataset, with the note its run.json's render options played.
Status writeIndex(const QString& dir) {
    // A merge is given no render options of its own, so they are taken from the run.json in the
    // merged folder and put through the same parser a typed command line uses. That way the note
    // follows the same defaults and checks as in the run that made the shards.
    QJsonObject manifest;
    QString error;
    if (!DatasetFolder::readManifest(dir, &manifest, &error))
        return Status::failure(error);
    // Both leading words are required: parse drops the second as the command word, and the parser
    // skips the first as the program name.
    QStringList arguments{QStringLiteral("oxlumen-batch"), DatasetCommand::spec().name};
    for (const QJsonValue& given : manifest.value(QStringLiteral("render")).toArray())
        arguments << given.toString();
    CommandLine line(DatasetCommand::spec());
    RenderOptions render;
    if (!line.parse(arguments, &error) || !RenderOptions::read(line, &render, &error))
        return Status::failure(QStringLiteral("%1: run.json's render options: %2").arg(dir, error));
    return AudioFolderIndex::write(dir, render.settings.note);
}
} // namespace

const CommandSpec& DatasetCommand::spec() {
    static const CommandSpec spec = [] {
        CommandSpec made{QStringLiteral("dataset"),
                         QStringLiteral("Writes a dataset of rendered programs that pass the keep tests, or "
                                        "joins the shards of one (--merge)."),
                         QStringLiteral("LIBRARY -o DIR --count C [options] | --merge -o DIR SHARD...")};
        // Holds for merging too, since the display need is declared per command.
        made.display = CommandSpec::Display::Always;
        made.add({{kOutputLetter, kOutput},
                  QStringLiteral("The dataset folder to write (or merge into)."),
                  QStringLiteral("DIR")});
        made.add(
            {kCount, QStringLiteral("Programs in the whole dataset, 1 to 1000000."), QStringLiteral("C")});
        addSeedOption(made, QStringLiteral("Seed of the run, %1; program i draws from a seed derived from it "
                                           "and i.")
                                .arg(seedRange()));
        made.add(
            {kShard, QStringLiteral("Write only the programs with i mod N = K."), QStringLiteral("K/N")});
        made.add({kMerge, QStringLiteral("Join the shard folders given into DIR.")});
        made.add({kOverwrite, QStringLiteral("Replace an earlier dataset run in DIR (only its own files) "
                                             "instead of resuming it.")});
        KeepOptions::add(made, QStringLiteral("At most M draws per program (default 10)."));
        addRecipeOptions(made, RecipeOptionSet::Drawing);
        JobsOption::add(made);
        RenderOptions::add(made);
        made.addArgument(QStringLiteral("LIBRARY"), QStringLiteral("The plug-in library (.so, .dll)."));
        made.addArgument(QStringLiteral("SHARD"), QStringLiteral("With --merge: the shard folders to join."));
        return made;
    }();
    return spec;
}

bool DatasetCommand::Options::read(const CommandLine& line, Options* options, QString* error) {
    Options read;
    // Finds "-o" as well, the two names belonging to one option.
    read.dir = line.value(kOutput);
    if (read.dir.isEmpty()) {
        *error = QStringLiteral("dataset needs an output directory: -o DIR.");
        return false;
    }
    const QStringList positional = line.positionalArguments();
    // Handled before the library and --count checks, which a merge could not meet; its positional
    // arguments are the shard folders.
    if (line.isSet(kMerge)) {
        // Merging only joins what the shards hold: any other option would go unused.
        for (const QString& given : line.givenOptions()) {
            if (given != kOutputLetter && given != kOutput && given != kMerge) {
                *error = QStringLiteral("dataset --merge takes -o DIR and the shard folders alone, not %1.")
                             .arg(CommandSpec::typed(given));
                return false;
            }
        }
        read.merge = true;
        read.shards = positional;
        *options = read;
        return true;
    }
    if (positional.size() != 1) {
        *error =
            QStringLiteral("Expected one plug-in library: oxlumen-batch dataset LIBRARY -o DIR --count C.");
        return false;
    }
    read.library = positional.first();
    read.overwrite = line.isSet(kOverwrite);
    bool ok = false;
    // An absent --count reads as empty text, which toInt refuses, so the option is in effect
    // required for a normal run.
    read.count = line.value(kCount).toInt(&ok);
    if (!ok || read.count < 1 || read.count > kMaxCount) {
        *error = QStringLiteral("--count takes a number of programs from 1 to %1, not '%2'.")
                     .arg(kMaxCount)
                     .arg(line.value(kCount));
        return false;
    }
    // Without --shard the index and count keep the defaults of the options struct.
    if (line.isSet(kShard) && !readShard(line.value(kShard), &read.shardIndex, &read.shardCount, error))
        return false;
    if (!KeepOptions::read(line, &read.keep, error) || !readRecipeOptions(line, &read.recipe, error) ||
        !RenderOptions::read(line, &read.render, error) || !readSeed(line, &read.seed, error) ||
        !JobsOption::read(line, &read.jobs, error))
        return false;
    // A preset file may describe a plug-in elsewhere, but it cannot be rendered through, so it is
    // refused while reading and no run is started.
    if (!PluginDescription::isLibraryName(read.library)) {
        *error =
            QStringLiteral("%1: dataset renders through the plug-in: give its library.").arg(read.library);
        return false;
    }
    *options = read;
    return true;
}

int DatasetCommand::run(const Options& options, Console& console) {
    QString error;
    // Asked first, so that an unusable folder fails before any merging or plug-in loading.
    if (!RunFolder::checkWritable(options.dir, &error))
        return console.fail(error);
    if (options.merge) {
        // The order is fixed: the merge fills the folder, and the index is then built from the
        // run.json found there.
        if (!ShardMerge::merge(options.shards, options.dir, &error))
            return console.fail(error);
        const Status indexed = writeIndex(options.dir);
        if (!indexed)
            return console.fail(indexed.message());
        const Status page = FolderPage::write(options.dir);
        if (!page)
            return console.fail(page.message());
        console.say(QStringLiteral("merged %1 shards into %2").arg(options.shards.size()).arg(options.dir));
        return ExitStatus::kSuccess;
    }

    DatasetRun run;
    run.dir = options.dir;
    run.overwrite = options.overwrite;
    run.count = options.count;
    run.shardIndex = options.shardIndex;
    run.shardCount = options.shardCount;
    run.seed = options.seed.value;
    // A seed given on the command line is used as it stands. Otherwise the one stored in the
    // folder's run.json replaces the default; if no manifest can be read, as in a new folder, the
    // default stays and the read error is dropped because nothing is wrong.
    if (!options.seed.given) {
        // Started again without a seed, a run resumes with the seed it began with.
        QJsonObject manifest;
        QString ignored;
        if (DatasetFolder::readManifest(options.dir, &manifest, &ignored))
            run.seed = manifest.value(kSeed).toInt();
    }
    // Zero stands for "not given": 0 becomes 10, while 3 stays 3.
    run.attempts = options.keep.attempts > 0 ? options.keep.attempts : kDefaultAttempts;
    run.allowShort = options.keep.allowShort;
    run.rules = options.keep.rules;

    // Shared by the description, the recipe builder and the run, so it has to outlive all three.
    VstPluginHost host;
    const Result<FxHeaderStruct> described = PluginSource::usableLibrary(host, options.library);
    if (!described)
        return console.fail(described.message());
    RecipeBuilder builder(described.value(), options.library, host);
    const Result<Recipe> recipe = builder.build(options.recipe);
    if (!recipe)
        return console.fail(recipe.message());
    console.note(builder.learntNote());
    run.recipe = recipe.value();

    run.worker = WorkerExecutable::launch(options.library, options.render);
    // The render options as given go along with the worker that applies them.
    run.renderArguments = options.render.given;
    run.jobs = options.jobs;
    // An interrupted run stops between programs with whole files, so that the same command resumes it.
    Interruption::watch();
    // The last callback is how the run learns of a signal: it asks, and the handler side merely
    // records which signal came.
    const Status status = run.run(
        host, [&console](const QString& note) { console.note(note); },
        [] { return Interruption::caught() != 0; });
    // Tested before the run's own status, so an interruption is reported as one whatever the run
    // returned. The value of fail is left unused because the exit status must tell of the signal.
    // The index and the page are not written on this path.
    if (Interruption::caught() != 0) {
        console.fail(QStringLiteral("interrupted by %1: the programs finished are kept; the same command "
                                    "resumes the run")
                         .arg(Interruption::signalName()));
        return Interruption::exitStatus();
    }
    if (!status)
        return console.fail(status.message());
    // Reached only by a run that ended without failure or signal, so the index and the page
    // describe a finished folder.
    const Status indexed = AudioFolderIndex::write(options.dir, options.render.settings.note);
    if (!indexed)
        return console.fail(indexed.message());
    const Status page = FolderPage::write(options.dir);
    if (!page)
        return console.fail(page.message());
    console.say(QStringLiteral("wrote %1 to %2").arg(DatasetFolder::linesFile(), options.dir));
    return ExitStatus::kSuccess;
}
