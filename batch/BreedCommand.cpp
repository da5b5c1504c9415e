/*
 * Breeds new presets from the programs of existing ones. The declared options are read into a
 * plain options struct, and the run then builds a recipe from the library, gathers the parents'
 * programs and hands both to one breeder that fills a program per call. Two roads lead on from
 * there: with keep rules the breeder feeds the keep loop, otherwise it feeds the preset writer,
 * whose files may then be rendered for audition. One plug-in host serves every step, so the order
 * in which the steps use it matters.
 */
#include "batch/BreedCommand.h"

#include "batch/CommandLine.h"
#include "batch/CommandReport.h"
#include "batch/CommandSpec.h"
#include "batch/Console.h"
#include "batch/ExitStatus.h"
#include "batch/FolderRender.h"
#include "batch/KeepRoad.h"
#include "batch/RecipeArguments.h"
#include "batch/TerminalProgress.h"
#include "generate/PluginSource.h"
#include "generate/PresetOutput.h"
#include "host/VstPluginHost.h"
#include "recipe/ProgramBreeder.h"
#include "recipe/RecipeBuilder.h"

#include <memory>

namespace {
const QString kMutation = QStringLiteral("mutation");
} // namespace

// Built once, on the first call, and kept for the life of the process: CommandLine stores a
// reference to the spec it is given, so a temporary would not do.
const CommandSpec& BreedCommand::spec() {
    static const CommandSpec spec = [] {
        CommandSpec made{
            QStringLiteral("breed"),
            QStringLiteral("Writes children of every program of the PARENT presets: each parameter from a "
                           "parent drawn at random, then a normal step."),
            QStringLiteral("LIBRARY PARENT... -o OUT [options]")};
        PresetOptions::add(made,
                           QStringLiteral("The preset file to write: a program (.fxp), or with --bank a bank "
                                          "(.fxb); DIR/ writes each program as DIR/000.fxp, ..."),
                           QStringLiteral("Write a bank of N children, 1 to 1000, instead of one."));
        made.add({kMutation,
                  QStringLiteral("The deviation of the normal step added to each child's values (default "
                                 "0.05; 0: crossover alone)."),
                  QStringLiteral("A")});
        addSeedOption(made, QStringLiteral("Seed of the random generator, %1; without it, the seconds since "
                                           "midnight.")
                                .arg(seedRange()));
        addRecipeOptions(made, RecipeOptionSet::Breeding);
        AuditionOptions::add(made, true);
        made.addArgument(QStringLiteral("LIBRARY"), QStringLiteral("The plug-in library (.so, .dll)."));
        made.addArgument(
            QStringLiteral("PARENT"),
            QStringLiteral("Presets of the plug-in (.fxp, .fxb) whose every program is a parent."));
        return made;
    }();
    return spec;
}

// Fills a local copy and assigns it at the very end, so *options stays untouched when false is
// returned. The readers are chained with ||, which stops at the first failure and leaves that
// reader's message in *error.
bool BreedCommand::Options::read(const CommandLine& line, Options* options, QString* error) {
    Options read;
    const QStringList positional = line.positionalArguments();
    if (positional.size() < 2) {
        *error = QStringLiteral(
            "Expected a library and parent presets: oxlumen-batch breed LIBRARY PARENT... -o OUT.");
        return false;
    }
    // Order decides the roles: for "synth.so a.fxp b.fxb" the library is synth.so and the parents
    // are a.fxp and b.fxb.
    read.library = positional.first();
    read.parents = positional.mid(1);
    if (!PresetOptions::read(line, false, &read.output, error) || !readSeed(line, &read.seed, error) ||
        !readRecipeOptions(line, &read.recipe, error))
        return false;
    // Without the option the struct's 0.05 stands.
    if (line.isSet(kMutation)) {
        bool ok = false;
        read.mutation = line.value(kMutation).toDouble(&ok);
        // Written so that NaN fails too.
        if (!ok || !(read.mutation >= 0.0 && read.mutation <= 1.0)) {
            *error = QStringLiteral("--mutation %1: must be from 0 to 1").arg(line.value(kMutation));
            return false;
        }
    }
    AuditionOptions::read(line, &read.audition);
    if (!RenderOptions::read(line, &read.render, error) || !KeepOptions::read(line, &read.keep, error))
        return false;
    *options = read;
    return true;
}

int BreedCommand::run(const Options& options, Console& console) {
    QString error;
    VstPluginHost host;
    const Result<FxHeaderStruct> described = PluginSource::usableAny(host, options.library, QString());
    if (!described)
        return console.fail(described.message());
    const FxHeaderStruct& description = described.value();
    const int seed = options.seed.value;

    // The recipe first: its base values are the plug-in's own, before a parent's chunk replaces them.
    RecipeBuilder builder(description, options.library, host);
    const Result<Recipe> recipe = builder.build(options.recipe);
    if (!recipe)
        return console.fail(recipe.message());
    console.note(builder.learntNote());
    QVector<QVector<float>> parents;
    // The programs of all files end up in one flat list, so the breeder sees no file boundaries. A
    // file that fails ends the command here, before any output is written.
    for (const QString& file : options.parents) {
        QVector<QVector<float>> programs;
        if (!builder.programsOf(file, &programs, &error))
            return console.fail(error);
        parents.append(programs);
    }
    // Shared because the lambdas below hold the breeder by value: a copied lambda copies the
    // pointer alone, so its draws carry on from the same breeder state and do not start over from
    // the seed.
    auto breeder = std::make_shared<ProgramBreeder>(recipe.value(), parents, options.mutation, seed);

    // With keep rules the whole job passes to KeepRoad, audition folder included, and nothing
    // below this block runs.
    if (options.keep.rules.any()) {
        const Status keepable =
            KeepRoad::canKeep(host, options.library, !options.audition.dir.isEmpty(), options.output);
        if (!keepable)
            return console.fail(keepable.message());
        return KeepRoad::run(console, host, description, options.library, options.output, options.keep,
                             options.render, seed,
                             [breeder](QVector<float>* program) { breeder->draw(program); });
    }
    // Checked ahead of the writing, so that a refused audition leaves no presets behind.
    const bool audition = !options.audition.dir.isEmpty();
    if (audition) {
        const Status renderable =
            FolderRender::canAudition(host, options.library, options.audition, options.output.output);
        if (!renderable)
            return console.fail(renderable.message());
    }
    TerminalProgress bar(console.err());
    // The program's index is ignored: a child depends on the seed and on how many draws came
    // before it, not on its number.
    const Result<QStringList> written = PresetOutput::write(
        description, host, options.output.output, options.output.bankPrograms,
        [breeder](int, QVector<float>* program) { breeder->draw(program); },
        bar.follower(console.showsProgress()));
    // Ended before the report, which writes the seed to the same error stream as the bar.
    bar.finish();
    // Rendering follows only a successful write, and its own status then becomes the command's.
    const int status = CommandReport::presetsWritten(console, written, options.output.output, seed);
    if (status != ExitStatus::kSuccess || !audition)
        return status;
    return FolderRender(console).audition(host, options.library, options.audition, options.output.output,
                                          options.render);
}
