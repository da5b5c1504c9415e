#pragma once

#include "batch/AuditionOptions.h"
#include "batch/PresetOptions.h"
#include "batch/RenderOptions.h"
#include "recipe/RecipeOptions.h"

#include <QString>

class CommandLine;
class Console;
struct CommandSpec;

// morph LIBRARY A B -o OUT.fxb --bank N: N steps on the straight line from a program of A to one of B.
class MorphCommand {
public:
    struct Options {
        QString library;
        QString a;
        QString b;
        // The programs of A and B, from 0.
        int programA = 0;
        int programB = 0;
        PresetOptions output;
        RecipeOptions recipe;
        AuditionOptions audition;
        RenderOptions render;

        static bool read(const CommandLine& line, Options* options, QString* error);
    };

    static const CommandSpec& spec();
    static int run(const Options& options, Console& console);
};
