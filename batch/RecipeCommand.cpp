/*
 * Builds a recipe from the plug-in and the command's options and writes it as JSON. The spec
 * declares the options, Options::read turns a parsed line into plain values, and run takes only
 * those values, so it needs no command line. In run the plug-in is described first, because the
 * builder works from that description and the same host.
 */
#include "batch/RecipeCommand.h"

#include "batch/CommandLine.h"
#include "batch/CommandSpec.h"
#include "batch/Console.h"
#include "batch/ExitStatus.h"
#include "batch/FileArguments.h"
#include "batch/RecipeArguments.h"
#include "generate/PluginSource.h"
#include "host/VstPluginHost.h"
#include "recipe/RecipeBuilder.h"

#include <QSaveFile>
#include <QTextStream>

namespace {
const QString kOutput = QStringLiteral("output");
} // namespace

const CommandSpec& RecipeCommand::spec() {
    // Built on the first call and kept for the process, so the returned reference stays valid.
    static const CommandSpec spec = [] {
        CommandSpec made{
            QStringLiteral("recipe"),
            QStringLiteral("Writes the recipe its options describe: how each parameter of the plug-in "
                           "FILE is drawn."),
            QStringLiteral("FILE [PATH...] [-o RECIPE] [options]")};
        made.add({{QStringLiteral("o"), kOutput},
                  QStringLiteral("The recipe to write (default: standard output)."),
                  QStringLiteral("RECIPE")});
        FileArguments::addName(made);
        addRecipeOptions(made, RecipeOptionSet::Writing);
        FileArguments::addFile(made, true);
        return made;
    }();
    return spec;
}

bool RecipeCommand::Options::read(const CommandLine& line, Options* options, QString* error) {
    Options read;
    QStringList learnPaths;
    if (!FileArguments::readFile(line, &read.file, &learnPaths, error))
        return false;
    read.output = line.value(kOutput);
    // The file has to be read before this, since readName is given it. Any failure returns before
    // *options is assigned.
    if (!FileArguments::readName(line, read.file, &read.name, error) ||
        !readRecipeOptions(line, &read.recipe, error))
        return false;
    read.recipe.learnPaths.append(learnPaths);
    *options = read;
    return true;
}

int RecipeCommand::run(const Options& options, Console& console) {
    VstPluginHost host;
    const Result<FxHeaderStruct> described = PluginSource::usableAny(host, options.file, options.name);
    if (!described)
        return console.fail(described.message());
    // The builder is handed the host, which is declared first and so is destroyed after it.
    RecipeBuilder builder(described.value(), options.file, host);
    const Result<Recipe> recipe = builder.build(options.recipe);
    if (!recipe)
        return console.fail(recipe.message());
    console.note(builder.learntNote());
    const QByteArray json = recipe.value().toJson();
    if (options.output.isEmpty()) {
        console.out() << QString::fromUtf8(json);
        console.out().flush();
        return ExitStatus::kSuccess;
    }
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed or short
    // write leaves an existing recipe untouched.
    QSaveFile file(options.output);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
        return console.fail(
            QStringLiteral("%1: could not be written (%2)").arg(options.output, file.errorString()));
    return ExitStatus::kSuccess;
}
