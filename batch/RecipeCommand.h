#pragma once

#include "batch/BatchArguments.h"
#include "preset/FxHeaderStruct.h"
#include "recipe/Recipe.h"

class QTextStream;
class VstPluginHost;

// The recipe roads of the command line: writing the recipe that the options give, and generating a
// program or bank by it. The plug-in is described (and its library loaded) by the caller.
class RecipeCommand {
public:
    RecipeCommand(QTextStream& out, QTextStream& err, bool showProgress, VstPluginHost& host);

    int recipe(const BatchArguments& arguments, const FxHeaderStruct& description);
    int generate(const BatchArguments& arguments, const FxHeaderStruct& description);

private:
    // The recipe the options give; false once the failure was reported.
    bool build(const BatchArguments& arguments, const FxHeaderStruct& description, Recipe* recipe);
    int fail(const QString& text);

    QTextStream& out;
    QTextStream& err;
    bool showProgress;
    VstPluginHost& host;
};
