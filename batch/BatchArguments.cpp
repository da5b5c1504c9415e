#include "batch/BatchArguments.h"

#include "batch/RecipeArguments.h"
#include "batch/RenderOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace {
const QString kInfoCommand = QStringLiteral("info");
const QString kGenerateCommand = QStringLiteral("generate");
const QString kRecipeCommand = QStringLiteral("recipe");
const QString kRenderCommand = QStringLiteral("render");
const QString kBreedCommand = QStringLiteral("breed");
const QString kMorphCommand = QStringLiteral("morph");

// A program number (from 0) of option's preset; false with the error.
bool readProgram(const QCommandLineParser& parser, const QCommandLineOption& option, int* program,
                 QString* error) {
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    *program = parser.value(option).toInt(&ok);
    if (!ok || *program < 0) {
        *error = QStringLiteral("--%1 %2: not a program number (counted from 0)")
                     .arg(option.names().first(), parser.value(option));
        return false;
    }
    return true;
}

struct MethodName {
    const char* name;
    eRandomMode mode;
};
// The four global random-method commands of the window, by the word a user types.
constexpr MethodName kMethods[] = {
    {"uniform", Uniform}, {"normal", Normal}, {"constant", Constant}, {"total", Total}};

bool methodByName(const QString& name, eRandomMode* mode) {
    for (const MethodName& m : kMethods) {
        if (name == QLatin1String(m.name)) {
            *mode = m.mode;
            return true;
        }
    }
    return false;
}
} // namespace

