#pragma once

#include <QString>

class CommandLine;
class Console;
struct CommandSpec;

// info FILE: the window's label for a plug-in library or a value preset, then a library's parameter
// names; or, with --json, one JSON object of the facts and every parameter.
class InfoCommand {
public:
    struct Options {
        QString file;
        // Names a plug-in learnt from a preset; empty takes the window's fallback.
        QString name;
        bool json = false;

        static bool read(const CommandLine& line, Options* options, QString* error);
    };

    static const CommandSpec& spec();
    static int run(const Options& options, Console& console);
};
