#pragma once

#include "render/RenderedAudio.h"

#include <cstdint>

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
    // The peak and the finiteness of a program's samples, taken a span at a time while it is rendered.
    struct Scan {
        std::uint32_t peakBits = 0; // of the largest magnitude, a sample that is not finite taken as 0
        bool finite = true;
        void add(const RenderedAudio& audio, int from, int to);
    };
    // The same with the loudness that a LoudnessMeter took of audio while it was rendered, and its scan.
    static Measures take(RenderedAudio* audio, double loudnessLufs);
    static Measures take(RenderedAudio* audio, double loudnessLufs, const Scan& scan);
    // Gives the measures the loudness taken apart from them (of the program's WAV), and silent with it.
    void setLoudness(double lufs);
};
