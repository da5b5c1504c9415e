#pragma once

#include <QString>

class CommandLine;
struct CommandSpec;

// --seed, for the commands that draw: the generator's own seeds, 0 to RandomGenerator::kMaxSeed, so that
// every seed taken draws a sequence of its own and the seed printed repeats the run.
struct Seed {
    int value = 0;
    // Whether --seed gave it; otherwise it is the seconds since midnight, the window's own seed.
    bool given = false;
};

void addSeedOption(CommandSpec& spec, const QString& description);
// The seed given, or the default one; false with a one-line error for a value out of the range.
bool readSeed(const CommandLine& line, Seed* seed, QString* error);
// "0 to 2147483647", for the options' texts.
QString seedRange();
