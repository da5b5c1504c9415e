#pragma once

#include "batch/MatchCommand.h"
#include "core/Result.h"
#include "render/RenderSettings.h"
#include "render/RenderedAudio.h"
#include "target/Target.h"

#include <QStringList>

// The target as match compares it, and what was found in it: read and prepared for the plug-in's
// outputs, refused in one line when nothing can be matched to it.
class MatchTarget {
public:
    // What the workers compare with: the prepared note, or the whole file for --distance stft.
    RenderedAudio compared;
    Target found;
    // An explicit --note more than a semitone from the target's pitch, said once nothing refuses the match.
    QStringList warnings;

    // The render settings take the target's rate (or the --rate it is brought to), and the note, length and
    // tail found in it where they were not given.
    static Result<MatchTarget> read(const MatchCommand::Options& options, int outputs,
                                    RenderSettings* settings);
    // The render options passed on to the workers: those given, and those found in the target.
    static QStringList workerRenderOptions(const MatchCommand::Options& options);
};
