/*
 * Fills a preset description by questioning a plug-in the host has already loaded, and decides
 * from the file name alone whether a file needs loading at all.
 */
#include "generate/PluginDescription.h"

#include "host/VstPluginHost.h"

// The match is case-sensitive: "synth.dll" counts as a library, "SYNTH.DLL" does not.
bool PluginDescription::isLibraryName(const QString& fileName) {
    return fileName.endsWith(QLatin1String("dll")) || fileName.endsWith(QLatin1String("so"));
}

FxHeaderStruct PluginDescription::fromLoadedPlugin(VstPluginHost& host, const QString& fileName) {
    FxHeaderStruct description;
    char id[5];
    idToChars(host.uniqueId(), id);
    description.fxId = fxIdFromBytes(id);
    description.fxVersion = host.vendorVersion();
    description.numParams = host.numParams();
    description.name = host.effectName();
    description.isChunk = host.programsAreChunks();
    if (description.isChunk)
        description.fxPath = fileName;
    return description;
}

QString PluginDescription::unnamed() {
    return QStringLiteral("Invalid name");
}
