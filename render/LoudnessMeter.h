#pragma once

#include <ebur128.h>

#include <QString>

#include <vector>

struct RenderedAudio;

// The integrated loudness (EBU R 128, libebur128's mode I) of a program whose frames come in order, a span
// at a time, as it is rendered: the first six channels, a sample that is not finite counted as silence, a
// program shorter than a gating block followed by silence up to one. The frames reach libebur128 in the
// same pieces however the spans fall, so the loudness does not depend on them; a silence that only the
// gate would leave out does not reach it at all.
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
    // The same of the samples of a WAV file, read a piece at a time: for a WAV that WavWriter wrote, what
    // of() gives of the audio it was written from. False with a one-line error when it cannot be read.
    static bool ofWav(const QString& path, double* lufs, QString* error);

private:
    void begin(int channelCount, int rate);
    // Feeds `count` frames of `fileChannels` interleaved channels (of which the first are metered), the
    // frames from `real` on as silence; the next piece of the program.
    void feedInterleaved(const float* samples, int fileChannels, int real, int count);
    // Feeds frames [start, start + count) to the meter, those at or past `frames` as silence.
    void feed(const RenderedAudio& audio, int start, int count, int frames);
    // Hands `count` interleaved frames of the metered channels to libebur128, or holds them back while
    // they and the meter are silent (see kHeldBelowLufs).
    void give(const float* samples, int count);
    void release();
    // The integrated loudness of what was fed, minus infinity when the meter failed or found none.
    double global() const;

    ebur128_state* meter = nullptr;
    int channels = 0;
    int fed = 0;
    // Frames of silence fed in a row, and frames of silence held back since; a gating block's frames.
    int silenceFed = 0;
    int held = 0;
    int gateFrames = 0;
    bool failed = false;
    std::vector<float> interleaved;
    std::vector<float> zeros;
};
