/*
 * Declares the recipe options on a command's spec and later turns the parsed command line into a
 * RecipeOptions. Both halves use the same name constants, so an option is read under the name it
 * was declared with. The set decides which options a command gets, and the reader asks the command
 * what it declared instead of being told the set again. Values and their combinations are checked
 * in turn, and the first problem ends the reading with one error.
 */
#include "batch/RecipeArguments.h"

#include "batch/CommandLine.h"
#include "batch/CommandSpec.h"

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

void addLockOption(CommandSpec& spec) {
    spec.add({kLock,
              QStringLiteral("Keep every parameter whose name matches REGEX (case-insensitive) at its base "
                             "value; repeatable."),
              QStringLiteral("REGEX")});
}

// The two conditions on no-default-locks exclude each other, so the option is declared at most
// once, with the text that fits the command.
void addRecipeOptions(CommandSpec& spec, RecipeOptionSet set) {
    spec.add({kRecipe, QStringLiteral("Draw by the rules of a recipe file (see the recipe command)."),
              QStringLiteral("RECIPE")});
    addLockOption(spec);
    if (set == RecipeOptionSet::Writing)
        spec.add(
            {kNoDefaultLocks, QStringLiteral("Leave out the default locks of level, gain, volume, master, "
                                             "bypass, dry/wet and tuning names.")});
    if (set == RecipeOptionSet::Matching)
        spec.add({kNoDefaultLocks,
                  QStringLiteral("Let tuning parameters move too. By default they stay locked, as recipe's "
                                 "default locks lock them, so that the match plays the target's note; level "
                                 "and gain parameters move.")});
    if (set != RecipeOptionSet::Breeding) {
        spec.add({kLearn,
                  QStringLiteral("Learn each parameter's range from the presets (.fxp, .fxb) of a file or "
                                 "folder; repeatable, and paths after FILE count too."),
                  QStringLiteral("PATH")});
        spec.add({kLearnAs,
                  QStringLiteral("range (default): uniform between the smallest and largest value learnt; "
                                 "normal: around their mean with their standard deviation."),
                  QStringLiteral("range|normal")});
    }
    spec.add({kAround, QStringLiteral("Draw around a preset of the plug-in (needs --amount)."),
              QStringLiteral("PRESET")});
    spec.add({kProgram, QStringLiteral("The program of the --around bank, from 0 (default 0)."),
              QStringLiteral("K")});
    spec.add({kAmount,
              QStringLiteral("How far from the --around preset to draw: the deviation, above 0, at most 1."),
              QStringLiteral("A")});
}

// Fills a local struct and assigns it to the caller's at the very end, so a false return leaves
// *options as it was.
bool readRecipeOptions(const CommandLine& line, RecipeOptions* options, QString* error) {
    RecipeOptions read;
    read.recipeFile = line.value(kRecipe);
    read.locks = line.values(kLock);
    // Drawing and Breeding never declare the option, so this comes out false for them; Writing and
    // Matching get true unless the option was given.
    read.defaultLocks = line.command().declares(kNoDefaultLocks) && !line.isSet(kNoDefaultLocks);
    read.learnPaths = line.values(kLearn);
    // Without --learn-as the struct keeps its own default. The words are compared exactly, so
    // Normal with a capital is refused.
    if (line.isSet(kLearnAs)) {
        const QString learnAs = line.value(kLearnAs);
        if (learnAs == QLatin1String("range")) {
            read.learnAs = RecipeOptions::LearnAs::Range;
        } else if (learnAs == QLatin1String("normal")) {
            read.learnAs = RecipeOptions::LearnAs::Normal;
        } else {
            *error = QStringLiteral("--learn-as %1: use range or normal").arg(learnAs);
            return false;
        }
        if (read.learnPaths.isEmpty()) {
            *error = QStringLiteral("--learn-as %1: needs --learn PATH").arg(learnAs);
            return false;
        }
    }
    read.around = line.value(kAround);
    if (line.isSet(kProgram)) {
        // toInt clears ok for text that is no whole number, such as 1.5, while -1 parses and is
        // caught by the sign check. Whether the bank really holds that program is not checked
        // here.
        bool ok = false;
        read.program = line.value(kProgram).toInt(&ok);
        if (!ok || read.program < 0) {
            *error = QStringLiteral("--program %1: not a program number (counted from 0)")
                         .arg(line.value(kProgram));
            return false;
        }
        // The number picks a program from the --around bank, so alone it would have nothing to act
        // on.
        if (read.around.isEmpty()) {
            *error = QStringLiteral("--program %1: needs --around PRESET").arg(line.value(kProgram));
            return false;
        }
    }
    if (line.isSet(kAmount)) {
        const QString text = line.value(kAmount);
        bool ok = false;
        // 0.25 and 1 pass, 0 and 1.5 are refused. The limits are tested on the double, before it
        // is narrowed to float.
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
        read.hasAmount = true;
        read.amount = float(amount);
    }
    // The counterpart of the check under --amount: together they make --around and --amount come
    // as a pair, with --program optional beside them.
    if (!read.around.isEmpty() && !read.hasAmount) {
        *error = QStringLiteral("--around %1: needs --amount A").arg(read.around);
        return false;
    }
    if (!read.around.isEmpty() && !read.learnPaths.isEmpty()) {
        *error = QStringLiteral("--around %1: cannot be combined with --learn, which would give every "
                                "parameter another rule")
                     .arg(read.around);
        return false;
    }
    *options = read;
    return true;
}
