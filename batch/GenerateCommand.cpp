/*
 * Draws random parameter values for one plug-in and writes them as a program, a bank or a folder
 * of programs. Options::read checks the command line; run then gets the plug-in's description and
 * takes one of three roads: keep when keep rules are given, writeFromRecipe when recipe options
 * are, else writeFromTable. Each road seeds its generators from options.seed and keeps them as
 * locals, which the draw callbacks refer to. An audition is checked before the preset is written
 * and rendered only after the writing road has returned success.
 */
#include "batch/GenerateCommand.h"

#include "batch/CommandLine.h"
#include "batch/CommandReport.h"
#include "batch/CommandSpec.h"
#include "batch/Console.h"
#include "batch/ExitStatus.h"
#include "batch/FileArguments.h"
#include "batch/FolderRender.h"
#include "batch/KeepRoad.h"
#include "batch/ProgressDevice.h"
#include "batch/RecipeArguments.h"
#include "batch/TerminalProgress.h"
#include "generate/ChunkReadBack.h"
#include "generate/PluginSource.h"
#include "generate/PresetGenerator.h"
#include "generate/PresetOutput.h"
#include "host/VstPluginHost.h"
#include "params/ParamManager.h"
#include "params/RandomGenerator.h"
#include "preset/PresetFormat.h"
#include "preset/PresetWriter.h"
#include "recipe/RecipeBuilder.h"
#include "recipe/RecipeSampler.h"
#include "texts/WindowTexts.h"

#include <QSaveFile>

#include <memory>

namespace {
const QString kMethod = QStringLiteral("method");

struct MethodName {
    const char* name;
    eRandomMode mode;
};
// The four global random-method commands of the window, by the word a user types.
constexpr MethodName kMethods[] = {
    {"uniform", Uniform}, {"normal", Normal}, {"constant", Constant}, {"total", Total}};

// The comparison is exact, so "Uniform" is not found. On false, mode keeps its old value.
bool methodByName(const QString& name, eRandomMode* mode) {
    for (const MethodName& m : kMethods) {
        if (name == QLatin1String(m.name)) {
            *mode = m.mode;
            return true;
        }
    }
    return false;
}

// The window's parameter table for the plug-in, every row uniform from 0 to 1 (or all of one method).
void fillTable(ParamManager& params, const FxHeaderStruct& description, VstPluginHost& host,
               const GenerateCommand::Options& options) {
    // One row serves for all parameters; only its name changes from one to the next.
    ParamSetting row = ParamManager::rebuildSetting(QString());
    // Names are asked of the plug-in only for a chunk plug-in with its library loaded. All other
    // tables carry the placeholder name, which is why run can unload the library of a plug-in
    // without chunks.
    const bool namesFromPlugin = description.isChunk && host.isLoaded();
    const QString unknown = WindowTexts::unknownParameterName();
    params.resize(description.numParams);
    // setParam counts rows from 1 and the plug-in counts from 0: with three parameters, rows 1 to
    // 3 take names 0 to 2.
    for (int i = 1; i <= description.numParams; ++i) {
        row.name = namesFromPlugin ? host.paramName(i - 1) : unknown;
        params.setParam(i, row);
    }
    // Comes after the loop, because each setParam above puts in a whole row with a method of its
    // own.
    if (options.hasMethod)
        params.setRandomModeForAll(options.method);
}

// The returned function refers to params, which must outlive it. It ignores the program number and
// draws a value for each parameter in turn, so the order of the calls decides which program gets
// which values.
ProgramWriter::Values tableDraws(ParamManager& params, int count) {
    return [&params, count](int, QVector<float>* values) {
        values->resize(count);
        for (int i = 0; i < count; ++i)
            (*values)[i] = params.drawValue(i);
    };
}

// The window's parameter table and preset generator, as the window writes; a folder of programs takes
// the same draws, program after program.
int writeFromTable(Console& console, VstPluginHost& host, const FxHeaderStruct& description,
                   const GenerateCommand::Options& options) {
    const int seed = options.seed.value;
    ParamManager params(seed);
    fillTable(params, description, host, options);
    const QString& output = options.output.output;
    const int bankPrograms = options.output.bankPrograms;
    TerminalProgress bar(console.err());
    // A folder takes one file per program through PresetOutput, so it returns before the single
    // output file below is opened.
    if (PresetOutput::isFolder(output)) {
        const Result<QStringList> written = PresetOutput::write(description, host, output, bankPrograms,
                                                                tableDraws(params, description.numParams),
                                                                bar.follower(console.showsProgress()));
        bar.finish();
        return CommandReport::presetsWritten(console, written, output, seed);
    }

    // The output is replaced only by a complete preset; every failure leaves it as it was.
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly))
        return console.fail(WindowTexts::aboutFile(WindowTexts::presetCreateFailure().text, output));
    PresetGenerator generator(description, params, host);
    const bool bank = bankPrograms > 0;
    bool written = false;
    // Four ways to write, by chunk or plain values and by bank or single program. Each leaves its
    // outcome in written, except for the two chunk bank refusals, which return with their own
    // message.
    if (!description.isChunk && bank) {
        ProgressDevice device(&file);
        const qint64 programSize = PresetWriter::programSize(description.numParams);
        if (console.showsProgress()) {
            device.setReport([&bar, programSize, bankPrograms](qint64 bytes) {
                // Turns bytes written into whole programs: if a program took 100 bytes, 250 bytes
                // past the bank's header would show 2. While the header itself is being written
                // the difference is negative, and the bar shows 0.
                const qint64 programs = (bytes - PresetFormat::kBankProgramsOffset) / programSize;
                bar.show(int(programs < 0 ? 0 : programs), bankPrograms);
            });
        }
        // The bank goes through device, which has to be open before the generator writes to it; a
        // failed open skips the writing and counts as a failed write.
        written = device.open(QIODevice::WriteOnly) && generator.writeBank(&device, bankPrograms);
    } else if (!description.isChunk) {
        written = generator.writeProgram(&file, PresetFormat::kProgramFileNumber);
    } else if (bank) {
        int held = 0;
        const PresetGenerator::Result result =
            generator.writeBankChunk(&file, bankPrograms, bar.follower(console.showsProgress()), &held);
        if (result == PresetGenerator::Result::NoPrograms) {
            file.cancelWriting();
            return console.fail(WindowTexts::bankRefused().text);
        }
        // held is compared only after a complete write. If 64 programs were to be filled and held
        // is 60, the file is dropped and the message gives both counts; 64 of 64 goes on to the
        // commit.
        const int filled = generator.bankChunkCount(bankPrograms);
        if (result == PresetGenerator::Result::Written && held < filled) {
            bar.finish();
            file.cancelWriting();
            return console.fail(ChunkReadBack::refusal(held, filled));
        }
        written = result == PresetGenerator::Result::Written;
    } else {
        written = generator.writeProgramChunk(&file, PresetFormat::kProgramFileNumber);
    }
    // Ends the bar before the failure or the report is printed, whichever way was taken above.
    bar.finish();
    if (!written)
        file.cancelWriting();
    // commit() is what puts the new file in place of an old one. It is not reached after a failed
    // write, and its own failure is reported in the same words.
    if (!written || !file.commit())
        return console.fail(WindowTexts::aboutFile(WindowTexts::presetCreateFailure().text, output));
    return CommandReport::presetsWritten(console, QStringList{output}, output, seed);
}

