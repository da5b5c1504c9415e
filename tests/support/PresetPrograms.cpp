/*
 * Turns a preset file into one list of parameter values per program. Presets that store plain
 * values are copied from the parsed file, while chunk presets pass through a plug-in host that
 * loads the library, takes the chunk and reports its parameters.
 */
#include "PresetPrograms.h"

#include "FileBytes.h"

#include "host/VstPluginHost.h"
#include "preset/PresetContents.h"

bool presetPrograms(const QString& presetPath, const QString& library, QVector<QVector<float>>* programs,
                    QString* error) {
    PresetContents preset;
    if (PresetContents::parse(fileBytes(presetPath), &preset) != PresetContents::Status::Ok) {
        *error = presetPath + QStringLiteral(": not a whole preset");
        return false;
    }
    // Cleared once the parse has succeeded, so an unreadable preset leaves the caller's list
    // alone, while a library that fails to load leaves it empty.
    programs->clear();
    if (!preset.isChunk()) {
        for (const PresetContents::Program& program : preset.programs)
            programs->append(program.values);
        return true;
    }
    VstPluginHost host;
    if (host.load(library) != 0) {
        *error = library + QStringLiteral(": does not load");
        return false;
    }
    const bool bank = preset.kind == PresetContents::Kind::BankChunk;
    if (bank)
        host.setBankChunk(preset.chunk.constData(), preset.chunk.size());
    else
        host.setProgramChunk(preset.chunk.constData(), preset.chunk.size());
    // A program chunk holds a single program, so nothing is selected for it.
    const int count = bank ? preset.numPrograms : 1;
    for (int p = 0; p < count; ++p) {
        if (bank)
            host.setProgram(p);
        QVector<float> values(host.numParams());
        for (int i = 0; i < values.size(); ++i)
            values[i] = host.getParameter(i);
        programs->append(values);
    }
    return true;
}
