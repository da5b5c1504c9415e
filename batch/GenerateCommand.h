#pragma once

#include "batch/AuditionOptions.h"
#include "batch/KeepOptions.h"
#include "batch/PresetOptions.h"
#include "batch/RenderOptions.h"
#include "batch/SeedOption.h"
#include "params/ParamSetting.h"
#include "recipe/RecipeOptions.h"

#include <QString>

class CommandLine;
class Console;
struct CommandSpec;

// generate FILE -o OUT: a program or a bank of random values for the plug-in, drawn as the window draws
// them, or by the recipe options; curated by --keep, rendered by --audition.
class GenerateCommand {
public:
    struct Options {
        QString file;
        PresetOptions output;
        bool hasMethod = false;
        eRandomMode method = Uniform;
        Seed seed;
        QString name;
        RecipeOptions recipe;
        AuditionOptions audition;
        KeepOptions keep;
        RenderOptions render;

        static bool read(const CommandLine& line, Options* options, QString* error);
    };

    static const CommandSpec& spec();
    static int run(const Options& options, Console& console);
};
