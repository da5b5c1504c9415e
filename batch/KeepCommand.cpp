/*
 * Turns generate's arguments into a function that draws parameter values, and lets CuratedBank
 * fill a program or a bank from it through a worker process. generate() prepares that function
 * from a recipe or from a parameter table and hands it to run(), which other callers can also
 * enter with a draw of their own. Failures go through fail(), whose result is the exit status to
 * return at once.
 */
#include "batch/KeepCommand.h"

#include "batch/CommandReport.h"
#include "batch/WorkerCommand.h"
#include "curate/CuratedBank.h"
#include "generate/PluginDescription.h"
#include "generate/WholeFile.h"
#include "host/VstPluginHost.h"
#include "params/ParamManager.h"
#include "params/RandomGenerator.h"
#include "recipe/RecipeBuilder.h"
#include "recipe/RecipeSampler.h"
#include "texts/WindowTexts.h"

#include <QFileInfo>
#include <QTextStream>

#include <memory>

namespace {
constexpr int kFailure = 1;
constexpr int kSuccess = 0;
} // namespace

KeepCommand::KeepCommand(QTextStream& out, QTextStream& err, VstPluginHost& host)
    : out(out), err(err), host(host) {}

int KeepCommand::fail(const QString& text) {
    err << CommandReport::oneLine(text) << '\n';
    err.flush();
    return kFailure;
}

bool KeepCommand::canKeep(const BatchArguments& arguments) {
    if (!host.isLoaded()) {
        fail(QStringLiteral("%1: --keep renders through the plug-in: give its library.").arg(arguments.file));
        return false;
    }
    if (!arguments.audition.isEmpty()) {
        fail(QStringLiteral("--keep and --audition do not combine: render the bank written with render."));
        return false;
    }
    return true;
}

int KeepCommand::generate(const BatchArguments& arguments, const FxHeaderStruct& description) {
    if (!canKeep(arguments))
        return kFailure;
    const int seed = arguments.hasSeed ? arguments.seed : ParamManager::timeOfDaySeed();

    // The recipe road draws as generate --recipe does; otherwise the window's table as plain generate.
    CuratedBank::Draw draw;
    RandomGenerator generator(seed);
    Recipe recipe;
    // sampler and params are declared outside the branches because draw holds references to them,
    // and run() calls draw after the branch has ended.
    std::unique_ptr<RecipeSampler> sampler;
    ParamManager params(seed);
    if (arguments.recipe.any()) {
        RecipeBuilder builder(description, arguments.file, host);
        const Result<Recipe> built = builder.build(arguments.recipe);
        if (!built)
            return fail(built.message());
        CommandReport::note(err, builder.learntNote());
        recipe = built.value();
        sampler = std::make_unique<RecipeSampler>(recipe, generator);
        draw = [&sampler](QVector<float>* values) { sampler->draw(values); };
    } else {
        ParamSetting row = ParamManager::rebuildSetting(QString());
        params.resize(description.numParams);
        // The table counts parameters from 1, while the host and drawValue() count from 0: row 1
        // takes the name of host parameter 0.
        for (int i = 1; i <= description.numParams; ++i) {
            row.name = host.paramName(i - 1);
            params.setParam(i, row);
        }
        if (arguments.hasMethod)
            params.setRandomModeForAll(arguments.method);
        draw = [&params, &description](QVector<float>* values) {
            values->resize(description.numParams);
            for (int i = 0; i < description.numParams; ++i)
                (*values)[i] = params.drawValue(i);
        };
    }

    return run(arguments, description, seed, draw);
}

int KeepCommand::run(const BatchArguments& arguments, const FxHeaderStruct& description, int seed,
                     const CuratedBank::Draw& draw) {
    // Checked again because run() is an entry point of its own; a call from generate() has already
    // passed.
    if (!canKeep(arguments))
        return kFailure;
    CuratedBank bank;
    bank.description = description;
    bank.output = arguments.output;
    bank.bankPrograms = arguments.bankPrograms;
    bank.attempts = arguments.keep.attempts;
    bank.allowShort = arguments.keep.allowShort;
    bank.rules = arguments.keep.rules;
    bank.worker.program = WorkerCommand::executable();
    // The absolute path lets the worker find the library whatever its working directory is.
    bank.worker.arguments =
        workerArguments(QFileInfo(arguments.file).absoluteFilePath(), arguments.renderArguments);
    bank.worker.timeoutMs = arguments.keep.timeoutMs(arguments.render);
    QString error;
    // Refused before any draw is rendered, not after all of them.
    if (!canWriteWholeFile(arguments.output, &error))
        return fail(error);
    err << QStringLiteral("seed: ") << seed << '\n';
    err.flush();
    // Progress goes to err and is flushed line by line, so that it shows during a long run and out
    // holds only the closing sentence.
    const Status written = bank.run(host, draw, [this](const QString& line) {
        err << line << '\n';
        err.flush();
    });
    if (!written)
        return fail(written.message());
    out << CommandReport::oneLine(WindowTexts::presetCreatedText(arguments.output)) << '\n';
    out.flush();
    return kSuccess;
}
