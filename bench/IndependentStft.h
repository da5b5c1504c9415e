#pragma once

#include "render/RenderedAudio.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <vector>

// A judge of match's results that shares no code with the tool's distance: both sounds mixed to mono, the
// candidate cut or padded to the target's length, then, for FFT sizes 4096, 1024 and 256 (Hann, hop of a
// quarter), the spectral convergence (the Frobenius norm of the magnitudes' difference over the target's)
// plus the mean absolute difference of log10 magnitudes, averaged over the sizes. With a floor in dB, every
// magnitude is floored that far under the target's loudest at its size before the logarithms (a recording's
// dither and noise floor then cost nothing), instead of 1e-6 being added.
namespace bench {

inline std::vector<float> monoOf(const RenderedAudio& audio, int frames) {
    std::vector<float> mono(static_cast<size_t>(frames), 0.0f);
    if (audio.channels.isEmpty())
        return mono;
    for (const QVector<float>& channel : audio.channels)
        for (int i = 0; i < std::min(frames, int(channel.size())); ++i)
            mono[size_t(i)] += channel[i] / float(audio.channels.size());
    return mono;
}

// Magnitudes of the frames of size `size`, frame after frame.
inline std::vector<float> magnitudes(const std::vector<float>& x, int size) {
    const int hop = size / 4;
    const int bins = size / 2 + 1;
    std::vector<float> frame(static_cast<size_t>(size));
    fftwf_complex* spectrum = fftwf_alloc_complex(static_cast<size_t>(bins));
    const fftwf_plan plan = fftwf_plan_dft_r2c_1d(size, frame.data(), spectrum, FFTW_ESTIMATE);
    std::vector<float> out;
    for (size_t start = 0; start + size_t(size) <= std::max(x.size(), size_t(size)); start += size_t(hop)) {
        for (int i = 0; i < size; ++i) {
            const float window = 0.5f - 0.5f * std::cos(2.0f * float(M_PI) * float(i) / float(size));
            frame[size_t(i)] = start + size_t(i) < x.size() ? x[start + size_t(i)] * window : 0.0f;
        }
        fftwf_execute(plan);
        for (int k = 0; k < bins; ++k)
            out.push_back(std::hypot(spectrum[k][0], spectrum[k][1]));
    }
    fftwf_destroy_plan(plan);
    fftwf_free(spectrum);
    return out;
}

inline double independentStftDistance(const RenderedAudio& target, const RenderedAudio& candidate,
                                      double floorDb = 0.0) {
    const int frames = target.frames();
    const std::vector<float> a = monoOf(target, frames);
    const std::vector<float> b = monoOf(candidate, frames);
    constexpr double kFloor = 1e-6;
    double sum = 0.0;
    const int sizes[] = {4096, 1024, 256};
    for (int size : sizes) {
        const std::vector<float> x = magnitudes(a, size);
        const std::vector<float> y = magnitudes(b, size);
        double difference = 0.0;
        double norm = 0.0;
        double logs = 0.0;
        const double loudest = x.empty() ? 0.0 : *std::max_element(x.begin(), x.end());
        const double under =
            floorDb > 0.0 ? std::max(kFloor, loudest * std::pow(10.0, -floorDb / 20.0)) : 0.0;
        for (size_t i = 0; i < x.size(); ++i) {
            difference += (double(x[i]) - y[i]) * (double(x[i]) - y[i]);
            norm += double(x[i]) * x[i];
            logs += floorDb > 0.0 ? std::fabs(std::log10(std::max<double>(x[i], under)) -
                                              std::log10(std::max<double>(y[i], under)))
                                  : std::fabs(std::log10(x[i] + kFloor) - std::log10(y[i] + kFloor));
        }
        sum += std::sqrt(difference / std::max(norm, kFloor)) + logs / double(std::max<size_t>(1, x.size()));
    }
    return sum / double(std::size(sizes));
}

} // namespace bench
