#pragma once

#include "preset/FxHeaderStruct.h"

#include <QString>

class VstPluginHost;

// How a plug-in library becomes a description, shared by the window's import and the batch tool.
class PluginDescription {
public:
    // Libraries are told from presets by the end of their name alone ("dll" or "so", no dot needed).
    static bool isLibraryName(const QString& fileName);
    // Asks the loaded plug-in for its ID, version, parameter count, name and chunk flag, in that order;
    // only a chunk plug-in keeps its library path, since only it needs the library again.
    static FxHeaderStruct fromLoadedPlugin(VstPluginHost& host, const QString& fileName);
    // The name of a description learnt from a preset when the user gives none.
    static QString unnamed();
};
