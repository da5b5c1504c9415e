/*
 * Declares the recipe options and checks what was given before any recipe is built. Each value is
 * checked on its own first, then against the options it depends on, and the first problem ends the
 * reading with one error line. Only text and numbers are judged here: no recipe, preset or
 * learning path is opened.
 */
#include "batch/RecipeArguments.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace {
const QString kRecipe = QStringLiteral("recipe");
const QString kLock = QStringLiteral("lock");
const QString kNoDefaultLocks = QStringLiteral("no-default-locks");
const QString kLearn = QStringLiteral("learn");
const QString kLearnAs = QStringLiteral("learn-as");
const QString kAround = QStringLiteral("around");
const QString kProgram = QStringLiteral("program");
const QString kAmount = QStringLiteral("amount");
} // namespace

void addRecipeOptions(QCommandLineParser& parser) {
    // Options with a third text take a value; --no-default-locks has none and is a plain switch.
    parser.addOptions({
        {kRecipe, QStringLiteral("Draw by the rules of a recipe file (see the recipe command)."),
         QStringLiteral("RECIPE")},
        {kLock,
         QStringLiteral("Keep every parameter whose name matches REGEX (case-insensitive) at its base value; "
                        "repeatable."),
         QStringLiteral("REGEX")},
        {kNoDefaultLocks,
         QStringLiteral("recipe: leave out the default locks of level, gain, volume, master, "
                        "bypass, dry/wet and tuning names.")},
        {kLearn,
         QStringLiteral("Learn each parameter's range from the presets (.fxp, .fxb) of a file or folder; "
                        "repeatable, and paths after FILE count too."),
         QStringLiteral("PATH")},
        {kLearnAs,
         QStringLiteral("range (default): uniform between the smallest and largest value learnt; normal: "
                        "around their mean with their standard deviation."),
         QStringLiteral("range|normal")},
        {kAround, QStringLiteral("Draw around a preset of the plug-in (needs --amount)."),
         QStringLiteral("PRESET")},
        {kProgram, QStringLiteral("The program of the --around bank, from 0 (default 0)."),
         QStringLiteral("K")},
        {kAmount,
         QStringLiteral("How far from the --around preset to draw: the deviation, above 0, at most 1."),
         QStringLiteral("A")},
    });
}

// Works on a local copy and assigns it last, so options keeps its former content on every false
// return.
bool readRecipeOptions(const QCommandLineParser& parser, RecipeOptions* options, QString* error) {
    RecipeOptions read;
    // An option that was not given yields an empty string or list, so recipeFile, around, locks
    // and learnPaths need no isSet test. An empty --around therefore counts as not given.
    read.recipeFile = parser.value(kRecipe);
    // values, unlike value, returns each occurrence, which is what makes --lock and --learn
    // repeatable.
    read.locks = parser.values(kLock);
    read.defaultLocks = !parser.isSet(kNoDefaultLocks);
    read.learnPaths = parser.values(kLearn);
    // Without the option, learnAs keeps the default of RecipeOptions. The comparison is exact, so
    // "Range" is refused.
    if (parser.isSet(kLearnAs)) {
        const QString learnAs = parser.value(kLearnAs);
        if (learnAs == QLatin1String("range")) {
            read.learnAs = RecipeOptions::LearnAs::Range;
        } else if (learnAs == QLatin1String("normal")) {
            read.learnAs = RecipeOptions::LearnAs::Normal;
        } else {
            *error = QStringLiteral("--learn-as %1: use range or normal").arg(learnAs);
            return false;
        }
        // Naming a way to learn without --learn is an error rather than silently ignored, even
        // when the word itself is right.
        if (read.learnPaths.isEmpty()) {
            *error = QStringLiteral("--learn-as %1: needs --learn PATH").arg(learnAs);
            return false;
        }
    }
    read.around = parser.value(kAround);
    if (parser.isSet(kProgram)) {
        bool ok = false;
        read.program = parser.value(kProgram).toInt(&ok);
        // "0" is the first program and passes; "-1", "1.5" and an empty text fail. Whether the
        // bank holds that many programs is not tested here.
        if (!ok || read.program < 0) {
            *error = QStringLiteral("--program %1: not a program number (counted from 0)")
                         .arg(parser.value(kProgram));
            return false;
        }
        if (read.around.isEmpty()) {
            *error = QStringLiteral("--program %1: needs --around PRESET").arg(parser.value(kProgram));
            return false;
        }
    }
    if (parser.isSet(kAmount)) {
        const QString text = parser.value(kAmount);
        bool ok = false;
        // Kept as double for the range check and narrowed to float only once accepted: 1 passes,
        // while 0 and 1.01 fail.
        const double amount = text.toDouble(&ok);
        // Written so that NaN fails too.
        if (!ok || !(amount > 0.0 && amount <= 1.0)) {
            *error = QStringLiteral("--amount %1: must be above 0 and at most 1").arg(text);
            return false;
        }
        if (read.around.isEmpty()) {
            *error = QStringLiteral("--amount %1: needs --around PRESET").arg(text);
            return false;
        }
        // Records that an amount was given, so the check below does not depend on what number an
        // unset amount holds.
        read.hasAmount = true;
        read.amount = float(amount);
    }
    // Together with the check inside the --amount block, this makes the two a pair: either both
    // are given or neither.
    if (!read.around.isEmpty() && !read.hasAmount) {
        *error = QStringLiteral("--around %1: needs --amount A").arg(read.around);
        return false;
    }
    // Runs last, so a --around without its amount is reported as that, even if --learn was given
    // as well.
    if (!read.around.isEmpty() && !read.learnPaths.isEmpty()) {
        *error = QStringLiteral("--around %1: cannot be combined with --learn, which would give every "
                                "parameter another rule")
                     .arg(read.around);
        return false;
    }
    *options = read;
    return true;
}
