#pragma once

#include "core/Result.h"
#include "preset/FxHeaderStruct.h"

#include <QString>

class VstPluginHost;

// Learns a plug-in from a file as the window's import does: a library through the host, a value preset
// from its header. Failures carry the window's own words, with the file.
class PluginSource {
public:
    // Loads the library into host and describes it; a library that does not load is unloaded again.
    static Result<FxHeaderStruct> library(VstPluginHost& host, const QString& file);
    // The description of a value preset, named name (the window's fallback when empty).
    static Result<FxHeaderStruct> preset(const QString& file, const QString& name);
    // A library or a preset, told apart by the file's name.
    static Result<FxHeaderStruct> any(VstPluginHost& host, const QString& file, const QString& name);
    // As library() and any(), refusing a plug-in the window would not generate for.
    static Result<FxHeaderStruct> usableLibrary(VstPluginHost& host, const QString& file);
    static Result<FxHeaderStruct> usableAny(VstPluginHost& host, const QString& file, const QString& name);
    // Refuses a description the window would keep its generate command disabled for, saying which kind of
    // file failed.
    static Status usable(const FxHeaderStruct& description, const QString& file);

private:
    static Result<FxHeaderStruct> checked(const Result<FxHeaderStruct>& described, const QString& file);
};
