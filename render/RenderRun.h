#pragma once

#include "core/Result.h"
#include "render/RenderSettings.h"
#include "render/RunFolder.h"
#include "worker/WorkerLaunch.h"

#include <QString>

#include <functional>

class VstPluginHost;

// Renders every program of a preset file into a folder (NNNN.wav per program, from 0000, programs.jsonl,
// sheet.png and the run.json that marks the folder as a render's) through a worker process, so that a
// program the plug-in crashes or hangs on costs only itself. The bank plays on one instance, program after
// program, as in a host. Everything that can be refused is refused before the folder is touched; a failure
// later leaves the WAVs already complete and no programs.jsonl or sheet.png.
struct RenderRun {
    // What a finished run rendered, for its summary line.
    struct Counts {
        int rendered = 0;
        int silent = 0;
        int notFinite = 0;
        int clipped = 0;
        int crashed = 0;
        int timedOut = 0;
        // From the folder's preparation to the last file.
        double seconds = 0.0;
    };
    // Programs done so far, of count.
    using Progress = std::function<void(int done, int count)>;
    // One line per program lost ("program 3: crashed (SIGSEGV)"), told once a program has rendered: a
    // run in which nothing renders ends with its one line instead.
    using Losses = std::function<void(const QString& line)>;

    QString presetPath;
    QString dir;
    RenderSettings settings;
    WorkerLaunch worker;
    // Worker processes, each playing its share of the bank (program i on worker i mod jobs) on one instance.
    int jobs = 1;
    // Lets the run replace an earlier render in dir.
    bool overwrite = false;
    Progress progress;
    Losses losses;

    // The plug-in is loaded in host, to check the preset against it.
    Result<Counts> run(VstPluginHost& host) const;

    // The folder render writes into.
    static RunFolder runFolder(const QString& dir);
    // Refuses a folder that render may not write into: one that cannot be made or written, or holds
    // anything but an earlier render (and that one without overwrite). presetPath may lie in it.
    static Status checkFolder(RunFolder& folder, const QString& presetPath, bool overwrite);
    static QString wavName(int number);
};
