#pragma once

#include "batch/AuditionOptions.h"
#include "batch/KeepOptions.h"
#include "batch/PresetOptions.h"
#include "batch/RenderOptions.h"
#include "batch/SeedOption.h"
#include "recipe/RecipeOptions.h"

#include <QString>
#include <QStringList>

class CommandLine;
class Console;
struct CommandSpec;

// breed LIBRARY PARENT... -o OUT: children of every program of the parent presets, each parameter from a
// parent drawn at random, then a normal step.
class BreedCommand {
public:
    struct Options {
        QString library;
        QStringList parents;
        PresetOptions output;
        // The deviation of the normal step added to every crossed-over value.
        double mutation = 0.05;
        Seed seed;
        RecipeOptions recipe;
        AuditionOptions audition;
        KeepOptions keep;
        RenderOptions render;

        static bool read(const CommandLine& line, Options* options, QString* error);
    };

    static const CommandSpec& spec();
    static int run(const Options& options, Console& console);
};
