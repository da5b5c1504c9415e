/*
 * Declares the options and positional arguments of six batch commands, and turns a parsed command
 * line into one checked BatchArguments. The spec builders share small helpers, so the output, seed
 * and audition options are worded alike across commands. spec() builds the specs once and hands
 * out references, and commandOf() later recognises a command by the address of that object. read()
 * works through the line in a fixed order, from the positional arguments to the render and keep
 * options, because later checks need earlier values. It stops at the first error and fills the
 * caller's result only when everything has passed.
 */
#include "batch/BatchArguments.h"

#include "batch/CommandLine.h"
#include "batch/CommandSpec.h"
#include "batch/RecipeArguments.h"
#include "batch/RenderOptions.h"
#include "batch/SeedOption.h"
#include "generate/PluginDescription.h"

#include <QFileInfo>

namespace {
// Long option names, shared by the spec builders and read() so that an option's declaration and
// its lookup cannot drift apart.
const QString kOutput = QStringLiteral("output");
const QString kBank = QStringLiteral("bank");
const QString kMethod = QStringLiteral("method");
const QString kName = QStringLiteral("name");
const QString kJson = QStringLiteral("json");
const QString kAudition = QStringLiteral("audition");
const QString kOverwrite = QStringLiteral("overwrite");
const QString kKeep = QStringLiteral("keep");
const QString kLearn = QStringLiteral("learn");
const QString kMutation = QStringLiteral("mutation");
const QString kProgramA = QStringLiteral("program-a");
const QString kProgramB = QStringLiteral("program-b");
// Without the dot, as QFileInfo::suffix() returns an extension.
const QString kProgramSuffix = QStringLiteral("fxp");
const QString kBankSuffix = QStringLiteral("fxb");

// The name is a plain char pointer so that the table below can be constexpr, which a QString
// member would prevent.
struct MethodName {
    const char* name;
    eRandomMode mode;
};
// The four global random-method commands of the window, by the word a user types.
constexpr MethodName kMethods[] = {
    {"uniform", Uniform}, {"normal", Normal}, {"constant", Constant}, {"total", Total}};

// The comparison is exact and minds case, so "Normal" is not found. *mode is left alone when
// nothing matches.
bool methodByName(const QString& name, eRandomMode* mode) {
    for (const MethodName& m : kMethods) {
        if (name == QLatin1String(m.name)) {
            *mode = m.mode;
            return true;
        }
    }
    return false;
}

// A program number (from 0) of an option's preset; false with the error.
bool readProgram(const CommandLine& line, const QString& option, int* program, QString* error) {
    // Leaving the option out is no error: *program keeps the value the caller gave it, which is 0
    // for both programs of a morph.
    if (!line.isSet(option))
        return true;
    bool ok = false;
    *program = line.value(option).toInt(&ok);
    // toInt() clears ok for text that is no number or does not fit an int, so "x" and "-1" both
    // stop here while "0" passes. There is no upper limit, because the preset has not been opened
    // yet and its program count is unknown.
    if (!ok || *program < 0) {
        *error =
            QStringLiteral("--%1 %2: not a program number (counted from 0)").arg(option, line.value(option));
        return false;
    }
    return true;
}

// Lists two names for one option, so -o and --output are the same and both are read back under
// kOutput.
QCommandLineOption output(const QString& description, const QString& valueName) {
    return {{QStringLiteral("o"), kOutput}, description, valueName};
}

QCommandLineOption presetOutput() {
    return output(QStringLiteral("The preset file to write: a program (.fxp), or with --bank a bank (.fxb)."),
                  QStringLiteral("OUT"));
}

QCommandLineOption nameOption() {
    return {kName, QStringLiteral("Name of a plug-in learnt from a preset (default \"Invalid name\")."),
            QStringLiteral("NAME")};
}

// The range in the help text comes from seedRange(), so it need not be repeated by hand here.
void addDrawingSeed(CommandSpec& spec) {
    addSeedOption(spec, QStringLiteral("Seed of the random generator, %1; without it, the seconds since "
                                       "midnight.")
                            .arg(seedRange()));
}

// --audition DIR and the render options that act with it; withKeep adds the --keep road, which they act
// with too.
void addAudition(CommandSpec& spec, bool withKeep) {
    spec.add(
        {kAudition, QStringLiteral("Also render each program written into DIR."), QStringLiteral("DIR")});
    spec.add({kOverwrite, QStringLiteral("Replace an earlier render in DIR (only its own files).")},
             {kAudition});
    if (!withKeep) {
        addRenderOptions(spec, {kAudition});
        addTimeoutOption(spec, {kAudition});
        return;
    }
    // Both names are passed, since the render options also serve a --keep run that has no audition
    // folder.
    addRenderOptions(spec, {kAudition, kKeep});
    addKeepOptions(spec, QStringLiteral("At most M draws in all (default 10 per program)."), {kKeep});
    addTimeoutOption(spec, {kAudition, kKeep});
}

// FILE and PATH end up in one positional list: read() takes the first entry as the file and the
// rest as paths to learn from.
void addFileArguments(CommandSpec& spec, bool learnPaths) {
    spec.addArgument(QStringLiteral("FILE"),
                     QStringLiteral("A plug-in library (.so, .dll) or a value preset (.fxp, .fxb)."));
    if (learnPaths)
        spec.addArgument(QStringLiteral("PATH"),
                         QStringLiteral("With --learn: more paths to learn from, as a "
                                        "shell's wildcard gives them."));
}

void addLibraryArgument(CommandSpec& spec) {
    spec.addArgument(QStringLiteral("LIBRARY"), QStringLiteral("The plug-in library (.so, .dll)."));
}

CommandSpec infoSpec() {
    CommandSpec spec{
        QStringLiteral("info"),
        QStringLiteral("Describes a plug-in library or a value preset: the window's label, then a "
                       "library's parameter names."),
        QStringLiteral("FILE [options]")};
    spec.add(nameOption());
    spec.add({kJson, QStringLiteral("One JSON object: the facts, and each parameter's name, label, display "
                                    "and value.")});
    addFileArguments(spec, false);
    return spec;
}

// Both --method and the recipe options are declared although they exclude each other; read()
// refuses the pair once it has seen both.
CommandSpec generateSpec() {
    CommandSpec spec{
        QStringLiteral("generate"),
        QStringLiteral("Writes a program (.fxp) or a bank (.fxb) of random values for the plug-in "
                       "FILE, as the window does."),
        QStringLiteral("FILE [PATH...] -o OUT [options]")};
    spec.add(presetOutput());
    spec.add({kBank, QStringLiteral("Write a bank of N programs, 1 to 1000, instead of a program."),
              QStringLiteral("N")});
    spec.add({kMethod,
              QStringLiteral("Give all parameters one random method: uniform, normal, constant or total."),
              QStringLiteral("METHOD")});
    addDrawingSeed(spec);
    spec.add(nameOption());
    addRecipeOptions(spec, RecipeOptionSet::Drawing);
    addAudition(spec, true);
    addFileArguments(spec, true);
    return spec;
}

CommandSpec recipeSpec() {
    CommandSpec spec{
        QStringLiteral("recipe"),
        QStringLiteral("Writes the recipe its options describe: how each parameter of the plug-in "
                       "FILE is drawn."),
        QStringLiteral("FILE [PATH...] [-o RECIPE] [options]")};
    // Unlike the preset-writing commands, recipe may go without -o: read() lets an empty output
    // through for it.
    spec.add(
        output(QStringLiteral("The recipe to write (default: standard output)."), QStringLiteral("RECIPE")));
    spec.add(nameOption());
    addRecipeOptions(spec, RecipeOptionSet::Writing);
    addFileArguments(spec, true);
    return spec;
}

CommandSpec renderSpec() {
    CommandSpec spec{
        QStringLiteral("render"),
        QStringLiteral("Renders every program of PRESET through the plug-in LIBRARY into a folder: "
                       "a WAV each, their measures and a contact sheet."),
        QStringLiteral("LIBRARY PRESET -o DIR [options]")};
    spec.add(output(QStringLiteral("The folder to render into: a new or empty one, or an earlier render's "
                                   "with --overwrite."),
                    QStringLiteral("DIR")));
    // No companion option is named here, because -o itself gives the folder; in addAudition() the
    // same option goes with --audition.
    spec.add({kOverwrite, QStringLiteral("Replace an earlier render in DIR (only its own files).")});
    addRenderOptions(spec);
    addTimeoutOption(spec);
    addLibraryArgument(spec);
    spec.addArgument(QStringLiteral("PRESET"), QStringLiteral("The preset (.fxp, .fxb) whose programs are "
                                                              "rendered."));
    return spec;
}

CommandSpec breedSpec() {
    CommandSpec spec{QStringLiteral("breed"),
                     QStringLiteral("Writes children of every program of the PARENT presets: each parameter "
                                    "from a parent drawn at random, then a normal step."),
                     QStringLiteral("LIBRARY PARENT... -o OUT [options]")};
    spec.add(presetOutput());
    // Without --bank the count stays 0, which means one child in a program file; --bank 1 gives a
    // bank that holds one child.
    spec.add({kBank, QStringLiteral("Write a bank of N children, 1 to 1000, instead of one."),
              QStringLiteral("N")});
    // The default in this text has to match the initial value of BatchArguments::mutation, which
    // read() keeps when the option is not given.
    spec.add({kMutation,
              QStringLiteral("The deviation of the normal step added to each child's values (default 0.05; "
                             "0: crossover alone)."),
              QStringLiteral("A")});
    addDrawingSeed(spec);
    addRecipeOptions(spec, RecipeOptionSet::Breeding);
    addAudition(spec, true);
    addLibraryArgument(spec);
    spec.addArgument(QStringLiteral("PARENT"),
                     QStringLiteral("Presets of the plug-in (.fxp, .fxb) whose every program is a parent."));
    return spec;
}

CommandSpec morphSpec() {
    CommandSpec spec{
        QStringLiteral("morph"),
        QStringLiteral("Writes a bank of N steps on the straight line from a program of A to one of B."),
        QStringLiteral("LIBRARY A B -o OUT.fxb --bank N [options]")};
    spec.add(output(QStringLiteral("The bank to write (.fxb)."), QStringLiteral("OUT")));
    // The lower limit of 2 is this command's own: read() first applies the general range from 1,
    // then a separate test for morph.
    spec.add({kBank, QStringLiteral("The number of steps, 2 to 1000: the first is A, the last B."),
              QStringLiteral("N")});
    spec.add({kProgramA, QStringLiteral("The program of A, from 0 (default 0)."), QStringLiteral("K")});
    spec.add({kProgramB, QStringLiteral("The program of B, from 0 (default 0)."), QStringLiteral("K")});
    addLockOption(spec);
    // Passing false leaves out the keep options. A morph has no seed, and BatchTool::breed() needs
    // one to start a keep run.
    addAudition(spec, false);
    addLibraryArgument(spec);
    spec.addArgument(QStringLiteral("A"), QStringLiteral("The preset (.fxp, .fxb) the steps start from."));
    spec.addArgument(QStringLiteral("B"), QStringLiteral("The preset (.fxp, .fxb) the steps end at."));
    return spec;
}

// The arg() with two strings fills both markers in one pass, so a percent sign inside the usage
// text is not taken for another marker. %1 stands twice and becomes the command name in both
// places.
QString usageError(const CommandSpec& spec) {
    return QStringLiteral("Expected: oxlumen-batch %1 %2 (see oxlumen-batch %1 --help).")
        .arg(spec.name, spec.usage);
}

// A preset's extension that contradicts the kind written; empty when it agrees or says nothing. A command
// that writes banks alone (morph) cannot leave out --bank.
QString kindMismatch(const QString& output, int bankPrograms, bool banksAlone) {
    // suffix() is the text after the last dot, so "set.v2.fxb" gives "fxb".
    const QString suffix = QFileInfo(output).suffix();
    if (banksAlone && suffix.compare(kProgramSuffix, Qt::CaseInsensitive) == 0)
        return QStringLiteral("-o %1 names a program: write the bank to a .fxb file.").arg(output);
    // For example, "set.FXB" without --bank stops here, and "set.fxp" with --bank 8 stops at the
    // next test. "set.dat", or a name without an extension, passes either way.
    if (bankPrograms == 0 && suffix.compare(kBankSuffix, Qt::CaseInsensitive) == 0)
        return QStringLiteral("-o %1 names a bank: give --bank N, or write the program to a .fxp file.")
            .arg(output);
    if (bankPrograms > 0 && suffix.compare(kProgramSuffix, Qt::CaseInsensitive) == 0)
        return QStringLiteral("-o %1 names a program: leave out --bank %2, or write the bank to a .fxb file.")
            .arg(output)
            .arg(bankPrograms);
    return QString();
}
} // namespace

