#pragma once

#include "render/RenderSettings.h"
#include "worker/WorkerLaunch.h"

#include <QString>

class QTextStream;
class VstPluginHost;

// The render command's words around RenderRun: the progress bar, the loss lines, the summary line and the
// failure line.
class RenderCommand {
public:
    // Progress bar (with showProgress), summary and errors go to err.
    RenderCommand(QTextStream& err, bool showProgress);

    // The process's exit status; errors are reported on one line. The plug-in is loaded in host, to check
    // the preset against it; overwrite lets the run replace an earlier render in dir.
    int run(VstPluginHost& host, const QString& presetPath, const QString& dir,
            const RenderSettings& settings, const WorkerLaunch& worker, bool overwrite);

private:
    int fail(const QString& text);

    QTextStream& err;
    bool showProgress;
};
