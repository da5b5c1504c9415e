#pragma once

class CommandLine;
class Console;
struct CommandSpec;

// One command of the tool: its spec (name, arguments, options, whether it needs a display) and its run,
// which reads its options into a value type of its own and returns the exit status.
struct Command {
    const CommandSpec& (*spec)();
    int (*run)(const CommandLine& line, Console& console);
};
