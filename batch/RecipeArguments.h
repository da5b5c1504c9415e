#pragma once

#include "recipe/RecipeOptions.h"

#include <QString>

class CommandLine;
struct CommandSpec;

// Which recipe options a command takes: every one (Drawing: generate, dataset); every one and
// --no-default-locks (Writing: recipe, which adds the default locks); or all but --learn and --learn-as
// (Breeding: breed, whose children take their free values from the parents, never from a learnt range);
// every one and --no-default-locks for the tuning names alone (Matching: match).
enum class RecipeOptionSet { Drawing, Writing, Breeding, Matching };

// The recipe options of the command line.
void addRecipeOptions(CommandSpec& spec, RecipeOptionSet set);
// --lock alone, for a command whose values come from elsewhere.
void addLockOption(CommandSpec& spec);
// Reads them after parsing; false with a one-line error for an impossible value or combination.
// defaultLocks comes out true when the command declares --no-default-locks and it was not given.
bool readRecipeOptions(const CommandLine& line, RecipeOptions* options, QString* error);
