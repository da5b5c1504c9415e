#pragma once

#include "core/Result.h"

#include <QVector>

// Where a target's first note lies in its samples, from its envelope: the onset (aubio's first onset,
// taken back to the first sample that rises above the floor), the end of the held part (the knee where
// the envelope, fitted by two lines in dB from its peak on, turns into the release) and the end of the
// sound (the last moment its envelope stands above the floor). The floor is kFloorDb under the envelope's
// peak, or above the noise before the onset where that is louder.
class TargetSpan {
public:
    int onset = 0;
    int heldEnd = 0;
    int end = 0;

    static Result<TargetSpan> of(const QVector<float>& mono, int rate);

    static constexpr double kFloorDb = 60.0;
    // The envelope's frame: RMS over this many seconds, frame after frame.
    static constexpr double kFrameSeconds = 0.005;
    // How far before aubio's onset the note's first sample is looked for.
    static constexpr double kLookBackSeconds = 0.03;
    // A release must fit the envelope this much better than one line from the peak to the end does.
    static constexpr double kKneeGain = 0.5;
};
