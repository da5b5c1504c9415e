#pragma once

#include "batch/KeepOptions.h"
#include "batch/RenderOptions.h"
#include "batch/SeedOption.h"
#include "recipe/RecipeOptions.h"

#include <QString>
#include <QStringList>

class CommandLine;
class Console;
struct CommandSpec;

// dataset LIBRARY -o DIR --count C [options]: a dataset of rendered programs that pass the keep tests, or
// one shard of it; dataset --merge -o DIR SHARD...: the shards joined.
class DatasetCommand {
public:
    struct Options {
        QString dir;
        // --merge: the shard folders to join; nothing else is read.
        bool merge = false;
        QStringList shards;
        QString library;
        int count = 0;
        int shardIndex = 0;
        int shardCount = 1;
        Seed seed;
        bool overwrite = false;
        KeepOptions keep;
        RecipeOptions recipe;
        RenderOptions render;
        int jobs = 1;

        static bool read(const CommandLine& line, Options* options, QString* error);
    };

    static const CommandSpec& spec();
    static int run(const Options& options, Console& console);
};
