#pragma once

#include "core/Result.h"

#include <QVector>

// Where a target's first note lies in its samples, from its envelope: the onset (aubio's first onset,
// taken back to the first sample that rises above the floor), the end of the held part (the knee where
// the envelope, fitted by two lines in dB from its peak on, turns into the release) and the end of the
// sound (the last moment its envelope stands above the floor). The floor is kFloorDb under the envelope's
// peak, or above the recording's noise where that is louder.
class TargetSpan {
public:
    int onset = 0;
    int heldEnd = 0;
    int end = 0;
    // The RMS of the recording's noise, its quietest kNoiseSeconds (0 when it has none).
    double noiseRms = 0.0;
    // How far under the peak sample the onset's first sample rose above the floor.
    double onsetDb = kFloorDb;

    static Result<TargetSpan> of(const QVector<float>& mono, int rate);

    static constexpr double kFloorDb = 60.0;
    // The envelope's frame: RMS over this many seconds, frame after frame.
    static constexpr double kFrameSeconds = 0.005;
    static constexpr double kNoiseSeconds = 0.05;
    // The quietest stretch is noise when the recording stays within kPlateauDb of it for kPlateauSeconds,
    // kNoiseUnderPeakDb or more under the peak.
    static constexpr double kPlateauDb = 3.0;
    static constexpr double kPlateauSeconds = 0.2;
    static constexpr double kNoiseUnderPeakDb = 20.0;
    // A release must fit the envelope this much better than one line from the peak to the end does.
    static constexpr double kKneeGain = 0.5;
};
