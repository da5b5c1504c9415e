#pragma once

#include "render/RenderSettings.h"

#include <QString>
#include <QStringList>

class QTextStream;
class RunFolder;
class VstPluginHost;

// Renders every program of a preset file into a folder (NNNN.wav per program, from 0000, programs.jsonl,
// sheet.png and the run.json that marks the folder as a render's) through a worker process, so that a
// program the plug-in crashes or hangs on costs only itself. Everything that can be refused is refused
// before the folder is touched; a failure later leaves the WAVs already complete and no programs.jsonl or
// sheet.png.
class RenderCommand {
public:
    // The worker's command line (oxlumen-batch worker LIBRARY render options) and the time one program may
    // take in it.
    struct Worker {
        QString program;
        QStringList arguments;
        int timeoutMs = 0;
    };

    // Progress bar (with showProgress), summary and errors go to err.
    RenderCommand(QTextStream& err, bool showProgress);

    // The process's exit status; errors are reported on one line. The plug-in is loaded in host, to check
    // the preset against it; overwrite lets the run replace an earlier render in dir.
    int run(VstPluginHost& host, const QString& presetPath, const QString& dir,
            const RenderSettings& settings, const Worker& worker, bool overwrite);

    // The folder render writes into.
    static RunFolder runFolder(const QString& dir);
    // Refuses, on one line, a folder that render may not write into: one that cannot be made or written,
    // or holds anything but an earlier render (and that one without overwrite). presetPath may lie in it.
    static bool checkFolder(RunFolder& folder, const QString& presetPath, bool overwrite, QString* error);

    static QString wavName(int number);
    static QString summary(int programs, double secondsEach, double elapsed, int silent, int notFinite,
                           int clipped, int crashed, int timedOut);

private:
    int fail(const QString& text);

    QTextStream& err;
    bool showProgress;
};
