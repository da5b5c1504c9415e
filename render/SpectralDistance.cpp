#include "render/SpectralDistance.h"

#include <fftw3.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// Eight bins at a time on processors with AVX2, chosen when the program runs.
#define OXL_AVX2_LOGS 1
#endif
#endif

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

// log(|X| + floor) of one bin, which spectra and distanceFrom both take through logMagnitudes.
inline float logMagnitude(const fftwf_complex& x) {
    return naturalLog(std::sqrt(x[0] * x[0] + x[1] * x[1]) + SpectralDistance::kFloor);
}

#if defined(__SSE2__)
// naturalLog of four values, operation for operation: the same results as one at a time.
inline __m128 naturalLog4(__m128 x) {
    const __m128i bits = _mm_castps_si128(x);
    const __m128i exponent =
        _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(bits, 23), _mm_set1_epi32(0xFF)), _mm_set1_epi32(127));
    const __m128 m = _mm_castsi128_ps(
        _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007FFFFF)), _mm_set1_epi32(0x3F800000)));
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 t = _mm_div_ps(_mm_sub_ps(m, one), _mm_add_ps(m, one));
    const __m128 t2 = _mm_mul_ps(t, t);
    __m128 series = _mm_add_ps(_mm_set1_ps(1.0f / 7), _mm_mul_ps(t2, _mm_set1_ps(1.0f / 9)));
    series = _mm_add_ps(_mm_set1_ps(1.0f / 5), _mm_mul_ps(t2, series));
    series = _mm_add_ps(_mm_set1_ps(1.0f / 3), _mm_mul_ps(t2, series));
    series = _mm_add_ps(one, _mm_mul_ps(t2, series));
    return _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(exponent), _mm_set1_ps(kLn2)),
                      _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(2.0f), t), series));
}
#endif

#if defined(OXL_AVX2_LOGS)
// naturalLog4 eight at a time, operation for operation (no fused multiply-adds): the same values.
__attribute__((target("avx2"))) inline __m256 naturalLog8(__m256 x) {
    const __m256i bits = _mm256_castps_si256(x);
    const __m256i exponent = _mm256_sub_epi32(
        _mm256_and_si256(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(0xFF)), _mm256_set1_epi32(127));
    const __m256 m = _mm256_castsi256_ps(_mm256_or_si256(
        _mm256_and_si256(bits, _mm256_set1_epi32(0x007FFFFF)), _mm256_set1_epi32(0x3F800000)));
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 t = _mm256_div_ps(_mm256_sub_ps(m, one), _mm256_add_ps(m, one));
    const __m256 t2 = _mm256_mul_ps(t, t);
    __m256 series = _mm256_add_ps(_mm256_set1_ps(1.0f / 7), _mm256_mul_ps(t2, _mm256_set1_ps(1.0f / 9)));
    series = _mm256_add_ps(_mm256_set1_ps(1.0f / 5), _mm256_mul_ps(t2, series));
    series = _mm256_add_ps(_mm256_set1_ps(1.0f / 3), _mm256_mul_ps(t2, series));
    series = _mm256_add_ps(one, _mm256_mul_ps(t2, series));
    return _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(exponent), _mm256_set1_ps(kLn2)),
                         _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(2.0f), t), series));
}

// The first bins of a frame, eight at a time; returns how many were done.
__attribute__((target("avx2"))) int logMagnitudes8(const float* in, int bins, float* out) {
    int b = 0;
    for (; b + 8 <= bins; b += 8) {
        const __m256 low = _mm256_loadu_ps(in + 2 * b);      // re0 im0 re1 im1 | re2 im2 re3 im3
        const __m256 high = _mm256_loadu_ps(in + 2 * b + 8); // re4 im4 re5 im5 | re6 im6 re7 im7
        const __m256 lowSquares = _mm256_mul_ps(low, low);
        const __m256 highSquares = _mm256_mul_ps(high, high);
        // Bins 0 1 4 5 | 2 3 6 7, put in order.
        const __m256 mixed =
            _mm256_add_ps(_mm256_shuffle_ps(lowSquares, highSquares, _MM_SHUFFLE(2, 0, 2, 0)),
                          _mm256_shuffle_ps(lowSquares, highSquares, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m256 power =
            _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(mixed), _MM_SHUFFLE(3, 1, 2, 0)));
        _mm256_storeu_ps(out + b, naturalLog8(_mm256_add_ps(_mm256_sqrt_ps(power),
                                                            _mm256_set1_ps(SpectralDistance::kFloor))));
    }
    return b;
}

bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// The log-magnitudes of a frame's bins: eight or four at a time where the processor can, the same values
// whichever way.
void logMagnitudes(const fftwf_complex* x, int bins, float* out) {
    int b = 0;
#if defined(__SSE2__)
    const float* in = &x[0][0];
#if defined(OXL_AVX2_LOGS)
    if (hasAvx2())
        b = logMagnitudes8(in, bins, out);
#endif
    for (; b + 4 <= bins; b += 4) {
        const __m128 low = _mm_loadu_ps(in + 2 * b);      // re0 im0 re1 im1
        const __m128 high = _mm_loadu_ps(in + 2 * b + 4); // re2 im2 re3 im3
        const __m128 lowSquares = _mm_mul_ps(low, low);
        const __m128 highSquares = _mm_mul_ps(high, high);
        const __m128 power = _mm_add_ps(_mm_shuffle_ps(lowSquares, highSquares, _MM_SHUFFLE(2, 0, 2, 0)),
                                        _mm_shuffle_ps(lowSquares, highSquares, _MM_SHUFFLE(3, 1, 3, 1)));
        _mm_storeu_ps(out + b,
                      naturalLog4(_mm_add_ps(_mm_sqrt_ps(power), _mm_set1_ps(SpectralDistance::kFloor))));
    }
#endif
    for (; b < bins; ++b)
        out[b] = logMagnitude(x[b]);
}

