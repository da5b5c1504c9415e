#pragma once

#include "preset/FxHeaderStruct.h"

#include <QVector>

#include <functional>

class QIODevice;
class VstPluginHost;

// Writes a program (.fxp) or bank (.fxb) from given per-program values, with the window's program names
// and layouts: value kinds through PresetWriter; chunk kinds by pushing the values into the loaded plug-in
// (setProgram, setParameter and setProgramName for each program) and writing the chunk it returns.
class ProgramWriter {
public:
    enum class Result {
        Written,
        WriteFailed, // the device refused or shortened a write, or the record cannot be represented
        NoPrograms,  // chunk bank only: the plug-in reports no programs; nothing written
    };
    // The values of program p (0-based) into values, one per parameter.
    using Values = std::function<void(int program, QVector<float>* values)>;
    // Told after each program made: value runs 1 .. maximum (the programs written).
    using Progress = std::function<void(int value, int maximum)>;

    // Keeps a reference to the host, which must outlive the writer; the description is copied.
    ProgramWriter(const FxHeaderStruct& description, VstPluginHost& host);

    // A program file numbered number (the window's files carry 1) holding values.
    Result writeProgram(QIODevice* device, int number, const QVector<float>& values);
    // A bank of count programs numbered from 0; a chunk bank holds at most the plug-in's program count.
    // With held, *held counts the programs the bank gives back: a chunk bank is loaded back into the
    // plug-in and compared with what the plug-in reported once each program was filled (0 for an empty
    // chunk); a value bank holds all it wrote.
    Result writeBank(QIODevice* device, int count, const Values& values,
                     const Progress& progress = Progress(), int* held = nullptr);
    // The number of programs a bank of count programs holds.
    int bankCount(int count) const;

private:
    // Makes the plug-in's program for number current (ChunkProgram), pushes values into it and names it.
    void pushProgram(int number, const QVector<float>& values);

    FxHeaderStruct description;
    VstPluginHost& host;
};