// The first call builds all six specs, whichever command is asked for, and they then live until
// the program ends. Each command so has one spec at one fixed address, which commandOf() relies
// on.
const CommandSpec& BatchArguments::spec(Command command) {
    static const CommandSpec info = infoSpec();
    static const CommandSpec generate = generateSpec();
    static const CommandSpec recipe = recipeSpec();
    static const CommandSpec render = renderSpec();
    static const CommandSpec breed = breedSpec();
    static const CommandSpec morph = morphSpec();
    switch (command) {
    case Command::Info:
        return info;
    case Command::Generate:
        return generate;
    case Command::Recipe:
        return recipe;
    case Command::Render:
        return render;
    case Command::Breed:
        return breed;
    case Command::Morph:
        return morph;
    }
    // Every enumerator has returned above, so only a value outside the enumeration gets here; the
    // function still has to return some reference.
    return render;
}

// Identity decides, not the name: a copy of a spec is not recognised. The list below must name
// each enumerator, since one left out would never be found. *command is unchanged when the answer
// is false.
bool BatchArguments::commandOf(const CommandSpec& spec, Command* command) {
    for (const Command each : {Command::Info, Command::Generate, Command::Recipe, Command::Render,
                               Command::Breed, Command::Morph}) {
        if (&spec == &BatchArguments::spec(each)) {
            *command = each;
            return true;
        }
    }
    return false;
}