// The sum of |x - y| over a frame's bins, in one order whichever caller: four float lanes, then the rest.
double frameDifference(const float* x, const float* y, int bins) {
    int b = 0;
    float lanes[4] = {0.0f, 0.0f, 0.0f, 0.0f};
#if defined(__SSE2__)
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 sum = _mm_setzero_ps();
    for (; b + 4 <= bins; b += 4)
        sum = _mm_add_ps(sum, _mm_and_ps(_mm_sub_ps(_mm_loadu_ps(x + b), _mm_loadu_ps(y + b)), magnitude));
    _mm_storeu_ps(lanes, sum);
#else
    for (; b + 4 <= bins; b += 4)
        for (int lane = 0; lane < 4; ++lane)
            lanes[lane] += std::fabs(x[b + lane] - y[b + lane]);
#endif
    float rest = 0.0f;
    for (; b < bins; ++b)
        rest += std::fabs(x[b] - y[b]);
    return double((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + double(rest);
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
    const float* window = t.window.data();
    for (int f = 0; f < count; ++f) {
        const int start = f * hop;
        const int available = std::max(0, std::min(t.size, n - start));
        int i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= available; i += 4)
            _mm_storeu_ps(t.frame + i, _mm_mul_ps(_mm_loadu_ps(in + start + i), _mm_loadu_ps(window + i)));
#endif
        for (; i < available; ++i)
            t.frame[i] = in[start + i] * window[i];
        std::fill(t.frame + available, t.frame + t.size, 0.0f);
        fftwf_execute(t.plan);
        visit(f, t.spectrum, t.bins);
    }
}

int SpectralDistance::firstCopy(const RenderedAudio& sound, int channel) {
    const QVector<float>& samples = sound.channels.at(channel);
    for (int c = 0; c < channel; ++c) {
        const QVector<float>& other = sound.channels.at(c);
        if (other.size() == samples.size() &&
            std::memcmp(other.constData(), samples.constData(), size_t(samples.size()) * sizeof(float)) == 0)
            return c;
    }
    return channel;
}

SpectralDistance::Spectra SpectralDistance::spectra(const RenderedAudio& sound) {
    Spectra s;
    s.channels = sound.channels.size();
    s.frames = sound.frames();
    s.logMagnitudes.resize(transforms.size());
    for (int c = 0; c < s.channels; ++c)
        s.copyOf.push_back(firstCopy(sound, c));
    for (size_t k = 0; k < transforms.size(); ++k) {
        Transform& t = *transforms[k];
        for (int c = 0; c < s.channels; ++c) {
            if (s.copyOf[size_t(c)] != c) {
                s.logMagnitudes[k].push_back(s.logMagnitudes[k][size_t(s.copyOf[size_t(c)])]);
                continue;
            }
            const QVector<float>& channel = sound.channels.at(c);
            std::vector<float> values(size_t(frameCount(channel.size(), t.size, t.size / kOverlap) * t.bins));
            frames(t, channel, t.size / kOverlap, [&values](int f, const fftwf_complex* x, int bins) {
                logMagnitudes(x, bins, values.data() + size_t(f) * size_t(bins));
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
        const int bins = kSizes[k] / 2 + 1;
        for (int c = 0; c < a.channels; ++c) {
            const std::vector<float>& x = a.logMagnitudes[k][size_t(c)];
            const std::vector<float>& y = b.logMagnitudes[k][size_t(c)];
            if (x.size() != y.size() || x.empty())
                return std::numeric_limits<double>::infinity();
            double sum = 0.0;
            for (size_t at = 0; at < x.size(); at += size_t(bins))
                sum += frameDifference(x.data() + at, y.data() + at, bins);
            total += sum / double(x.size());
        }
    }
    return total / double(a.logMagnitudes.size() * size_t(a.channels));
}

double SpectralDistance::distanceFrom(const Spectra& reference, const RenderedAudio& sound) {
    if (reference.logMagnitudes.size() != transforms.size() || reference.channels != sound.channels.size() ||
        reference.channels == 0)
        return std::numeric_limits<double>::infinity();
    // A channel that repeats an earlier one in both sounds (a mono voice on two outputs) has that
    // channel's sum: the same samples through the same steps.
    std::vector<int> copyOf(size_t(reference.channels));
    for (int c = 0; c < reference.channels; ++c) {
        const int copy = firstCopy(sound, c);
        const bool both =
            copy != c && size_t(c) < reference.copyOf.size() && reference.copyOf[size_t(c)] == copy;
        copyOf[size_t(c)] = both ? copy : c;
    }
    double total = 0.0;
    std::vector<double> sums(size_t(reference.channels));
    for (size_t k = 0; k < transforms.size(); ++k) {
        Transform& t = *transforms[k];
        std::vector<float> logs(size_t(t.bins));
        for (int c = 0; c < reference.channels; ++c) {
            const std::vector<float>& x = reference.logMagnitudes[k][size_t(c)];
            const QVector<float>& channel = sound.channels.at(c);
            if (x.size() != size_t(frameCount(channel.size(), t.size, t.size / kOverlap) * t.bins) ||
                x.empty())
                return std::numeric_limits<double>::infinity();
            double& sum = sums[size_t(c)];
            sum = 0.0;
            if (copyOf[size_t(c)] != c) {
                sum = sums[size_t(copyOf[size_t(c)])];
                total += sum / double(x.size());
                continue;
            }
            frames(t, channel, t.size / kOverlap, [&](int f, const fftwf_complex* spectrum, int bins) {
                logMagnitudes(spectrum, bins, logs.data());
                sum += frameDifference(x.data() + size_t(f) * size_t(bins), logs.data(), bins);
            });
            total += sum / double(x.size());
        }
    }
    return total / double(transforms.size() * size_t(reference.channels));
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
    return distanceFrom(spectra(a), b);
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
        frames(t, a.channels.at(c), kLsdHop, [&powers](int, const fftwf_complex* x, int bins) {
            for (int i = 0; i < bins; ++i)
                powers.push_back(
                    10.0 * std::log10(double(x[i][0]) * x[i][0] + double(x[i][1]) * x[i][1] + kPowerFloor));
        });
        double sum = 0.0;
        size_t at = 0;
        int count = 0;
        frames(t, b.channels.at(c), kLsdHop, [&](int, const fftwf_complex* x, int bins) {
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
