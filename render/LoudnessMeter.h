#pragma once

#include <ebur128.h>

#include <vector>

struct RenderedAudio;

// The integrated loudness (EBU R 128, libebur128's mode I) of a program whose frames come in order, a span
// at a time, as it is rendered: the first six channels, a sample that is not finite counted as silence, a
// program shorter than a gating block followed by silence up to one. The frames reach libebur128 in the
// same pieces however the spans fall, so the loudness does not depend on them.
class LoudnessMeter {
public:
    LoudnessMeter() = default;
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    // Starts a program of audio's channel count and rate.
    void start(const RenderedAudio& audio);
    // Frames [from, to) of audio are complete; from is where the last span ended.
    void add(const RenderedAudio& audio, int from, int to);
    // The loudness of all of audio's frames, minus infinity for none (or a meter that failed).
    double finish(const RenderedAudio& audio);

    // The loudness of a whole program at once.
    static double of(const RenderedAudio& audio);

private:
    // Feeds frames [start, start + count) to the meter, those at or past `frames` as silence.
    void feed(const RenderedAudio& audio, int start, int count, int frames);
    void release();

    ebur128_state* meter = nullptr;
    int channels = 0;
    int fed = 0;
    bool failed = false;
    std::vector<float> interleaved;
};