bool BatchArguments::parse(const QStringList& arguments, BatchArguments* result, QString* error) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Learns a VST 2 plug-in from its library or a value preset, and writes randomised "
                       "programs (.fxp) and banks (.fxb) as the Oxlumen window does."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption output(
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral(
            "The preset file to write (generate), the recipe (recipe; default: standard output), or "
            "the folder to render into (render)."),
        QStringLiteral("OUT"));
    const QCommandLineOption bank(
        QStringLiteral("bank"),
        QStringLiteral("Write a bank of N programs, 1 to 1000, instead of a program."), QStringLiteral("N"));
    const QCommandLineOption method(
        QStringLiteral("method"),
        QStringLiteral("Give all parameters one random method: uniform, normal, constant or total."),
        QStringLiteral("METHOD"));
    const QCommandLineOption seed(
        QStringLiteral("seed"),
        QStringLiteral("Seed of the random generator; without it, the seconds since midnight."),
        QStringLiteral("S"));
    const QCommandLineOption name(QStringLiteral("name"),
                                  QStringLiteral("Name of a plug-in learnt from a preset (default \"Invalid "
                                                 "name\")."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("info: one JSON object."));
    const QCommandLineOption audition(QStringLiteral("audition"),
                                      QStringLiteral("Also render each program written into DIR (generate)."),
                                      QStringLiteral("DIR"));
    const QCommandLineOption mutation(
        QStringLiteral("mutation"),
        QStringLiteral("breed: the deviation of the normal step added to each child's values (default "
                       "0.05; 0: crossover alone)."),
        QStringLiteral("A"));
    const QCommandLineOption programA(QStringLiteral("program-a"),
                                      QStringLiteral("morph: the program of A, from 0 (default 0)."),
                                      QStringLiteral("K"));
    const QCommandLineOption programB(QStringLiteral("program-b"),
                                      QStringLiteral("morph: the program of B, from 0 (default 0)."),
                                      QStringLiteral("K"));
    parser.addOptions({output, bank, method, seed, name, json, audition, mutation, programA, programB});
    addRecipeOptions(parser);
    addRenderOptions(parser);
    addKeepOptions(parser);
    parser.addPositionalArgument(
        QStringLiteral("command"),
        QStringLiteral(
            "info: describe FILE; generate: write a preset for FILE; recipe: write the recipe the "
            "options give; render: render the programs of PRESET through FILE into -o DIR; breed: "
            "children of the programs of the PARENT presets; morph: a bank of steps from A to B."));
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A plug-in library (.so, .dll) or a "
                                                                        "value preset (.fxp, .fxb)."));
    parser.addPositionalArgument(QStringLiteral("preset"),
                                 QStringLiteral("render: the preset whose programs are "
                                                "rendered through the library FILE."),
                                 QStringLiteral("[preset]"));

    BatchArguments parsed;
    parsed.helpText = parser.helpText();
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return false;
    }
    if (parser.isSet(help)) {
        parsed.command = Command::Help;
        *result = parsed;
        return true;
    }
    if (parser.isSet(version)) {
        parsed.command = Command::Version;
        *result = parsed;
        return true;
    }

    const QStringList positional = parser.positionalArguments();
    const QString word = positional.value(0);
    const bool render = word == kRenderCommand;
    const bool breed = word == kBreedCommand;
    const bool morph = word == kMorphCommand;
    // Paths after FILE belong to --learn PATH..., as a shell's wildcard gives them.
    const bool learnPaths = parser.isSet(QStringLiteral("learn"));
    if (breed || morph) {
        if (breed ? positional.size() < 3 : positional.size() != 4) {
            *error = breed
                         ? QStringLiteral("Expected a library and parent presets: oxlumen-batch breed "
                                          "LIBRARY PARENT... -o OUT.")
                         : QStringLiteral("Expected a library and two presets: oxlumen-batch morph LIBRARY A "
                                          "B -o OUT.fxb --bank N.");
            return false;
        }
        parsed.command = breed ? Command::Breed : Command::Morph;
        parsed.parents = positional.mid(2);
    } else if (render ? positional.size() != 3
                      : (positional.size() < 2 || (positional.size() > 2 && !learnPaths))) {
        *error =
            render
                ? QStringLiteral("Expected a library and a preset: oxlumen-batch render LIBRARY PRESET -o "
                                 "DIR.")
                : QStringLiteral("Expected a command and a file: oxlumen-batch COMMAND FILE (see --help).");
        return false;
    }
    if (breed || morph) {
    } else if (positional.at(0) == kInfoCommand) {
        parsed.command = Command::Info;
    } else if (positional.at(0) == kGenerateCommand) {
        parsed.command = Command::Generate;
    } else if (positional.at(0) == kRecipeCommand) {
        parsed.command = Command::Recipe;
    } else if (render) {
        parsed.command = Command::Render;
        parsed.preset = positional.at(2);
    } else {
        *error = QStringLiteral("Unknown command '%1' (see --help for the commands).").arg(positional.at(0));
        return false;
    }
    parsed.file = positional.at(1);

    parsed.output = parser.value(output);
    if (parsed.command != Command::Info && parsed.command != Command::Recipe && parsed.output.isEmpty()) {
        *error = render ? QStringLiteral("render needs an output folder: -o DIR.")
                        : QStringLiteral("%1 needs an output file: -o OUT.").arg(word);
        return false;
    }
    if (parser.isSet(bank)) {
        bool ok = false;
        parsed.bankPrograms = parser.value(bank).toInt(&ok);
        if (!ok || parsed.bankPrograms < 1 || parsed.bankPrograms > kMaxBankPrograms) {
            *error = QStringLiteral("--bank takes a number of programs from 1 to %1, not '%2'.")
                         .arg(kMaxBankPrograms)
                         .arg(parser.value(bank));
            return false;
        }
    }
    if (parser.isSet(method)) {
        parsed.hasMethod = true;
        if (!methodByName(parser.value(method), &parsed.method)) {
            *error = QStringLiteral("Unknown method '%1': use uniform, normal, constant or total.")
                         .arg(parser.value(method));
            return false;
        }
    }
    if (parser.isSet(seed)) {
        bool ok = false;
        parsed.seed = parser.value(seed).toInt(&ok);
        if (!ok) {
            *error = QStringLiteral("--seed takes a whole number, not '%1'.").arg(parser.value(seed));
            return false;
        }
        parsed.hasSeed = true;
    }
    parsed.name = parser.value(name);
    parsed.json = parser.isSet(json);
    if (!readRecipeOptions(parser, &parsed.recipe, error))
        return false;
    if (!render && !breed && !morph)
        parsed.recipe.learnPaths.append(positional.mid(2));
    if (morph && (!parsed.recipe.recipeFile.isEmpty() || !parsed.recipe.learnPaths.isEmpty() ||
                  !parsed.recipe.around.isEmpty())) {
        *error = QStringLiteral("morph takes --lock alone of the recipe options: A and B give every value");
        return false;
    }
    if (morph && parsed.bankPrograms < 2) {
        *error =
            QStringLiteral("morph writes a bank: give --bank N with N from 2 to %1.").arg(kMaxBankPrograms);
        return false;
    }
    if (!readProgram(parser, programA, &parsed.programA, error) ||
        !readProgram(parser, programB, &parsed.programB, error))
        return false;
    if (parser.isSet(mutation)) {
        bool ok = false;
        parsed.mutation = parser.value(mutation).toDouble(&ok);
        // Written so that NaN fails too.
        if (!ok || !(parsed.mutation >= 0.0 && parsed.mutation <= 1.0)) {
            *error = QStringLiteral("--mutation %1: must be from 0 to 1").arg(parser.value(mutation));
            return false;
        }
    }
    // Only the recipe command adds the default locks.
    if (parsed.command != Command::Recipe)
        parsed.recipe.defaultLocks = false;
    if (parsed.hasMethod && parsed.recipe.any()) {
        *error = QStringLiteral("--method %1: cannot be combined with recipe options; a recipe gives each "
                                "parameter its method")
                     .arg(parser.value(method));
        return false;
    }
    parsed.audition = parser.value(audition);
    if (!readRenderOptions(parser, &parsed.render, error) || !readKeepOptions(parser, &parsed.keep, error))
        return false;
    if (morph && parsed.keep.rules.any()) {
        *error = QStringLiteral("morph writes every step from A to B: --keep does not apply");
        return false;
    }
    parsed.renderArguments = givenRenderArguments(parser);
    *result = parsed;
    return true;
}
