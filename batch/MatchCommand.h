#pragma once

#include "batch/RenderOptions.h"
#include "batch/SeedOption.h"
#include "recipe/RecipeOptions.h"

#include <QString>

class CommandLine;
class Console;
struct CommandSpec;

// match LIBRARY TARGET.wav -o BEST: searches the plug-in's parameters for the program that sounds most like
// the target, rendering the candidates in worker processes, and writes the best (or the best distinct
// programs as a bank), with a JSON report when asked.
class MatchCommand {
public:
    struct Options {
        static constexpr int kDefaultBudget = 2000;

        QString library;
        QString target;
        QString output;
        int budget = kDefaultBudget;
        // The machine's cores unless given.
        int jobs = 1;
        // 0: one program, not a bank.
        int bankPrograms = 0;
        Seed seed;
        RecipeOptions recipe;
        RenderOptions render;
        // Empty: none.
        QString report;
        QString from;
        // --rate as given: the rate the target is brought to (with --distance stft, which must be the
        // target's); 0 when not given, which renders at the target's own rate.
        int rate = 0;
        // What the workers compare with the target.
        enum class Distance { Recording, Stft };
        Distance distance = Distance::Recording;
        // Which of the note, length and tail were given; the others are taken from the target.
        bool noteGiven = false;
        bool lengthGiven = false;
        bool tailGiven = false;

        static bool read(const CommandLine& line, Options* options, QString* error);
    };

    static const CommandSpec& spec();
    static int run(const Options& given, Console& console);
};
