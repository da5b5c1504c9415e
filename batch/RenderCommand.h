#pragma once

#include "batch/RenderOptions.h"

#include <QString>

class CommandLine;
class Console;
struct CommandSpec;

// render LIBRARY PRESET -o DIR: every program of the preset rendered through the plug-in into a folder, a
// WAV each, their measures and a contact sheet.
class RenderCommand {
public:
    struct Options {
        QString library;
        QString preset;
        QString dir;
        bool overwrite = false;
        RenderOptions render;
        int jobs = 1;

        static bool read(const CommandLine& line, Options* options, QString* error);
    };

    static const CommandSpec& spec();
    static int run(const Options& options, Console& console);
};
