#pragma once

#include "core/Result.h"
#include "worker/WorkerLaunch.h"

#include <QString>
#include <QStringList>

struct AuditionOptions;
class Console;
struct RenderOptions;
class RunFolder;
class VstPluginHost;

// Renders every program of a preset file into a folder (NNNN.wav per program, from 0000, programs.jsonl,
// sheet.png and the run.json that marks the folder as a render's) through a worker process, so that a
// program the plug-in crashes or hangs on costs only itself. Everything that can be refused is refused
// before the folder is touched; a failure later leaves the WAVs already complete and no programs.jsonl or
// sheet.png.
//
// The render command and --audition share it; progress bar, summary and errors go to the console.
class FolderRender {
public:
    explicit FolderRender(Console& console);

    // The process's exit status. The plug-in is loaded in host, to check the preset against it; overwrite
    // lets the run replace an earlier render in dir.
    int run(VstPluginHost& host, const QString& presetPath, const QString& dir, const RenderOptions& options,
            const WorkerLaunch& worker, bool overwrite);

    // Whether --audition could render the preset at output (which may lie in its folder) with the plug-in
    // library loaded in host; checked before the preset is written.
    static Status canAudition(VstPluginHost& host, const QString& library, const AuditionOptions& audition,
                              const QString& output);
    // Renders the preset written at output into --audition's folder; the exit status.
    int audition(VstPluginHost& host, const QString& library, const AuditionOptions& audition,
                 const QString& output, const RenderOptions& options);
    // The folder render writes into.
    static RunFolder runFolder(const QString& dir);
    // Refuses, on one line, a folder that render may not write into: one that cannot be made or written,
    // or holds anything but an earlier render (and that one without overwrite). presetPath may lie in it.
    static bool checkFolder(RunFolder& folder, const QString& presetPath, bool overwrite, QString* error);

    static QString wavName(int number);
    static QString summary(int programs, double secondsEach, double elapsed, int silent, int notFinite,
                           int clipped, int crashed, int timedOut);

private:
    Console& console;
};
