#pragma once

#include "core/Result.h"
#include "recipe/Recipe.h"
#include "recipe/RecipeOptions.h"

#include <QString>
#include <QVector>

class VstPluginHost;
struct PresetContents;

// Builds the recipe that recipe options give for a described plug-in. FILE (describedFile) was either the
// plug-in's library, then loaded in host, or a value preset, whose first program gives the base values.
// A chunk preset to vary around or learn from is pushed into the loaded plug-in and read back.
class RecipeBuilder {
public:
    RecipeBuilder(const FxHeaderStruct& description, const QString& describedFile, VstPluginHost& host);

    // Fails with one line naming the file and the place.
    Result<Recipe> build(const RecipeOptions& options);
    // What the last build learnt from --learn, on one line; empty when it learnt nothing.
    const QString& learntNote() const { return learntText; }
    // The values of every program of a preset of this plug-in, as --around reads them: a chunk preset is
    // made the plug-in's state and read back (a bank's programs selected in turn). False with one error
    // line for a preset of another plug-in, an unreadable one, or a value that is not a finite number.
    bool programsOf(const QString& file, QVector<QVector<float>>* programs, QString* error);

private:
    // Uniform 0 to 1 for every parameter, named as the plug-in names them.
    Recipe plainRecipe();
    bool readRecipe(const QString& file, Recipe* recipe, QString* error);
    // The base values of the first source that applies, or none (the recipe's recorded values then stay).
    bool baseValues(const RecipeOptions& options, QVector<float>* base, QString* error);
    bool learn(const RecipeOptions& options, Recipe* recipe, QString* error);
    bool lock(const RecipeOptions& options, Recipe* recipe, QString* error);

    // Reads and parses a preset of this plug-in (its ID; a value preset also its parameter count).
    bool readPreset(const QString& file, PresetContents* preset, QString* error);
    // Makes a chunk preset the plug-in's state; false (with the error) without the plug-in's library.
    bool loadChunk(const PresetContents& preset, const QString& file, QString* error);
    // The programs of a parsed preset of this plug-in, a chunk one read back through the plug-in.
    bool programsIn(const PresetContents& preset, const QString& file, QVector<QVector<float>>* programs,
                    QString* error);
    // The loaded plug-in's current values, read with getParameter.
    QVector<float> currentValues();

    const FxHeaderStruct description;
    const QString describedFile;
    VstPluginHost& host;
    QString learntText;
};
