#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class CommandLine;
class Console;
struct CommandSpec;

// match LIBRARY TARGET.wav -o BEST: searches the plug-in's parameters for the program that sounds most like
// the target, rendering the candidates in worker processes, and writes the best (or the best distinct
// programs as a bank), with a JSON report when asked.
class MatchCommand {
public:
    static const CommandSpec& spec();
    static int run(const CommandLine& line, Console& console);
};
