#pragma once

#include "recipe/RecipeOptions.h"

#include <QString>

class QCommandLineParser;

// The recipe options of the command line, offered by every command that draws programs.
void addRecipeOptions(QCommandLineParser& parser);
// Reads them after parsing; false with a one-line error for an impossible value or combination.
// defaultLocks comes out true unless --no-default-locks was given: commands that lock nothing unless
// told clear it.
bool readRecipeOptions(const QCommandLineParser& parser, RecipeOptions* options, QString* error);
