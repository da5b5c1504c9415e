#include "render/SpectralDistance.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {
constexpr int kOverlap = 4; // hop = size / 4: 75 % overlap
constexpr int kLsdSize = 1024;
constexpr int kLsdHop = 512;
constexpr double kPi = 3.14159265358979323846;
// Keeps the decibels of silence finite.
constexpr double kPowerFloor = 1e-10;
constexpr float kLn2 = 0.693147180559945f;

// The natural logarithm of x > 0 to about 1e-6, in plain float arithmetic that the compiler vectorises: a
// match computes a million of them per second of stereo sound, which libm's log would make cost more than
// many plug-ins' rendering. x = m 2^e with m in [1, 2); ln m = 2 atanh(t), t = (m - 1) / (m + 1) <= 1/3.
inline float naturalLog(float x) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int exponent = int((bits >> 23) & 0xFFu) - 127;
    bits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &bits, sizeof m);
    const float t = (m - 1.0f) / (m + 1.0f);
    const float t2 = t * t;
    const float series = 1.0f + t2 * (1.0f / 3 + t2 * (1.0f / 5 + t2 * (1.0f / 7 + t2 * (1.0f / 9))));
    return float(exponent) * kLn2 + 2.0f * t * series;
}
} // namespace

struct SpectralDistance::Transform {
    // scale multiplies the window, and so every magnitude.
    Transform(int size, double scale) : size(size), bins(size / 2 + 1), window(size) {
        frame = fftwf_alloc_real(size_t(size));
        spectrum = fftwf_alloc_complex(size_t(bins));
        plan = fftwf_plan_dft_r2c_1d(size, frame, spectrum, FFTW_ESTIMATE);
        // The periodic Hann window, whose copies at 75 % overlap sum to a constant.
        for (int i = 0; i < size; ++i)
            window[size_t(i)] = float(scale * (0.5 - 0.5 * std::cos(2.0 * kPi * i / size)));
    }
    ~Transform() {
        fftwf_destroy_plan(plan);
        fftwf_free(frame);
        fftwf_free(spectrum);
    }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    int size;
    int bins;
    std::vector<float> window;
    float* frame = nullptr;
    fftwf_complex* spectrum = nullptr;
    fftwf_plan plan = nullptr;
};

// The STFT's magnitudes are divided by the window's sum (size / 2): a full-scale sine peaks at 1/2 at every
// size, and the floor of 1e-5 lies 94 dB below it. Unscaled, the floor would lie 130 to
// 160 dB below it, under the rounding noise of float samples, which then differs between any two
// renderings that are not bit for bit the same: a level 0.01 % off would seem as far as one 0.6 % off.
SpectralDistance::SpectralDistance() : lsdTransform(std::make_unique<Transform>(kLsdSize, 1.0)) {
    for (int size : kSizes)
        transforms.push_back(std::make_unique<Transform>(size, 2.0 / size));
}

SpectralDistance::~SpectralDistance() = default;

int SpectralDistance::frameCount(int samples, int size, int hop) {
    // Enough frames to cover every sample, the last one padded with silence; at least one.
    return samples <= size ? 1 : 1 + (samples - size + hop - 1) / hop;
}

template <typename Visit>
void SpectralDistance::frames(Transform& t, const QVector<float>& samples, int hop, Visit&& visit) {
    const int n = samples.size();
    const int count = frameCount(n, t.size, hop);
    const float* in = samples.constData();
    for (int f = 0; f < count; ++f) {
        const int start = f * hop;
        const int available = std::max(0, std::min(t.size, n - start));
        for (int i = 0; i < available; ++i)
            t.frame[i] = in[start + i] * t.window[size_t(i)];
        std::fill(t.frame + available, t.frame + t.size, 0.0f);
        fftwf_execute(t.plan);
        visit(t.spectrum, t.bins);
    }
}

SpectralDistance::Spectra SpectralDistance::spectra(const RenderedAudio& sound) {
    Spectra s;
    s.channels = sound.channels.size();
    s.frames = sound.frames();
    s.logMagnitudes.resize(transforms.size());
    for (size_t k = 0; k < transforms.size(); ++k) {
        Transform& t = *transforms[k];
        for (const QVector<float>& channel : sound.channels) {
            std::vector<float> values;
            values.reserve(size_t(frameCount(channel.size(), t.size, t.size / kOverlap) * t.bins));
            frames(t, channel, t.size / kOverlap, [&values](const fftwf_complex* x, int bins) {
                const size_t at = values.size();
                values.resize(at + size_t(bins));
                float* out = values.data() + at;
                for (int b = 0; b < bins; ++b)
                    out[b] = naturalLog(std::sqrt(x[b][0] * x[b][0] + x[b][1] * x[b][1]) + kFloor);
            });
            s.logMagnitudes[k].push_back(std::move(values));
        }
    }
    return s;
}

