#pragma once

class CommandLine;
class Console;
struct CommandSpec;

// oxlumen-batch worker LIBRARY [render options]: loads the plug-in once, says it is ready, then renders one
// program per request line read from standard input and answers each with one JSON line on standard
// output (the protocol of WorkerClient). Whatever the plug-in prints goes to standard error, so it can
// never break the protocol. Ends when its input closes.
class WorkerCommand {
public:
    static const CommandSpec& spec();
    // The worker speaks its protocol on its own; the console is not used.
    static int run(const CommandLine& line, Console& console);
    static int run(const CommandLine& line);
};
