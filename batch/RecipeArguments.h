#pragma once

#include "recipe/RecipeOptions.h"

#include <QString>

class CommandLine;
struct CommandSpec;

// The recipe options of the command line, declared by every command that draws programs; only the recipe
// command, which adds the default locks, also takes --no-default-locks.
void addRecipeOptions(CommandSpec& spec, bool defaultLocks);
// Reads them after parsing; false with a one-line error for an impossible value or combination.
// defaultLocks comes out true when the command declares --no-default-locks and it was not given.
bool readRecipeOptions(const CommandLine& line, RecipeOptions* options, QString* error);
