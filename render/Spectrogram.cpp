#include "render/Spectrogram.h"

#include "render/RenderedAudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr int kFftSize = 2048;
constexpr int kBins = kFftSize / 2 + 1;
constexpr double kTwoPi = 6.283185307179586;
} // namespace

Spectrogram::Spectrogram() {
    window.resize(kFftSize);
    for (int i = 0; i < kFftSize; ++i) {
        window[std::size_t(i)] = float(0.5 - 0.5 * std::cos(kTwoPi * i / (kFftSize - 1)));
        windowSum += window[std::size_t(i)];
    }
    // Level k stands for levelDb(k); a power is rounded to the nearest level.
    thresholds.resize(kLevels - 1);
    for (int k = 0; k + 1 < kLevels; ++k)
        thresholds[std::size_t(k)] = float(std::pow(10.0, (levelDb(k) + levelDb(k + 1)) / 2.0 / 10.0));
    power.resize(kBins);
    scaledWindow.resize(kFftSize);
    frame = fftwf_alloc_real(kFftSize);
    spectrum = fftwf_alloc_complex(kBins);
    if (frame != nullptr && spectrum != nullptr)
        plan = fftwf_plan_dft_r2c_1d(kFftSize, frame, spectrum, FFTW_ESTIMATE);
}

Spectrogram::~Spectrogram() {
    if (plan != nullptr)
        fftwf_destroy_plan(plan);
    fftwf_free(frame);
    fftwf_free(spectrum);
}

double Spectrogram::levelDb(int level) {
    return kFloorDb - kFloorDb * level / (kLevels - 1);
}

double Spectrogram::rowOf(double hz, int rate) {
    return kHeight * std::log(hz / kLowestHz) / std::log(rate / 2.0 / kLowestHz);
}

QByteArray Spectrogram::levels(const RenderedAudio& audio) {
    QByteArray out(kWidth * kHeight, '\0');
    const int frames = audio.frames();
    const int channels = audio.channels.size();
    if (plan == nullptr || frames == 0 || channels == 0 || audio.rate <= 0)
        return out;
    // Bin ranges of the rows, evenly spaced on a logarithmic axis.
    const double ratio = audio.rate / 2.0 / kLowestHz;
    int rowLow[kHeight], rowHigh[kHeight];
    for (int row = 0; row < kHeight; ++row) {
        const double low = kLowestHz * std::pow(ratio, double(row) / kHeight);
        const double high = kLowestHz * std::pow(ratio, double(row + 1) / kHeight);
        rowLow[row] = std::clamp(int(std::lround(low * kFftSize / audio.rate)), 0, kBins - 1);
        rowHigh[row] = std::clamp(int(std::lround(high * kFftSize / audio.rate)), rowLow[row], kBins - 1);
    }
    const int lastBin = rowHigh[kHeight - 1];
    // The mix, with half a window of zeros at either end so that every column's window lies inside it;
    // the window carries the scale that makes a full-scale sine read 0 dB.
    constexpr int kPad = kFftSize / 2;
    mono.resize(std::size_t(frames) + kFftSize);
    std::fill(mono.begin(), mono.begin() + kPad, 0.0f);
    std::fill(mono.end() - kPad, mono.end(), 0.0f);
    float* __restrict mix = mono.data() + kPad;
    std::copy_n(audio.channels[0].constData(), frames, mix);
    for (int c = 1; c < channels; ++c) {
        const float* __restrict source = audio.channels[c].constData();
        for (int i = 0; i < frames; ++i)
            mix[i] += source[i];
    }
    const float gain = 2.0f / windowSum / float(channels);
    for (int i = 0; i < kFftSize; ++i)
        scaledWindow[std::size_t(i)] = window[std::size_t(i)] * gain;
    float* __restrict in = frame;
    std::uint32_t* __restrict bins = power.data();
    const float* __restrict w = scaledWindow.data();
    uchar* levelsOut = reinterpret_cast<uchar*>(out.data());
    for (int x = 0; x < kWidth; ++x) {
        const float* __restrict start = mix + int((x + 0.5) * frames / kWidth) - kPad;
        for (int i = 0; i < kFftSize; ++i)
            in[i] = start[i] * w[i];
        fftwf_execute(plan);
        const fftwf_complex* __restrict s = spectrum;
        // Powers are never negative, so their bits compare as the values do, in integer code that vectorises.
        for (int bin = 0; bin <= lastBin; ++bin) {
            const float p = s[bin][0] * s[bin][0] + s[bin][1] * s[bin][1];
            std::memcpy(&bins[bin], &p, sizeof p);
        }
        for (int row = 0; row < kHeight; ++row) {
            std::uint32_t peakBits = 0;
            for (int bin = rowLow[row]; bin <= rowHigh[row]; ++bin)
                peakBits = std::max(peakBits, bins[bin]);
            float peak;
            std::memcpy(&peak, &peakBits, sizeof peak);
            const int level =
                int(std::upper_bound(thresholds.begin(), thresholds.end(), peak) - thresholds.begin());
            levelsOut[row * kWidth + x] = uchar(level);
        }
    }
    return out;
}