// Collects everything in a local object, so a failure leaves *result as it was. The options are
// looked up whatever the command is, so one that a command does not declare has to read as not
// given.
bool BatchArguments::read(Command command, const CommandLine& line, BatchArguments* result, QString* error) {
    BatchArguments parsed;
    parsed.command = command;
    const QStringList positional = line.positionalArguments();
    const bool render = command == Command::Render;
    const bool breed = command == Command::Breed;
    const bool morph = command == Command::Morph;
    // Paths after FILE belong to --learn PATH..., as a shell's wildcard gives them.
    const bool learnPaths = line.isSet(kLearn);
    if (breed || morph) {
        // breed needs the library and at least one parent, so two or more arguments; morph needs
        // exactly the library, A and B, so three.
        if (breed ? positional.size() < 2 : positional.size() != 3) {
            *error = breed
                         ? QStringLiteral("Expected a library and parent presets: oxlumen-batch breed "
                                          "LIBRARY PARENT... -o OUT.")
                         : QStringLiteral("Expected a library and two presets: oxlumen-batch morph LIBRARY A "
                                          "B -o OUT.fxb --bank N.");
            return false;
        }
        // Drops the library, so for a morph parents holds A at index 0 and B at index 1.
        parsed.parents = positional.mid(1);
    } else if (render ? positional.size() != 2 : positional.isEmpty()) {
        *error = usageError(line.command());
        return false;
    } else if (!render && positional.size() > 1 && !learnPaths) {
        *error = QStringLiteral("%1 takes one FILE; %2 after it needs --learn, which learns from the paths "
                                "after FILE.")
                     .arg(line.command().name, positional.at(1));
        return false;
    }
    // The branches above guarantee at least one positional argument, and exactly two for render,
    // so both lookups are in range.
    parsed.file = positional.at(0);
    if (render)
        parsed.preset = positional.at(1);

    parsed.output = line.value(kOutput);
    // info prints its answer and recipe falls back to standard output, so these two may leave -o
    // out.
    if (parsed.output.isEmpty() && command != Command::Info && command != Command::Recipe) {
        *error = render ? QStringLiteral("render needs an output folder: -o DIR.")
                        : QStringLiteral("%1 needs an output file: -o OUT.").arg(line.command().name);
        return false;
    }
    if (line.isSet(kBank)) {
        bool ok = false;
        parsed.bankPrograms = line.value(kBank).toInt(&ok);
        // 0 is refused even though it is the field's default: it stands for a program file, which
        // a user asks for by leaving --bank out. 1 and 1000 are both accepted.
        if (!ok || parsed.bankPrograms < 1 || parsed.bankPrograms > kMaxBankPrograms) {
            *error = QStringLiteral("--bank takes a number of programs from 1 to %1, not '%2'.")
                         .arg(kMaxBankPrograms)
                         .arg(line.value(kBank));
            return false;
        }
    }
    // Catches a missing --bank, where the count is still 0, as well as --bank 1, which has no room
    // for both ends of the line.
    if (morph && parsed.bankPrograms < 2) {
        *error =
            QStringLiteral("morph writes a bank: give --bank N with N from 2 to %1.").arg(kMaxBankPrograms);
        return false;
    }
    // Has to come after --bank has been read, since the verdict depends on the count. The message
    // doubles as the answer, so *error is emptied when the kinds agree.
    if (command == Command::Generate || breed || morph) {
        *error = kindMismatch(parsed.output, parsed.bankPrograms, morph);
        if (!error->isEmpty())
            return false;
    }
    if (line.isSet(kMethod)) {
        // Recorded apart from the method, because Uniform is also the default and could not be
        // told from an explicit "--method uniform".
        parsed.hasMethod = true;
        if (!methodByName(line.value(kMethod), &parsed.method)) {
            *error = QStringLiteral("Unknown method '%1': use uniform, normal, constant or total.")
                         .arg(line.value(kMethod));
            return false;
        }
    }
    // hasSeed tells a given seed of 0 from no seed at all, where BatchTool takes one from the time
    // of day.
    if (!readSeed(line, &parsed.hasSeed, &parsed.seed, error))
        return false;
    parsed.name = line.value(kName);
    // Tests whether the option was given, not whether its text is empty, so an empty --name beside
    // a library is refused too.
    if (line.isSet(kName) && PluginDescription::isLibraryName(parsed.file)) {
        *error = QStringLiteral("--name %1: the library %2 names its plug-in itself; --name is for a plug-in "
                                "learnt from a preset.")
                     .arg(parsed.name, parsed.file);
        return false;
    }
    parsed.json = line.isSet(kJson);
    if (!readRecipeOptions(line, &parsed.recipe, error))
        return false;
    // Adds the positional paths to the recipe just read, so this must stay below
    // readRecipeOptions(). With FILE a.fxp b.fxp, the last two are appended. Without --learn only
    // FILE can have got this far, and nothing is added. For the three commands left out, the
    // further arguments are presets and no paths to learn from.
    if (!render && !breed && !morph)
        parsed.recipe.learnPaths.append(positional.mid(1));
    // A is read first and a failure skips B, so when both are wrong the error speaks of A.
    if (!readProgram(line, kProgramA, &parsed.programA, error) ||
        !readProgram(line, kProgramB, &parsed.programB, error))
        return false;
    // Both ends of the range are allowed, and 0 switches the normal step off. Without the option
    // the default deviation stays.
    if (line.isSet(kMutation)) {
        bool ok = false;
        parsed.mutation = line.value(kMutation).toDouble(&ok);
        // Written so that NaN fails too.
        if (!ok || !(parsed.mutation >= 0.0 && parsed.mutation <= 1.0)) {
            *error = QStringLiteral("--mutation %1: must be from 0 to 1").arg(line.value(kMutation));
            return false;
        }
    }
    // Stands below the reading of both the method and the recipe, because it needs to know whether
    // each was given.
    if (parsed.hasMethod && parsed.recipe.any()) {
        *error = QStringLiteral("--method %1: cannot be combined with recipe options; a recipe gives each "
                                "parameter its method")
                     .arg(line.value(kMethod));
        return false;
    }
    parsed.audition = line.value(kAudition);
    parsed.overwrite = line.isSet(kOverwrite);
    // Each reader sets the error itself, and a failure in the render options leaves the keep
    // options unread.
    if (!readRenderOptions(line, &parsed.render, error) || !readKeepOptions(line, &parsed.keep, error))
        return false;
    // Keeps the render options in the form the user gave them, next to their parsed values,
    // because BatchTool::renderWorker() puts them on the worker's command line.
    parsed.renderArguments = givenRenderArguments(line);
    *result = parsed;
    return true;
}
