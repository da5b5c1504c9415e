#pragma once

#include "batch/BatchArguments.h"
#include "preset/FxHeaderStruct.h"
#include "recipe/ProgramWriter.h"
#include "recipe/Recipe.h"

#include <optional>

class QTextStream;
class VstPluginHost;

// The recipe roads of the command line: writing the recipe that the options give, and generating a
// program or bank by it. The plug-in is described (and its library loaded) by the caller.
class RecipeCommand {
public:
    RecipeCommand(QTextStream& out, QTextStream& err, bool showProgress, VstPluginHost& host);

    int recipe(const BatchArguments& arguments, const FxHeaderStruct& description);
    int generate(const BatchArguments& arguments, const FxHeaderStruct& description);
    // Writes the program, or the bank of --bank programs, whose values are given, as generate does; the
    // seed is reported when the values were drawn.
    int write(const BatchArguments& arguments, const FxHeaderStruct& description, std::optional<int> seed,
              const ProgramWriter::Values& values);

private:
    // The recipe the options give; false once the failure was reported.
    bool build(const BatchArguments& arguments, const FxHeaderStruct& description, Recipe* recipe);
    int fail(const QString& text);

    QTextStream& out;
    QTextStream& err;
    bool showProgress;
    VstPluginHost& host;
};
