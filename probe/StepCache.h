#pragma once

#include "core/Result.h"
#include "probe/ParameterSteps.h"

#include <QString>

class VstPluginHost;

// The steps of a plug-in kept in a JSON file per plug-in ID and version, since a sweep costs 201 display
// requests per parameter. A file is used only for the very plug-in it was written for (ID, version, name,
// parameter count); a damaged or foreign one is swept again and replaced, and files are replaced whole.
class StepCache {
public:
    // What a file must have been written for.
    struct Key {
        int uniqueId = 0;
        int version = 0;
        QString name;
        int parameters = 0;

        static Key of(VstPluginHost& host);
    };

    // The plug-in's file in folder.
    static QString filePath(const QString& folder, const Key& key);
    // The steps the file keeps for key, or why it holds none that can be used.
    static Result<ParameterSteps> read(const QString& path, const Key& key);
    static Status write(const QString& path, const Key& key, const ParameterSteps& steps);

    // The loaded plug-in's steps from its file in folder, or swept and written there; *saved tells whether a
    // sweep's steps could be written (success when read from the file).
    static ParameterSteps stepsOf(VstPluginHost& host, const QString& folder, Status* saved);
};
