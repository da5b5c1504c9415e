#pragma once

#include "core/Result.h"
#include "worker/WorkerLaunch.h"

#include <QString>

struct AuditionOptions;
class Console;
struct RenderOptions;
class VstPluginHost;

// Renders every program of a preset file into a folder (render/RenderRun) and reports it: the progress
// bar, each program lost, the summary line or the one failure line. The render command and --audition
// share it.
class FolderRender {
public:
    explicit FolderRender(Console& console);

    // The exit status. The plug-in is loaded in host, to check the preset against it; overwrite lets the
    // run replace an earlier render in dir; jobs workers share the bank.
    int run(VstPluginHost& host, const QString& presetPath, const QString& dir, const RenderOptions& options,
            const WorkerLaunch& worker, bool overwrite, int jobs);
    // Whether --audition could render the preset at output (which may lie in its folder) with the plug-in
    // library loaded in host; checked before the preset is written.
    static Status canAudition(VstPluginHost& host, const QString& library, const AuditionOptions& audition,
                              const QString& output);
    // Renders the preset written at output into --audition's folder; the exit status.
    int audition(VstPluginHost& host, const QString& library, const AuditionOptions& audition,
                 const QString& output, const RenderOptions& options);

private:
    Console& console;
};
