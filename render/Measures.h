#pragma once

#include "render/RenderedAudio.h"

// What the samples of one rendered program say about it.
struct Measures {
    // Minus infinity for a program of zeros (and loudness also for one too short or quiet to be gated).
    double peakDbfs = 0.0;
    double loudnessLufs = 0.0; // integrated loudness by EBU R 128
    bool finite = true;        // no sample was NaN or infinite
    bool silent = false;       // loudness below kSilentLufs or peak below kSilentDbfs
    bool clipped = false;      // a sample's magnitude exceeds 1.0

    static constexpr double kSilentLufs = -70.0;
    static constexpr double kSilentDbfs = -60.0;

    // Measures audio; replaces its non-finite samples by 0 first, so they are written as silence.
    static Measures take(RenderedAudio* audio);
};
