/*
 * Writes a small preset file as a test fixture, taking the parameter count from the first program
 * and letting the writer pull the values one by one through a callback.
 */
#pragma once

#include "preset/FxHeaderStruct.h"
#include "preset/PresetWriter.h"

#include <QFile>
#include <QString>
#include <QVector>

// A value program (one) or bank (several) of a plug-in with ID id whose programs hold the given values.
inline bool writeValuePreset(const QString& path, const QString& id,
                             const QVector<QVector<float>>& programs) {
    QFile file(path);
    if (programs.isEmpty() || !file.open(QIODevice::WriteOnly))
        return false;
    FxHeaderStruct description;
    description.name = QStringLiteral("fixture");
    description.fxId = id;
    description.fxVersion = 1;
    description.numParams = programs.first().size();
    PresetWriter writer(&file, description);
    int program = 0, parameter = 0;
    // The argument is ignored and the values are taken in order: with 3 parameters, the fourth
    // call returns programs[1][0]. Each program must hold as many values as the first.
    const auto draw = [&](int) {
        const float value = programs[program][parameter];
        if (++parameter == description.numParams) {
            parameter = 0;
            ++program;
        }
        return value;
    };
    return programs.size() == 1 ? writer.writeProgram(1, draw) : writer.writeBank(programs.size(), draw);
}
