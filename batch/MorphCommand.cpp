/*
 * Carries the morph command from its declared options to the presets written. read() checks the
 * command line; run() loads the plug-in, takes one program out of each preset and passes the
 * preset writer a callback that computes the step it asks for. The same host and plug-in
 * description serve the recipe, the reading of the presets and the writing, so both must live
 * until run() ends. An audition, when asked for, works from the written output and so comes last.
 */
#include "batch/MorphCommand.h"

#include "batch/CommandLine.h"
#include "batch/CommandReport.h"
#include "batch/CommandSpec.h"
#include "batch/Console.h"
#include "batch/ExitStatus.h"
#include "batch/FolderRender.h"
#include "batch/RecipeArguments.h"
#include "batch/TerminalProgress.h"
#include "generate/PluginSource.h"
#include "generate/PresetOutput.h"
#include "host/VstPluginHost.h"
#include "recipe/ProgramMorph.h"
#include "recipe/ProgramWriter.h"
#include "recipe/RecipeBuilder.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace {
const QString kProgramA = QStringLiteral("program-a");
const QString kProgramB = QStringLiteral("program-b");

// A program number (from 0) of an option's preset; false with the error.
bool readProgram(const CommandLine& line, const QString& option, int* program, QString* error) {
    // An option left out keeps the caller's value, which is 0 in Options.
    if (!line.isSet(option))
        return true;
    bool ok = false;
    *program = line.value(option).toInt(&ok);
    // Text that is no number clears ok, and -1 parses but is refused too; the upper bound has to
    // wait for programOf(), where the preset is read.
    if (!ok || *program < 0) {
        *error =
            QStringLiteral("--%1 %2: not a program number (counted from 0)").arg(option, line.value(option));
        return false;
    }
    return true;
}

// One program of a preset, by its number from 0; false with the error.
bool programOf(RecipeBuilder& builder, const QString& file, const QString& option, int program,
               QVector<float>* values, QString* error) {
    QVector<QVector<float>> programs;
    if (!builder.programsOf(file, &programs, error))
        return false;
    // readProgram() has ruled out negatives, so this one test keeps at() in range: number 3 of a
    // preset with three programs is refused as outside 0 to 2.
    if (program >= programs.size()) {
        *error = QStringLiteral("--%1 %2: %3 holds programs 0 to %4")
                     .arg(option)
                     .arg(program)
                     .arg(file)
                     .arg(programs.size() - 1);
        return false;
    }
    *values = programs.at(program);
    return true;
}
} // namespace

const CommandSpec& MorphCommand::spec() {
    // Built on the first call and kept, so the reference returned stays valid for later callers.
    static const CommandSpec spec = [] {
        CommandSpec made{
            QStringLiteral("morph"),
            QStringLiteral("Writes a bank of N steps on the straight line from a program of A to one of B."),
            QStringLiteral("LIBRARY A B -o OUT.fxb --bank N [options]")};
        PresetOptions::add(
            made, QStringLiteral("The bank to write (.fxb); DIR/ writes each step as DIR/000.fxp, ..."),
            QStringLiteral("The number of steps, 2 to 1000: the first is A, the last B."));
        made.add({kProgramA, QStringLiteral("The program of A, from 0 (default 0)."), QStringLiteral("K")});
        made.add({kProgramB, QStringLiteral("The program of B, from 0 (default 0)."), QStringLiteral("K")});
        addLockOption(made);
        AuditionOptions::add(made, false);
        made.addArgument(QStringLiteral("LIBRARY"), QStringLiteral("The plug-in library (.so, .dll)."));
        made.addArgument(QStringLiteral("A"),
                         QStringLiteral("The preset (.fxp, .fxb) the steps start from."));
        made.addArgument(QStringLiteral("B"), QStringLiteral("The preset (.fxp, .fxb) the steps end at."));
        return made;
    }();
    return spec;
}

bool MorphCommand::Options::read(const CommandLine& line, Options* options, QString* error) {
    // Filled apart and copied out at the end, so a refused command line leaves *options as it was.
    Options read;
    const QStringList positional = line.positionalArguments();
    if (positional.size() != 3) {
        *error = QStringLiteral(
            "Expected a library and two presets: oxlumen-batch morph LIBRARY A B -o OUT.fxb --bank N.");
        return false;
    }
    read.library = positional.at(0);
    read.a = positional.at(1);
    read.b = positional.at(2);
    // The chain stops at the first refusal, so the error is that reader's message. Passing true
    // marks morph as writing banks alone, which makes --bank 1 fail here.
    if (!PresetOptions::read(line, true, &read.output, error) ||
        !readRecipeOptions(line, &read.recipe, error) ||
        !readProgram(line, kProgramA, &read.programA, error) ||
        !readProgram(line, kProgramB, &read.programB, error))
        return false;
    AuditionOptions::read(line, &read.audition);
    if (!RenderOptions::read(line, &read.render, error))
        return false;
    *options = read;
    return true;
}

int MorphCommand::run(const Options& options, Console& console) {
    QString error;
    VstPluginHost host;
    const Result<FxHeaderStruct> described = PluginSource::usableAny(host, options.library, QString());
    if (!described)
        return console.fail(described.message());
    const FxHeaderStruct& description = described.value();
    RecipeBuilder builder(description, options.library, host);
    const Result<Recipe> recipe = builder.build(options.recipe);
    if (!recipe)
        return console.fail(recipe.message());
    QVector<float> a;
    QVector<float> b;
    if (!programOf(builder, options.a, kProgramA, options.programA, &a, &error) ||
        !programOf(builder, options.b, kProgramB, options.programB, &b, &error))
        return console.fail(error);
    const QString& output = options.output.output;
    // A chunk bank holds at most the plug-in's programs: the last one written is B. A folder holds them all.
    const int steps = PresetOutput::isFolder(output)
                          ? options.output.bankPrograms
                          : ProgramWriter(description, host).bankCount(options.output.bankPrograms);
    // The line is divided by the number of steps that fit: if 100 are asked for and the bank holds
    // 16, step 15 is B, where a division by 100 would stop far short of it. Two is the least, one
    // for each end.
    auto morph = std::make_shared<ProgramMorph>(recipe.value(), a, b, std::max(steps, 2));

    const bool audition = !options.audition.dir.isEmpty();
    if (audition) {
        // Asked before writing, so a request that cannot be auditioned ends with no preset
        // written.
        const Status renderable = FolderRender::canAudition(host, options.library, options.audition, output);
        if (!renderable)
            return console.fail(renderable.message());
    }
    TerminalProgress bar(console.err());
    const Result<QStringList> written = PresetOutput::write(
        description, host, output, options.output.bankPrograms,
        [morph](int k, QVector<float>* program) { morph->values(k, program); },
        bar.follower(console.showsProgress()));
    // Reached whether or not the write succeeded, and before the outcome is reported.
    bar.finish();
    const int status = CommandReport::presetsWritten(console, written, output, std::nullopt);
    // A failed write returns its status here, so an output that is missing or incomplete is not
    // auditioned.
    if (status != ExitStatus::kSuccess || !audition)
        return status;
    return FolderRender(console).audition(host, options.library, options.audition, output, options.render);
}