// By the recipe the options give.
int writeFromRecipe(Console& console, VstPluginHost& host, const FxHeaderStruct& description,
                    const GenerateCommand::Options& options) {
    RecipeBuilder builder(description, options.file, host);
    // The recipe is built before an output is touched, so options that give no recipe leave an
    // existing preset as it was.
    const Result<Recipe> recipe = builder.build(options.recipe);
    if (!recipe)
        return console.fail(recipe.message());
    console.note(builder.learntNote());
    RandomGenerator generator(options.seed.value);
    RecipeSampler sampler(recipe.value(), generator);
    TerminalProgress bar(console.err());
    // PresetOutput::write takes a single file as well as a folder here, so this road needs no
    // branch of its own. The sampler ignores the program number and is called once for each set of
    // values.
    const Result<QStringList> written = PresetOutput::write(
        description, host, options.output.output, options.output.bankPrograms,
        [&sampler](int, QVector<float>* values) { sampler.draw(values); },
        bar.follower(console.showsProgress()));
    bar.finish();
    return CommandReport::presetsWritten(console, written, options.output.output, options.seed.value);
}

// --keep: the same draws, each rendered and judged before it is kept.
int keep(Console& console, VstPluginHost& host, const FxHeaderStruct& description,
         const GenerateCommand::Options& options) {
    // Asked first, before a recipe is learnt or a value is drawn; the third argument tells whether
    // an audition was asked for too.
    const Status keepable =
        KeepRoad::canKeep(host, options.file, !options.audition.dir.isEmpty(), options.output);
    if (!keepable)
        return console.fail(keepable.message());
    const int seed = options.seed.value;
    RandomGenerator generator(seed);
    // The sampler needs a finished recipe, so it starts empty and is made only on the recipe road.
    // It stands outside the branch because draw uses it later, in KeepRoad::run.
    std::unique_ptr<RecipeSampler> sampler;
    Recipe recipe;
    ParamManager params(seed);
    CuratedBank::Draw draw;
    if (options.recipe.any()) {
        RecipeBuilder builder(description, options.file, host);
        const Result<Recipe> built = builder.build(options.recipe);
        if (!built)
            return console.fail(built.message());
        console.note(builder.learntNote());
        // Copied out of built, which ends with this block while the sampler goes on being used.
        recipe = built.value();
        sampler = std::make_unique<RecipeSampler>(recipe, generator);
        draw = [&sampler](QVector<float>* values) { sampler->draw(values); };
    } else {
        fillTable(params, description, host, options);
        const ProgramWriter::Values values = tableDraws(params, description.numParams);
        // Fits the table's function to a draw without a program number; the 0 is a filler that
        // tableDraws ignores. values is captured by copy because it ends with this block, while
        // params, which it refers to, lives until keep returns.
        draw = [values](QVector<float>* program) { values(0, program); };
    }
    return KeepRoad::run(console, host, description, options.file, options.output, options.keep,
                         options.render, seed, draw);
}
} // namespace

