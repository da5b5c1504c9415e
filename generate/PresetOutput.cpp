/*
 * Sends generated programs to disk as one file or as a folder of numbered files, chosen by the
 * trailing slash of the output. Both routes ask the values callback for the parameter values, let
 * a ProgramWriter put them into a QSaveFile, and commit only once the writer reports success.
 * Until that commit the old file stays as it was.
 */
#include "generate/PresetOutput.h"

#include "generate/ChunkReadBack.h"
#include "preset/PresetFormat.h"
#include "texts/WindowTexts.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>

namespace {

Status createFailure(const QString& path) {
    return Status::failure(WindowTexts::aboutFile(WindowTexts::presetCreateFailure().text, path));
}
} // namespace

bool PresetOutput::isFolder(const QString& output) {
    return output.endsWith(QLatin1Char('/'));
}

QString PresetOutput::folderFile(const QString& folder, int program) {
    // The number is padded to three digits but never cut: program 7 becomes 007.fxp and program
    // 1000 becomes 1000.fxp.
    return QDir(folder).filePath(QStringLiteral("%1.fxp").arg(program, kFolderDigits, 10, QLatin1Char('0')));
}

Result<QStringList> PresetOutput::write(const FxHeaderStruct& description, VstPluginHost& host,
                                        const QString& output, int bankPrograms,
                                        const ProgramWriter::Values& values,
                                        const ProgramWriter::Progress& progress) {
    // A folder needs at least one file, so 0 is raised to 1 here; writeFile gets the 0 itself,
    // which is how it tells a single program from a bank of one.
    if (isFolder(output))
        return writeFolder(description, host, output, std::max(1, bankPrograms), values, progress);
    return writeFile(description, host, output, bankPrograms, values, progress);
}

Result<QStringList> PresetOutput::writeFile(const FxHeaderStruct& description, VstPluginHost& host,
                                            const QString& output, int bankPrograms,
                                            const ProgramWriter::Values& values,
                                            const ProgramWriter::Progress& progress) {
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly))
        return createFailure(output);
    ProgramWriter writer(description, host);
    ProgramWriter::Result result = ProgramWriter::Result::WriteFailed;
    int held = 0;
    if (bankPrograms > 0) {
        result = writer.writeBank(&file, bankPrograms, values, progress, &held);
    } else {
        QVector<float> program;
        values(0, &program);
        result = writer.writeProgram(&file, PresetFormat::kProgramFileNumber, program);
    }
    // Tested before the other outcomes because nothing was generated, which needs its own message
    // and not the one about creating the file.
    if (result == ProgramWriter::Result::NoPrograms) {
        file.cancelWriting();
        return Status::failure(WindowTexts::bankRefused().text);
    }
    // held is compared with the count the writer gives for this bank, not with bankPrograms. With
    // 16 filled and 1 held, the bank is dropped although every byte was written.
    const int filled = writer.bankCount(bankPrograms);
    if (result == ProgramWriter::Result::Written && bankPrograms > 0 && held < filled) {
        file.cancelWriting();
        return Status::failure(ChunkReadBack::refusal(held, filled));
    }
    if (result != ProgramWriter::Result::Written) {
        file.cancelWriting();
        return createFailure(output);
    }
    if (!file.commit())
        return createFailure(output);
    return QStringList{output};
}

Result<QStringList> PresetOutput::writeFolder(const FxHeaderStruct& description, VstPluginHost& host,
                                              const QString& folder, int programs,
                                              const ProgramWriter::Values& values,
                                              const ProgramWriter::Progress& progress) {
    if (!QDir().mkpath(folder))
        return createFailure(folder);
    ProgramWriter writer(description, host);
    QStringList written;
    // Each file is committed by itself, so a failure at program 5 leaves 000.fxp to 004.fxp in
    // place and names 005.fxp.
    for (int p = 0; p < programs; ++p) {
        const QString path = folderFile(folder, p);
        QVector<float> program;
        values(p, &program);
        QSaveFile file(path);
        // When the open fails, the writer is not called.
        if (!file.open(QIODevice::WriteOnly) ||
            writer.writeProgram(&file, PresetFormat::kProgramFileNumber, program) !=
                ProgramWriter::Result::Written) {
            file.cancelWriting();
            return createFailure(path);
        }
        if (!file.commit())
            return createFailure(path);
        written << path;
        if (progress)
            progress(p + 1, programs);
    }
    return written;
}
