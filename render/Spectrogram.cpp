#include "render/Spectrogram.h"

#include "render/RenderedAudio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
constexpr int kFftSize = 2048;
constexpr int kBins = kFftSize / 2 + 1;
constexpr int kPad = kFftSize / 2;
constexpr double kTwoPi = 6.283185307179586;
constexpr std::uint32_t kExponent = 0x7f800000u;
constexpr std::uint32_t kMagnitude = 0x7fffffffu;

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool finite(float sample) {
    return (bitsOf(sample) & kExponent) != kExponent;
}
} // namespace

Spectrogram::Spectrogram() {
    window.resize(kFftSize);
    for (int i = 0; i < kFftSize; ++i) {
        window[std::size_t(i)] = float(0.5 - 0.5 * std::cos(kTwoPi * i / (kFftSize - 1)));
        windowSum += window[std::size_t(i)];
    }
    // Level k stands for levelDb(k); a power is rounded to the nearest level. Powers are never negative, so
    // their bits compare as the values do (a power that is not a number above every threshold).
    thresholds.resize(kLevels);
    for (int k = 0; k + 1 < kLevels; ++k)
        thresholds[std::size_t(k)] =
            bitsOf(float(std::pow(10.0, (levelDb(k) + levelDb(k + 1)) / 2.0 / 10.0)));
    thresholds[kLevels - 1] = std::numeric_limits<std::uint32_t>::max();
    bucketLevel.resize(kBuckets);
    int level = 0;
    for (int bucket = 0; bucket < kBuckets; ++bucket) {
        const std::uint32_t least = std::uint32_t(bucket) << kBucketShift;
        while (thresholds[std::size_t(level)] <= least)
            ++level;
        bucketLevel[std::size_t(bucket)] = std::uint8_t(level);
    }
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
    start(audio);
    add(audio, 0, audio.frames());
    return finish();
}

void Spectrogram::start(const RenderedAudio& audio) {
    out = QByteArray(kWidth * kHeight, '\0');
    frames = audio.frames();
    channels = audio.channels.size();
    mixed = 0;
    columns = 0;
    if (plan == nullptr || frames == 0 || channels == 0 || audio.rate <= 0) {
        // Nothing to draw: every column stays at the floor.
        columns = kWidth;
        return;
    }
    // Bin ranges of the rows, evenly spaced on a logarithmic axis.
    const double ratio = audio.rate / 2.0 / kLowestHz;
    for (int row = 0; row < kHeight; ++row) {
        const double low = kLowestHz * std::pow(ratio, double(row) / kHeight);
        const double high = kLowestHz * std::pow(ratio, double(row + 1) / kHeight);
        rowLow[row] = std::clamp(int(std::lround(low * kFftSize / audio.rate)), 0, kBins - 1);
        rowHigh[row] = std::clamp(int(std::lround(high * kFftSize / audio.rate)), rowLow[row], kBins - 1);
    }
    // Half a window of zeros at either end, so that every column's window lies inside the mix; the window
    // carries the scale that makes a full-scale sine read 0 dB.
    mono.resize(std::size_t(frames) + kFftSize);
    std::fill(mono.begin(), mono.begin() + kPad, 0.0f);
    std::fill(mono.end() - kPad, mono.end(), 0.0f);
    const float gain = 2.0f / windowSum / float(channels);
    for (int i = 0; i < kFftSize; ++i)
        scaledWindow[std::size_t(i)] = window[std::size_t(i)] * gain;
}

void Spectrogram::add(const RenderedAudio& audio, int from, int to) {
    if (columns >= kWidth || to <= from)
        return;
    float* __restrict part = mono.data() + kPad + from;
    const int count = to - from;
    const float* __restrict left = audio.channels[0].constData() + from;
    // A sum holding a sample that is not finite is not finite either; it counts as silence, as the sample
    // does (finite samples too loud to add up stay as they are). The exponents are looked for as the mix
    // is made, for one or two channels; masked, they fit a signed integer, whose maximum vectorises best.
    std::int32_t worst = 0;
    if (channels <= 2) {
        const float* __restrict right = channels == 2 ? audio.channels[1].constData() + from : nullptr;
        for (int i = 0; i < count; ++i) {
            part[i] = right != nullptr ? left[i] + right[i] : left[i];
            worst = std::max(worst, std::int32_t(bitsOf(part[i]) & kExponent));
        }
    } else {
        std::copy_n(left, count, part);
        for (int c = 1; c < channels; ++c) {
            const float* __restrict source = audio.channels[c].constData() + from;
            for (int i = 0; i < count; ++i)
                part[i] += source[i];
        }
        for (int i = 0; i < count; ++i)
            worst = std::max(worst, std::int32_t(bitsOf(part[i]) & kExponent));
    }
    if (std::uint32_t(worst) == kExponent)
        sanitize(audio, from, to);
    mixed = to;
    computeColumns(false);
}

QByteArray Spectrogram::finish() {
    computeColumns(true);
    return out;
}

void Spectrogram::sanitize(const RenderedAudio& audio, int from, int to) {
    float* mix = mono.data() + kPad;
    for (int i = from; i < to; ++i) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c) {
            const float sample = audio.channels[c].constData()[i];
            sum = c == 0 ? (finite(sample) ? sample : 0.0f) : sum + (finite(sample) ? sample : 0.0f);
        }
        mix[i] = sum;
    }
}

void Spectrogram::computeColumns(bool all) {
    const int lastBin = rowHigh[kHeight - 1];
    const float* __restrict mix = mono.data() + kPad;
    float* __restrict in = frame;
    std::uint32_t* __restrict bins = power.data();
    const float* __restrict w = scaledWindow.data();
    uchar* levelsOut = reinterpret_cast<uchar*>(out.data());
    for (; columns < kWidth; ++columns) {
        const int x = columns;
        const int first = int((x + 0.5) * frames / kWidth) - kPad;
        // The window reaches into frames not mixed yet; the zeros past the end are there from the start.
        if (!all && first + kFftSize > mixed)
            break;
        const float* __restrict start = mix + first;
        std::uint32_t sounding = 0;
        for (int i = 0; i < kFftSize; ++i) {
            in[i] = start[i] * w[i];
            sounding |= bitsOf(in[i]) & kMagnitude;
        }
        // A window of zeros has no power in any bin: its column stays at level 0, as it was started.
        if (sounding == 0)
            continue;
        fftwf_execute(plan);
        const fftwf_complex* __restrict s = spectrum;
        for (int bin = 0; bin <= lastBin; ++bin) {
            const float p = s[bin][0] * s[bin][0] + s[bin][1] * s[bin][1];
            std::memcpy(&bins[bin], &p, sizeof p);
        }
        const std::uint32_t* t = thresholds.data();
        const std::uint8_t* firstLevel = bucketLevel.data();
        for (int row = 0; row < kHeight; ++row) {
            std::uint32_t peakBits = 0;
            for (int bin = rowLow[row]; bin <= rowHigh[row]; ++bin)
                peakBits = std::max(peakBits, bins[bin]);
            // The number of thresholds at or below the peak, at most one of them in its bucket.
            const int level = firstLevel[peakBits >> kBucketShift];
            levelsOut[row * kWidth + x] = uchar(level + (t[level] <= peakBits ? 1 : 0));
        }
    }
}
