#pragma once

#include "render/Measures.h"

#include <QJsonObject>
#include <QString>
#include <QVector>

// One program of a dataset as its line of programs.jsonl: its number, the seed of the draw it came from,
// its preset and WAV files, the values read back from the plug-in, the measures of its sound and its
// spectral fingerprint.
struct DatasetLine {
    int number = 0;
    int seed = 0;
    // Relative to the dataset folder.
    QString preset;
    QString wav;
    QVector<float> values;
    Measures measures;
    QVector<float> fingerprint;

    // Measures that are not finite (the loudness of silence) are written as null.
    QJsonObject toJson() const;
    // False for an object without a number, or whose values or fingerprint are not lists of numbers (a
    // null entry, what a number that is not finite was written as, comes back as NaN). Null measures come
    // back as minus infinity; a missing finite as true.
    static bool fromJson(const QJsonObject& object, DatasetLine* line);
};
