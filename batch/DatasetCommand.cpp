#include "batch/DatasetCommand.h"

#include "batch/CommandLine.h"
#include "batch/CommandReport.h"
#include "batch/CommandSpec.h"
#include "batch/Interruption.h"
#include "batch/KeepOptions.h"
#include "batch/RecipeArguments.h"
#include "batch/RenderOptions.h"
#include "batch/SeedOption.h"
#include "batch/WorkerCommand.h"
#include "dataset/DatasetFolder.h"
#include "dataset/DatasetRun.h"
#include "dataset/ShardMerge.h"
#include "generate/PluginDescription.h"
#include "host/VstPluginHost.h"
#include "params/ParamManager.h"
#include "preset/FxHeader.h"
#include "recipe/RecipeBuilder.h"
#include "render/RenderSettings.h"
#include "render/RunFolder.h"
#include "texts/WindowTexts.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextStream>

namespace {
constexpr int kFailure = 1;
constexpr int kSuccess = 0;
// The load code whose window text says the file is no usable plug-in.
constexpr int kNotAPluginCode = 4;
// Program numbers have six digits.
constexpr int kMaxCount = 1000000;
const QString kOutputLetter = QStringLiteral("o");
const QString kOutput = QStringLiteral("output");
const QString kCount = QStringLiteral("count");
const QString kSeed = QStringLiteral("seed");
const QString kShard = QStringLiteral("shard");
const QString kMerge = QStringLiteral("merge");
const QString kOverwrite = QStringLiteral("overwrite");
constexpr int kDefaultAttempts = 10;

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
} // namespace

DatasetCommand::DatasetCommand(QTextStream& out, QTextStream& err, VstPluginHost& host)
    : out(out), err(err), host(host) {}

int DatasetCommand::fail(const QString& text) {
    QString line = text;
    err << line.replace(QLatin1Char('\n'), QLatin1Char(' ')) << '\n';
    err.flush();
    return kFailure;
}

const CommandSpec& DatasetCommand::spec() {
    static const CommandSpec spec = [] {
        CommandSpec made{QStringLiteral("dataset"),
                         QStringLiteral("Writes a dataset of rendered programs that pass the keep tests, or "
                                        "joins the shards of one (--merge)."),
                         QStringLiteral("LIBRARY -o DIR --count C [options] | --merge -o DIR SHARD...")};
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
        addKeepOptions(made, QStringLiteral("At most M draws per program (default 10)."));
        addTimeoutOption(made);
        addRecipeOptions(made, RecipeOptionSet::Drawing);
        addRenderOptions(made);
        made.addArgument(QStringLiteral("LIBRARY"), QStringLiteral("The plug-in library (.so, .dll)."));
        made.addArgument(QStringLiteral("SHARD"), QStringLiteral("With --merge: the shard folders to join."));
        return made;
    }();
    return spec;
}

int DatasetCommand::run(const CommandLine& line) {
    const QString dir = line.value(kOutput);
    if (dir.isEmpty())
        return fail(QStringLiteral("dataset needs an output directory: -o DIR."));
    const QStringList positional = line.positionalArguments();
    QString error;
    if (!RunFolder::checkWritable(dir, &error))
        return fail(error);

    if (line.isSet(kMerge)) {
        // Merging only joins what the shards hold: any other option would go unused.
        for (const QString& given : line.givenOptions()) {
            if (given != kOutputLetter && given != kOutput && given != kMerge)
                return fail(
                    QStringLiteral("dataset --merge takes -o DIR and the shard folders alone, not %1.")
                        .arg(CommandSpec::typed(given)));
        }
        if (!ShardMerge::merge(positional, dir, &error))
            return fail(error);
        out << QStringLiteral("merged %1 shards into %2").arg(positional.size()).arg(dir) << '\n';
        out.flush();
        return kSuccess;
    }
    if (positional.size() != 1)
        return fail(
            QStringLiteral("Expected one plug-in library: oxlumen-batch dataset LIBRARY -o DIR --count C."));

    DatasetRun run;
    run.dir = dir;
    run.overwrite = line.isSet(kOverwrite);
    bool ok = false;
    run.count = line.value(kCount).toInt(&ok);
    if (!ok || run.count < 1 || run.count > kMaxCount)
        return fail(QStringLiteral("--count takes a number of programs from 1 to %1, not '%2'.")
                        .arg(kMaxCount)
                        .arg(line.value(kCount)));
    if (line.isSet(kShard) && !readShard(line.value(kShard), &run.shardIndex, &run.shardCount, &error))
        return fail(error);
    KeepOptions keep;
    RecipeOptions recipeOptions;
    RenderSettings settings;
    if (!readKeepOptions(line, &keep, &error) || !readRecipeOptions(line, &recipeOptions, &error) ||
        !readRenderOptions(line, &settings, &error))
        return fail(error);
    bool seeded = false;
    if (!readSeed(line, &seeded, &run.seed, &error))
        return fail(error);
    if (!seeded) {
        // Started again without a seed, a run resumes with the seed it began with.
        QJsonObject manifest;
        QString ignored;
        run.seed = DatasetFolder::readManifest(dir, &manifest, &ignored) ? manifest.value(kSeed).toInt()
                                                                         : ParamManager::timeOfDaySeed();
    }
    run.attempts = keep.attempts > 0 ? keep.attempts : kDefaultAttempts;
    run.allowShort = keep.allowShort;
    run.rules = keep.rules;

    const QString library = positional.first();
    if (!PluginDescription::isLibraryName(library))
        return fail(
            QStringLiteral("%1: dataset renders through the plug-in: give its library.").arg(library));
    const int code = host.load(library);
    if (code != 0)
        return fail(WindowTexts::loadErrorText(code, library));
    const FxHeaderStruct description = PluginDescription::fromLoadedPlugin(host, library);
    if (!FxHeader::isValid(description))
        return fail(WindowTexts::loadErrorText(kNotAPluginCode, library));
    RecipeBuilder builder(description, library, host);
    const Result<Recipe> built = builder.build(recipeOptions);
    if (!built)
        return fail(built.message());
    CommandReport::note(err, builder.learntNote());
    run.recipe = built.value();

    run.renderArguments = givenRenderArguments(line);
    run.worker.program = WorkerCommand::executable();
    run.worker.arguments = workerArguments(QFileInfo(library).absoluteFilePath(), run.renderArguments);
    run.worker.timeoutMs = keep.timeoutMs(settings);
    // An interrupted run stops between programs with whole files, so that the same command resumes it.
    Interruption::watch();
    const Status status = run.run(
        host,
        [this](const QString& note) {
            err << note << '\n';
            err.flush();
        },
        [] { return Interruption::caught() != 0; });
    if (Interruption::caught() != 0) {
        fail(QStringLiteral("interrupted by %1: the programs finished are kept; the same command resumes "
                            "the run")
                 .arg(Interruption::signalName()));
        return Interruption::exitStatus();
    }
    if (!status)
        return fail(status.message());
    out << QStringLiteral("wrote %1 to %2").arg(DatasetFolder::linesFile(), dir) << '\n';
    out.flush();
    return kSuccess;
}
