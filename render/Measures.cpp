#include "render/Measures.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Frames handed to the loudness meter at a time, interleaved.
constexpr int kMeterFrames = 4096;
// The meter gates 400 ms blocks and finds nothing in a shorter program: such a program is measured as if
// silence followed it up to one block.
constexpr double kGatingBlockSeconds = 0.4;
constexpr float kFullScale = 1.0f;
// The meter weighs the first six channels (left, right, centre, the surrounds; the fourth is taken for
// LFE) and leaves the others out, and takes no more than 64: only those six are fed to it.
constexpr int kMeteredChannels = 6;

double integratedLoudness(const RenderedAudio& audio) {
    const int channels = std::min(int(audio.channels.size()), kMeteredChannels);
    const int frames = audio.frames();
    constexpr double none = -std::numeric_limits<double>::infinity();
    if (channels == 0 || frames == 0 || audio.rate <= 0)
        return none;
    ebur128_state* meter =
        ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(audio.rate), EBUR128_MODE_I);
    if (meter == nullptr)
        return none;
    std::vector<float> interleaved(static_cast<std::size_t>(kMeterFrames) * channels);
    const int metered = std::max(frames, static_cast<int>(std::ceil(kGatingBlockSeconds * audio.rate)));
    bool fed = true;
    for (int start = 0; start < metered && fed; start += kMeterFrames) {
        const int count = std::min(kMeterFrames, metered - start);
        for (int c = 0; c < channels; ++c) {
            const float* source = audio.channels.at(c).constData();
            for (int i = 0; i < count; ++i)
                interleaved[static_cast<std::size_t>(i) * channels + c] =
                    start + i < frames ? source[start + i] : 0.0f;
        }
        fed = ebur128_add_frames_float(meter, interleaved.data(), static_cast<std::size_t>(count)) ==
              EBUR128_SUCCESS;
    }
    double loudness = none;
    if (!fed || ebur128_loudness_global(meter, &loudness) != EBUR128_SUCCESS)
        loudness = none;
    ebur128_destroy(&meter);
    return loudness;
}

} // namespace

Measures Measures::take(RenderedAudio* audio) {
    Measures measures;
    // Finite floats compare like their magnitude bits read as integers, which the compiler turns into
    // vector code; the rare non-finite sample is found the same way first.
    constexpr std::uint32_t kMagnitude = 0x7fffffffu;
    constexpr std::uint32_t kExponent = 0x7f800000u;
    const auto bitsOf = [](float sample) {
        std::uint32_t bits;
        std::memcpy(&bits, &sample, sizeof bits);
        return bits;
    };
    std::uint32_t peakBits = 0;
    for (QVector<float>& channel : audio->channels) {
        float* samples = channel.data();
        const int size = channel.size();
        std::uint32_t worst = 0;
        for (int i = 0; i < size; ++i)
            worst = std::max(worst, bitsOf(samples[i]) & kExponent);
        if (worst == kExponent) {
            measures.finite = false;
            for (int i = 0; i < size; ++i) {
                if ((bitsOf(samples[i]) & kExponent) == kExponent)
                    samples[i] = 0.0f;
            }
        }
        for (int i = 0; i < size; ++i)
            peakBits = std::max(peakBits, bitsOf(samples[i]) & kMagnitude);
    }
    float peak = 0.0f;
    std::memcpy(&peak, &peakBits, sizeof peak);
    measures.clipped = peak > kFullScale;
    measures.peakDbfs =
        peak > 0.0f ? 20.0 * std::log10(static_cast<double>(peak)) : -std::numeric_limits<double>::infinity();
    measures.loudnessLufs = integratedLoudness(*audio);
    measures.silent = measures.loudnessLufs < kSilentLufs || measures.peakDbfs < kSilentDbfs;
    return measures;
}
