#pragma once

#include <QString>

class CommandLine;
struct CommandSpec;

// oxlumen-batch worker LIBRARY [render options]: loads the plug-in once, says it is ready, then renders one
// program per request line read from standard input and answers each with one JSON line on standard
// output (the protocol of WorkerClient). Whatever the plug-in prints goes to standard error, so it can
// never break the protocol. Ends when its input closes.
class WorkerCommand {
public:
    static const CommandSpec& spec();
    static int run(const CommandLine& line);

    // The program the commands start their workers with, given "worker LIBRARY [options]":
    // oxlumen-batch-worker beside this executable when it is there, which runs this command alone and
    // starts in a fraction of the time (it leaves out what only match needs: pagmo's load alone costs a
    // start about 12 ms, a third of it), else this executable.
    static QString executable();
    static QString leanExecutableName();
};
