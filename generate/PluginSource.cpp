/*
 * Turns a file into a plug-in description or a failure worded for the user. The file's name picks
 * the route: a library is loaded into the caller's host and questioned there, anything else is
 * read as a preset header without the host. The usable variants take the same route and then pass
 * its outcome through one shared validity check.
 */
#include "generate/PluginSource.h"

#include "generate/PluginDescription.h"
#include "host/VstPluginHost.h"
#include "preset/FxHeader.h"
#include "preset/PresetReader.h"
#include "texts/WindowTexts.h"

#include <QFile>

namespace {
// The load code whose window text says the file is no usable plug-in.
constexpr int kNotAPluginCode = 4;
} // namespace

// An earlier failure goes through unchanged, so the user sees the load or read error and not the
// validity one.
Result<FxHeaderStruct> PluginSource::checked(const Result<FxHeaderStruct>& described, const QString& file) {
    if (!described)
        return described;
    const Status status = usable(described.value(), file);
    if (!status)
        return status;
    return described;
}

Result<FxHeaderStruct> PluginSource::library(VstPluginHost& host, const QString& file) {
    const int code = host.load(file);
    if (code != 0) {
        host.unload();
        return Status::failure(WindowTexts::loadErrorText(code, file));
    }
    // The library stays loaded in host from here on, also when checked() then refuses the
    // description.
    return PluginDescription::fromLoadedPlugin(host, file);
}

Result<FxHeaderStruct> PluginSource::preset(const QString& file, const QString& name) {
    QFile preset(file);
    if (!preset.open(QIODevice::ReadOnly))
        return Status::failure(WindowTexts::aboutFile(WindowTexts::presetOpenFailure().text, file));
    const PresetReader::Result read = PresetReader::read(&preset);
    if (read.status != PresetReader::Status::Ok) {
        const QString text = WindowTexts::presetReadMessage(read.status).text;
        // The chunk message already says what to give instead; the others say nothing of the file.
        return Status::failure(
            read.status == PresetReader::Status::ChunkKind ? text : WindowTexts::aboutFile(text, file));
    }
    FxHeaderStruct description;
    description.name = name.isEmpty() ? PluginDescription::unnamed() : name;
    description.fxId = read.fxId;
    description.fxVersion = read.fxVersion;
    description.numParams = read.numParams;
    // Chunk presets have already ended above with ChunkKind, so only presets of plain values get
    // here, and fxPath is left unset.
    description.isChunk = false;
    return description;
}

Result<FxHeaderStruct> PluginSource::any(VstPluginHost& host, const QString& file, const QString& name) {
    return PluginDescription::isLibraryName(file) ? library(host, file) : preset(file, name);
}

Result<FxHeaderStruct> PluginSource::usableLibrary(VstPluginHost& host, const QString& file) {
    return checked(library(host, file), file);
}

Result<FxHeaderStruct> PluginSource::usableAny(VstPluginHost& host, const QString& file,
                                               const QString& name) {
    return checked(any(host, file, name), file);
}

Status PluginSource::usable(const FxHeaderStruct& description, const QString& file) {
    if (FxHeader::isValid(description))
        return Status::success();
    // The file's name decides the wording again: a library that loaded but gave an invalid
    // description reads like load code 4, a preset like one of a foreign kind.
    if (PluginDescription::isLibraryName(file))
        return Status::failure(WindowTexts::loadErrorText(kNotAPluginCode, file));
    return Status::failure(
        WindowTexts::aboutFile(WindowTexts::presetReadMessage(PresetReader::Status::ForeignKind).text, file));
}
