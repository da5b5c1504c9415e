#pragma once

#include "batch/CommandLine.h"
#include "batch/Console.h"

#include <QString>

struct CommandSpec;

// One command of the tool: its spec (name, arguments, options, whether it needs a display) and its run,
// which returns the exit status.
struct Command {
    const CommandSpec& (*spec)();
    int (*run)(const CommandLine& line, Console& console);

    // The run of a command C: its command line read into its own C::Options, then C::run on them.
    template <typename C> static int readAndRun(const CommandLine& line, Console& console) {
        typename C::Options options;
        QString error;
        if (!C::Options::read(line, &options, &error))
            return console.fail(error);
        return C::run(options, console);
    }
    template <typename C> static Command of() { return {&C::spec, &readAndRun<C>}; }
};
