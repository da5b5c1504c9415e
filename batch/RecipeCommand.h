#pragma once

#include "recipe/RecipeOptions.h"

#include <QString>

class CommandLine;
class Console;
struct CommandSpec;

// recipe FILE: writes the recipe its options describe, how each parameter of the plug-in is drawn.
class RecipeCommand {
public:
    struct Options {
        QString file;
        // Empty: standard output.
        QString output;
        QString name;
        RecipeOptions recipe;

        static bool read(const CommandLine& line, Options* options, QString* error);
    };

    static const CommandSpec& spec();
    static int run(const Options& options, Console& console);
};