const CommandSpec& GenerateCommand::spec() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const CommandSpec spec = [] {
        CommandSpec made{QStringLiteral("generate"),
                         QStringLiteral("Writes a program (.fxp) or a bank (.fxb) of random values for the "
                                        "plug-in FILE, as the window does."),
                         QStringLiteral("FILE [PATH...] -o OUT [options]")};
        PresetOptions::add(made,
                           QStringLiteral("The preset file to write: a program (.fxp), or with --bank a bank "
                                          "(.fxb); DIR/ writes each program as DIR/000.fxp, ..."),
                           QStringLiteral("Write a bank of N programs, 1 to 1000, instead of a program."));
        made.add(
            {kMethod,
             QStringLiteral("Give all parameters one random method: uniform, normal, constant or total."),
             QStringLiteral("METHOD")});
        addSeedOption(made, QStringLiteral("Seed of the random generator, %1; without it, the seconds since "
                                           "midnight.")
                                .arg(seedRange()));
        FileArguments::addName(made);
        addRecipeOptions(made, RecipeOptionSet::Drawing);
        AuditionOptions::add(made, true);
        FileArguments::addFile(made, true);
        return made;
    }();
    return spec;
}

bool GenerateCommand::Options::read(const CommandLine& line, Options* options, QString* error) {
    // Everything is read into a local and copied out at the end, so a refused command line leaves
    // the caller's options unchanged.
    Options read;
    QStringList learnPaths;
    if (!FileArguments::readFile(line, &read.file, &learnPaths, error) ||
        !PresetOptions::read(line, false, &read.output, error))
        return false;
    if (line.isSet(kMethod)) {
        read.hasMethod = true;
        if (!methodByName(line.value(kMethod), &read.method)) {
            *error = QStringLiteral("Unknown method '%1': use uniform, normal, constant or total.")
                         .arg(line.value(kMethod));
            return false;
        }
    }
    // readName needs read.file, which readFile has set above. The chain stops at the first
    // failure, so error holds the message of that one.
    if (!readSeed(line, &read.seed, error) || !FileArguments::readName(line, read.file, &read.name, error) ||
        !readRecipeOptions(line, &read.recipe, error))
        return false;
    // Must follow readRecipeOptions, which fills read.recipe: the paths after FILE join those
    // already in the list.
    read.recipe.learnPaths.append(learnPaths);
    if (read.hasMethod && read.recipe.any()) {
        *error = QStringLiteral("--method %1: cannot be combined with recipe options; a recipe gives each "
                                "parameter its method")
                     .arg(line.value(kMethod));
        return false;
    }
    AuditionOptions::read(line, &read.audition);
    if (!RenderOptions::read(line, &read.render, error) || !KeepOptions::read(line, &read.keep, error))
        return false;
    *options = read;
    return true;
}

int GenerateCommand::run(const Options& options, Console& console) {
    VstPluginHost host;
    const Result<FxHeaderStruct> described = PluginSource::usableAny(host, options.file, options.name);
    if (!described)
        return console.fail(described.message());
    // Refers into described, which therefore has to stay in scope until the command ends.
    const FxHeaderStruct& description = described.value();
    // With keep rules this road does all the work and returns, so the audition code below is not
    // run.
    if (options.keep.rules.any())
        return keep(console, host, description, options);
    const AuditionOptions& audition = options.audition;
    if (!audition.dir.isEmpty()) {
        // Asked while nothing is written yet, so a refused audition leaves no new preset behind.
        // The library stays loaded on this path, as the render at the end uses the same host.
        const Status renderable =
            FolderRender::canAudition(host, options.file, audition, options.output.output);
        if (!renderable)
            return console.fail(renderable.message());
    } else if (!description.isChunk && !options.recipe.any()) {
        // Only chunk plug-ins need their library to produce presets, and rendering needs it.
        host.unload();
    }
    const int status = options.recipe.any() ? writeFromRecipe(console, host, description, options)
                                            : writeFromTable(console, host, description, options);
    // A failed write is not rendered. If the audition itself fails, its status becomes the
    // command's, but the preset already written stays.
    if (status != ExitStatus::kSuccess || audition.dir.isEmpty())
        return status;
    return FolderRender(console).audition(host, options.file, audition, options.output.output,
                                          options.render);
}
