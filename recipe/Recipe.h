#pragma once

#include "preset/FxHeaderStruct.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// How one parameter's value is drawn for every program generated.
struct RecipeParameter {
    enum class Method { Uniform, Normal, Constant, Locked };
    int index = 0;
    QString name;
    Method method = Method::Uniform;
    float min = 0.0f, max = 1.0f; // Uniform
    float mid = 0.5f, dev = 0.0f; // Normal
    float value = 0.0f;           // Constant, and Locked's base value
};

// A whole generation's rules for one plug-in, readable and editable as a JSON document.
struct Recipe {
    static constexpr int kVersion = 1;

    FxHeaderStruct plugin;               // name, fxId, fxVersion, numParams, isChunk
    QVector<RecipeParameter> parameters; // one per parameter, by index

    QByteArray toJson() const;
    // fileName only names the file in error lines ("recipe.json: parameters[3].min: not a number"). With
    // names (the plug-in's own, by index), an entry's name must be its index's, unless it is missing or the
    // word for a name that was not known.
    static bool fromJson(const QByteArray& json, const QString& fileName, Recipe* recipe, QString* error,
                         const QStringList& names = QStringList());

    // The JSON word of a method, and back; false for an unknown word.
    static QString methodName(RecipeParameter::Method method);
    static bool methodByName(const QString& name, RecipeParameter::Method* method);
};
