#pragma once

#include "batch/BatchArguments.h"
#include "preset/FxHeaderStruct.h"
#include "recipe/ProgramWriter.h"

class QTextStream;
class VstPluginHost;

// breed and morph: the values of their programs from the parent presets (read as --around reads a preset),
// for the caller to write as generate writes its draws. The plug-in is described by the caller.
class BreedCommand {
public:
    BreedCommand(QTextStream& err, VstPluginHost& host);

    // Children of every program of every parent; false once the failure was reported.
    bool breed(const BatchArguments& arguments, const FxHeaderStruct& description, int seed,
               ProgramWriter::Values* values);
    // The steps from program --program-a of A to --program-b of B.
    bool morph(const BatchArguments& arguments, const FxHeaderStruct& description,
               ProgramWriter::Values* values);

private:
    bool fail(const QString& text);

    QTextStream& err;
    VstPluginHost& host;
};
