#pragma once

#include <QString>

class CommandLine;
struct CommandSpec;

// --jobs P, for the commands that render over several worker processes (render, dataset, match). Without
// it, one worker per processor this process may use, so that a cluster task given one processor starts
// one worker.
struct JobsOption {
    static constexpr int kMaxJobs = 256;

    static void add(CommandSpec& spec);
    // The workers given, or the default; false with a one-line error for a value out of 1 to kMaxJobs.
    static bool read(const CommandLine& line, int* jobs, QString* error);
};
