#pragma once

#include <QByteArray>

#include <fftw3.h>

#include <cstdint>
#include <vector>

struct RenderedAudio;

// The contact sheet's picture of one program, as levels: kWidth columns across its time, kHeight rows
// from 20 Hz up to half the rate on a logarithmic axis, each the peak level of the row's band around the
// column's time (all channels summed), one byte from 0 (kFloorDb or quieter) to 255 (a full-scale sine or
// louder). Computed once where the audio is, so that a sheet can be drawn from a few kilobytes.
class Spectrogram {
public:
    static constexpr int kWidth = 96;
    static constexpr int kHeight = 64;
    static constexpr int kLevels = 256;
    static constexpr double kLowestHz = 20.0;
    static constexpr double kFloorDb = -90.0;

    Spectrogram();
    ~Spectrogram();
    Spectrogram(const Spectrogram&) = delete;
    Spectrogram& operator=(const Spectrogram&) = delete;

    // kWidth * kHeight levels, row by row from the lowest frequency; all 0 for no audio. A sample that is not
    // finite counts as silence.
    QByteArray levels(const RenderedAudio& audio);
    // The same for a program whose frames come in order, a span at a time, as it is rendered: start with
    // the audio sized, add each span of complete frames (from is where the last one ended), then finish.
    void start(const RenderedAudio& audio);
    void add(const RenderedAudio& audio, int from, int to);
    QByteArray finish();
    // The level in dB that a byte stands for.
    static double levelDb(int level);
    // Where a frequency falls on the rows at a rate, in rows from the bottom (fractional).
    static double rowOf(double hz, int rate);

private:
    // Computes the columns whose windows lie in the frames mixed so far (all of them at the end).
    void computeColumns(bool all);
    // Mixes frames [from, to) again with the samples that are not finite taken as silence.
    void sanitize(const RenderedAudio& audio, int from, int to);

    std::vector<float> window;
    std::vector<float> scaledWindow;
    float windowSum = 0.0f;
    // The bits of the power thresholds between the levels: a power at or above thresholds[k] is at least
    // level k + 1; the last lies above every power. bucketLevel holds the level of the least power of each
    // bucket of powers that share their leading bits (a power's sign bit is clear): a bucket is narrower
    // than a level's step, so a power's level is its bucket's or the next.
    static constexpr int kBucketShift = 16;
    static constexpr int kBuckets = 1 << (32 - 1 - kBucketShift);
    std::vector<std::uint32_t> thresholds;
    std::vector<std::uint8_t> bucketLevel;
    // The mix of the program being drawn, with half a window of zeros at either end; its frames and
    // channels, the frames mixed and the columns done.
    std::vector<float> mono;
    int frames = 0;
    int channels = 0;
    int mixed = 0;
    int columns = 0;
    int rowLow[kHeight] = {};
    int rowHigh[kHeight] = {};
    QByteArray out;
    std::vector<std::uint32_t> power; // the bits of each bin's power
    float* frame = nullptr;
    fftwf_complex* spectrum = nullptr;
    fftwf_plan plan = nullptr;
};
