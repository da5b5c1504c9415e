#pragma once

#include "render/RenderSettings.h"

#include <QString>

class QTextStream;
class VstPluginHost;

// Renders every program of a preset file through the loaded plug-in into a folder: NNNN.wav per program,
// programs.jsonl and sheet.png. Everything that can be refused is refused before the folder is touched; a
// failure later leaves the WAVs already complete and no programs.jsonl or sheet.png.
class RenderCommand {
public:
    // Progress bar (with showProgress), summary and errors go to err.
    RenderCommand(QTextStream& err, bool showProgress);

    // The process's exit status; errors are reported on one line.
    int run(VstPluginHost& host, const QString& presetPath, const QString& dir,
            const RenderSettings& settings);

    static QString wavName(int number);
    static QString summary(int programs, double secondsEach, double elapsed, int silent, int notFinite,
                           int clipped);

private:
    int fail(const QString& text);

    QTextStream& err;
    bool showProgress;
};
