#pragma once

#include <QString>

class CommandLine;
struct CommandSpec;

// --seed, for the commands that draw: the generator's own seeds, 0 to RandomGenerator::kMaxSeed, so that
// every seed taken draws a sequence of its own and the seed printed repeats the run.
void addSeedOption(CommandSpec& spec, const QString& description);
// Leaves seed and given as they are when --seed is absent; false with a one-line error for any value out
// of that range.
bool readSeed(const CommandLine& line, bool* given, int* seed, QString* error);
// "0 to 2147483647", for the options' texts.
QString seedRange();
