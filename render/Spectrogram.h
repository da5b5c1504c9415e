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

    // kWidth * kHeight levels, row by row from the lowest frequency; all 0 for no audio.
    QByteArray levels(const RenderedAudio& audio);
    // The level in dB that a byte stands for.
    static double levelDb(int level);
    // Where a frequency falls on the rows at a rate, in rows from the bottom (fractional).
    static double rowOf(double hz, int rate);

private:
    std::vector<float> window;
    std::vector<float> scaledWindow;
    float windowSum = 0.0f;
    // Power thresholds between the levels: a peak at or above thresholds[k] is at least level k + 1.
    std::vector<float> thresholds;
    std::vector<float> mono;
    std::vector<std::uint32_t> power; // the bits of each bin's power
    float* frame = nullptr;
    fftwf_complex* spectrum = nullptr;
    fftwf_plan plan = nullptr;
};
