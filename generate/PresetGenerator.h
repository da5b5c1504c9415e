#pragma once

#include "params/ParamManager.h"
#include "preset/FxHeaderStruct.h"

#include <functional>
#include <vector>

class QIODevice;
class VstPluginHost;

// Produces the four preset kinds from a description, the parameter settings and, for the chunk kinds, the
// loaded plug-in. Plain code with no widgets, shared by the window and the batch tool. Every writer writes
// the whole file to an open device in offset order and leaves the device open; a device that refuses or
// shortens a write ends the operation with a failure.
class PresetGenerator {
public:
    enum class Result {
        Written,
        WriteFailed, // the device refused or shortened a write, or the record cannot be represented
        NoPrograms,  // chunk bank only: the plug-in reports no programs (or none is loaded); nothing written
    };

    // Told how far a chunk bank has come: value runs 0 .. maximum, maximum being the programs generated + 1.
    // Called once per generated program (value = its number) and once at the end (value = maximum).
    using Progress = std::function<void(int value, int maximum)>;

    // Keeps references; all three must outlive the generator. Only fxId, fxVersion and numParams of the
    // description are used.
    PresetGenerator(const FxHeaderStruct& description, ParamManager& params, VstPluginHost& host);

    // An "FxCk" program named "OXL " + number, one fresh draw per parameter. The plug-in is not involved.
    bool writeProgram(QIODevice* device, int number);
    // Draws pushed into the plug-in's program for number (ChunkProgram; program 1 of a window's file),
    // which is then named "OXL " + number; writes an "FPCh" program named "Oxlumen " + number around the
    // program chunk the plug-in returns.
    bool writeProgramChunk(QIODevice* device, int number);
    // An "FxBk" bank of count "FxCk" programs numbered from 0, each with its own draws.
    bool writeBank(QIODevice* device, int count);
    // Fills the plug-in's programs 0 .. n-1 (n = count limited to the plug-in's program count) with draws
    // and the names "OXL " + number, then writes an "FBCh" bank around the bank chunk the plug-in returns.
    // With no program to generate, returns NoPrograms at once: the device and progress see nothing.
    // With held, the written bank chunk is then loaded back into the plug-in and *held counts the programs
    // it gives back as the plug-in reported them once filled (0 for an empty chunk).
    Result writeBankChunk(QIODevice* device, int count, const Progress& progress = Progress(),
                          int* held = nullptr);

    // The number of programs a chunk bank of count programs generates with the loaded plug-in.
    int bankChunkCount(int count) const;

private:
    // Draws the values of plan into a program record's value field.
    void drawInto(char* field, const std::vector<ParamManager::DrawRun>& plan);
    // The plan of the values pushed into the plug-in: one per parameter both have.
    std::vector<ParamManager::DrawRun> pushPlan() const;
    // Makes the plug-in's program for number current (ChunkProgram), draws one value per parameter of plan
    // into it and names it "OXL " + number.
    void fillProgram(int number, const std::vector<ParamManager::DrawRun>& plan);

    FxHeaderStruct description;
    ParamManager& params;
    VstPluginHost& host;
};
