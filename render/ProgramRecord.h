#pragma once

#include "render/Measures.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVector>

// One program as a line of programs.jsonl: its number, name, values read back from the plug-in, measures
// and WAV file name.
struct ProgramRecord {
    int number = 0;
    QString name;
    QVector<float> values;
    Measures measures;
    QString wav;

    // Measures that are minus infinity are written as null, which JSON can hold.
    QJsonObject toJson() const;
    // The compact object and a line feed.
    QByteArray toLine() const;
};
