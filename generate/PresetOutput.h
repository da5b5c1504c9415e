#pragma once

#include "core/Result.h"
#include "preset/FxHeaderStruct.h"
#include "recipe/ProgramWriter.h"

#include <QString>
#include <QStringList>

class VstPluginHost;

// Writes the programs a command made: a program file, a bank, or, for an output that ends in a slash, a
// folder of program files DIR/000.fxp, DIR/001.fxp, ... (the way out for plug-ins whose bank chunk
// cannot hold their programs). Each file is replaced only by a complete one; a failure leaves it as it
// was.
class PresetOutput {
public:
    static constexpr int kFolderDigits = 3;

    // bankPrograms 0 asks for one program. The files written, or the failure in the window's words.
    static Result<QStringList> write(const FxHeaderStruct& description, VstPluginHost& host,
                                     const QString& output, int bankPrograms,
                                     const ProgramWriter::Values& values,
                                     const ProgramWriter::Progress& progress = ProgramWriter::Progress());
    static bool isFolder(const QString& output);
    // The program file of program (from 0) in folder.
    static QString folderFile(const QString& folder, int program);

private:
    static Result<QStringList> writeFile(const FxHeaderStruct& description, VstPluginHost& host,
                                         const QString& output, int bankPrograms,
                                         const ProgramWriter::Values& values,
                                         const ProgramWriter::Progress& progress);
    static Result<QStringList> writeFolder(const FxHeaderStruct& description, VstPluginHost& host,
                                           const QString& folder, int programs,
                                           const ProgramWriter::Values& values,
                                           const ProgramWriter::Progress& progress);
};