double SpectralDistance::between(const Spectra& a, const Spectra& b) {
    if (a.logMagnitudes.size() != b.logMagnitudes.size() || a.channels != b.channels || a.channels == 0)
        return std::numeric_limits<double>::infinity();
    double total = 0.0;
    for (size_t k = 0; k < a.logMagnitudes.size(); ++k) {
        for (int c = 0; c < a.channels; ++c) {
            const std::vector<float>& x = a.logMagnitudes[k][size_t(c)];
            const std::vector<float>& y = b.logMagnitudes[k][size_t(c)];
            if (x.size() != y.size() || x.empty())
                return std::numeric_limits<double>::infinity();
            // Float sums in blocks, added up in double: vectorised, and exact enough over millions of bins.
            double sum = 0.0;
            constexpr size_t kBlock = 4096;
            for (size_t from = 0; from < x.size(); from += kBlock) {
                const size_t to = std::min(x.size(), from + kBlock);
                float part = 0.0f;
                for (size_t i = from; i < to; ++i)
                    part += std::fabs(x[i] - y[i]);
                sum += double(part);
            }
            total += sum / double(x.size());
        }
    }
    return total / double(a.logMagnitudes.size() * size_t(a.channels));
}

RenderedAudio SpectralDistance::mono(const RenderedAudio& sound) {
    RenderedAudio m;
    m.rate = sound.rate;
    QVector<float> mixed(sound.frames(), 0.0f);
    const float share = sound.channels.isEmpty() ? 0.0f : 1.0f / float(sound.channels.size());
    for (const QVector<float>& channel : sound.channels)
        for (int i = 0; i < mixed.size() && i < channel.size(); ++i)
            mixed[i] += channel.at(i) * share;
    m.channels.append(mixed);
    return m;
}

void SpectralDistance::comparable(const RenderedAudio& reference, const RenderedAudio& candidate,
                                  RenderedAudio* a, RenderedAudio* b) {
    const bool same = reference.channels.size() == candidate.channels.size();
    *a = same ? reference : mono(reference);
    *b = same ? candidate : mono(candidate);
    const int frames = a->frames();
    for (QVector<float>& channel : b->channels)
        channel.resize(frames); // cut, or padded with zeros
}

double SpectralDistance::distance(const RenderedAudio& reference, const RenderedAudio& candidate) {
    RenderedAudio a;
    RenderedAudio b;
    comparable(reference, candidate, &a, &b);
    return between(spectra(a), spectra(b));
}

double SpectralDistance::logSpectral(const RenderedAudio& reference, const RenderedAudio& candidate) {
    RenderedAudio a;
    RenderedAudio b;
    comparable(reference, candidate, &a, &b);
    if (a.channels.isEmpty())
        return std::numeric_limits<double>::infinity();
    Transform& t = *lsdTransform;
    double total = 0.0;
    for (int c = 0; c < a.channels.size(); ++c) {
        std::vector<double> powers;
        frames(t, a.channels.at(c), kLsdHop, [&powers](const fftwf_complex* x, int bins) {
            for (int i = 0; i < bins; ++i)
                powers.push_back(
                    10.0 * std::log10(double(x[i][0]) * x[i][0] + double(x[i][1]) * x[i][1] + kPowerFloor));
        });
        double sum = 0.0;
        size_t at = 0;
        int count = 0;
        frames(t, b.channels.at(c), kLsdHop, [&](const fftwf_complex* x, int bins) {
            double squares = 0.0;
            for (int i = 0; i < bins; ++i, ++at) {
                const double db =
                    10.0 * std::log10(double(x[i][0]) * x[i][0] + double(x[i][1]) * x[i][1] + kPowerFloor);
                squares += (powers[at] - db) * (powers[at] - db);
            }
            sum += std::sqrt(squares / bins);
            ++count;
        });
        total += sum / count;
    }
    return total / a.channels.size();
}
