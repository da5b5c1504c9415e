#pragma once

#include "render/Measures.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVector>

// One program as a line of programs.jsonl: its number, name, values read back from the plug-in, measures
// and WAV file name; or, for a program the plug-in crashed or hung on, its number, name, what became of it
// and a null WAV.
struct ProgramRecord {
    int number = 0;
    QString name;
    QVector<float> values;
    Measures measures;
    QString wav;
    // What ended the worker the plug-in crashed in ("SIGSEGV", "exit status 1"); empty when it did not.
    QString crashed;
    bool timedOut = false;

    bool lost() const { return timedOut || !crashed.isEmpty(); }

    // Measures that are minus infinity are written as null, which JSON can hold.
    QJsonObject toJson() const;
    // The compact object and a line feed.
    QByteArray toLine() const;
};
