#include "render/Measures.h"

#include "render/LoudnessMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {
constexpr float kFullScale = 1.0f;
} // namespace

namespace {
// Finite floats compare like their magnitude bits read as integers, which the compiler turns into vector
// code; the rare non-finite sample is found the same way first.
constexpr std::uint32_t kMagnitude = 0x7fffffffu;
constexpr std::uint32_t kExponent = 0x7f800000u;

std::uint32_t bitsOf(float sample) {
    std::uint32_t bits;
    std::memcpy(&bits, &sample, sizeof bits);
    return bits;
}
} // namespace

void Measures::Scan::add(const RenderedAudio& audio, int from, int to) {
    for (const QVector<float>& channel : audio.channels) {
        const float* samples = channel.constData();
        // One pass for the largest exponent and the largest magnitude; masked, both fit a signed integer,
        // whose maximum takes fewer instructions than an unsigned one in the vector code of every x86-64.
        std::int32_t worst = 0;
        std::int32_t loudest = 0;
        for (int i = from; i < to; ++i) {
            const std::uint32_t bits = bitsOf(samples[i]);
            worst = std::max(worst, std::int32_t(bits & kExponent));
            loudest = std::max(loudest, std::int32_t(bits & kMagnitude));
        }
        std::uint32_t peak = std::max(peakBits, std::uint32_t(loudest));
        if (std::uint32_t(worst) == kExponent) {
            finite = false;
            // A sample that is not finite is silence by the time it is measured and written.
            peak = peakBits;
            for (int i = from; i < to; ++i) {
                const std::uint32_t bits = bitsOf(samples[i]);
                peak = std::max(peak, (bits & kExponent) == kExponent ? 0u : bits & kMagnitude);
            }
        }
        peakBits = peak;
    }
}

Measures Measures::take(RenderedAudio* audio) {
    return take(audio, LoudnessMeter::of(*audio));
}

Measures Measures::take(RenderedAudio* audio, double loudnessLufs) {
    Scan scan;
    scan.add(*audio, 0, audio->frames());
    return take(audio, loudnessLufs, scan);
}

Measures Measures::take(RenderedAudio* audio, double loudnessLufs, const Scan& scan) {
    Measures measures;
    measures.finite = scan.finite;
    if (!scan.finite) {
        for (QVector<float>& channel : audio->channels) {
            float* samples = channel.data();
            for (int i = 0; i < channel.size(); ++i) {
                if ((bitsOf(samples[i]) & kExponent) == kExponent)
                    samples[i] = 0.0f;
            }
        }
    }
    float peak = 0.0f;
    std::memcpy(&peak, &scan.peakBits, sizeof peak);
    measures.clipped = peak > kFullScale;
    measures.peakDbfs =
        peak > 0.0f ? 20.0 * std::log10(static_cast<double>(peak)) : -std::numeric_limits<double>::infinity();
    measures.setLoudness(loudnessLufs);
    return measures;
}

void Measures::setLoudness(double lufs) {
    loudnessLufs = lufs;
    silent = loudnessLufs < kSilentLufs || peakDbfs < kSilentDbfs;
}
