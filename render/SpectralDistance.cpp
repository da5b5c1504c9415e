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

// log(magnitude + floor) of a frame's first bins, eight at a time; returns how many were done.
__attribute__((target("avx2"))) int logMagnitudes8(const float* magnitudes, int bins, float* out) {
    int b = 0;
    for (; b + 8 <= bins; b += 8)
        _mm256_storeu_ps(out + b, naturalLog8(_mm256_add_ps(_mm256_loadu_ps(magnitudes + b),
                                                            _mm256_set1_ps(SpectralDistance::kFloor))));
    return b;
}

bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// log(magnitude + floor) of a frame's bins: eight or four at a time where the processor can, the same
// values whichever way.
void logMagnitudes(const float* magnitudes, int bins, float* out) {
    int b = 0;
#if defined(OXL_AVX2_LOGS)
    if (hasAvx2())
        b = logMagnitudes8(magnitudes, bins, out);
#endif
#if defined(__SSE2__)
    for (; b + 4 <= bins; b += 4)
        _mm_storeu_ps(out + b, naturalLog4(_mm_add_ps(_mm_loadu_ps(magnitudes + b),
                                                      _mm_set1_ps(SpectralDistance::kFloor))));
#endif
    for (; b < bins; ++b)
        out[b] = naturalLog(magnitudes[b] + SpectralDistance::kFloor);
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

// Two real frames go through one complex transform, the first as the real part and the second as the
// imaginary part, and are parted again by symmetry: FFTW's complex plans of these sizes run about three
// times as fast as its real ones, so a pair costs less than one real frame did.
struct SpectralDistance::Transform {
    // scale multiplies the window, and so every magnitude.
    Transform(int size, double scale) : size(size), bins(size / 2 + 1), window(size), magnitudes(2 * bins) {
        in = fftwf_alloc_complex(size_t(size));
        out = fftwf_alloc_complex(size_t(size));
        plan = fftwf_plan_dft_1d(size, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
        // The periodic Hann window, whose copies at 75 % overlap sum to a constant; halved, since parting the
        // pair gives each frame's spectrum twice over.
        for (int i = 0; i < size; ++i)
            window[size_t(i)] = float(0.5 * scale * (0.5 - 0.5 * std::cos(2.0 * kPi * i / size)));
    }
    ~Transform() {
        fftwf_destroy_plan(plan);
        fftwf_free(in);
        fftwf_free(out);
    }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    // The windowed frame from start of n samples (silence past their end) into the real (part 0) or
    // imaginary (part 1) parts.
    void load(const float* samples, int n, int start, int part) {
        const int available = std::clamp(n - start, 0, size);
        const float* w = window.data();
        float* to = &in[0][0] + part;
        int i = 0;
        for (; i < available; ++i)
            to[2 * i] = samples[start + i] * w[i];
        for (; i < size; ++i)
            to[2 * i] = 0.0f;
    }
    // Both parts of whole frames at once.
    void loadPair(const float* first, const float* second) {
        const float* w = window.data();
        float* to = &in[0][0];
        int i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= size; i += 4) {
            const __m128 wi = _mm_loadu_ps(w + i);
            const __m128 re = _mm_mul_ps(_mm_loadu_ps(first + i), wi);
            const __m128 im = _mm_mul_ps(_mm_loadu_ps(second + i), wi);
            _mm_storeu_ps(to + 2 * i, _mm_unpacklo_ps(re, im));
            _mm_storeu_ps(to + 2 * i + 4, _mm_unpackhi_ps(re, im));
        }
#endif
        for (; i < size; ++i) {
            to[2 * i] = first[i] * w[i];
            to[2 * i + 1] = second[i] * w[i];
        }
    }
    // Transforms the pair and parts it: with Z the transform, the first frame's bin k is
    // (Z[k] + conj Z[size - k]) / 2 and the second's (Z[k] - conj Z[size - k]) / 2i; the window's half
    // takes the division. Their magnitudes go to magnitudes (bins each).
    void transformPair() {
        fftwf_execute(plan);
        const float* z = &out[0][0];
        float* first = magnitudes.data();
        float* second = first + bins;
        const auto part = [&](int k) {
            const int m = (size - k) & (size - 1);
            const float sr = z[2 * k] + z[2 * m], di = z[2 * k + 1] - z[2 * m + 1];
            const float si = z[2 * k + 1] + z[2 * m + 1], dr = z[2 * m] - z[2 * k];
            first[k] = std::sqrt(sr * sr + di * di);
            second[k] = std::sqrt(si * si + dr * dr);
        };
        part(0);
        int k = 1;
#if defined(__SSE2__)
        // Bins k..k+3 against size-k..size-k-3, read backwards; size / 2 is a multiple of four.
        for (; k + 3 < bins; k += 4) {
            const __m128 a0 = _mm_loadu_ps(z + 2 * k);
            const __m128 a1 = _mm_loadu_ps(z + 2 * k + 4);
            const __m128 b0 = _mm_loadu_ps(z + 2 * (size - k - 1)); // Z[size-k-1] Z[size-k]
            const __m128 b1 = _mm_loadu_ps(z + 2 * (size - k - 3)); // Z[size-k-3] Z[size-k-2]
            const __m128 ar = _mm_shuffle_ps(a0, a1, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 ai = _mm_shuffle_ps(a0, a1, _MM_SHUFFLE(3, 1, 3, 1));
            const __m128 br = _mm_shuffle_ps(b0, b1, _MM_SHUFFLE(0, 2, 0, 2));
            const __m128 bi = _mm_shuffle_ps(b0, b1, _MM_SHUFFLE(1, 3, 1, 3));
            const __m128 sr = _mm_add_ps(ar, br);
            const __m128 di = _mm_sub_ps(ai, bi);
            const __m128 si = _mm_add_ps(ai, bi);
            const __m128 dr = _mm_sub_ps(br, ar);
            _mm_storeu_ps(first + k, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(sr, sr), _mm_mul_ps(di, di))));
            _mm_storeu_ps(second + k, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(si, si), _mm_mul_ps(dr, dr))));
        }
#endif
        for (; k < bins; ++k)
            part(k);
    }

    int size;
    int bins;
    std::vector<float> window;
    std::vector<float> magnitudes; // the pair's, first then second
    fftwf_complex* in = nullptr;
    fftwf_complex* out = nullptr;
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
    for (int f = 0; f < count; f += 2) {
        const int start = f * hop;
        const bool two = f + 1 < count;
        if (two && start + hop + t.size <= n) {
            t.loadPair(in + start, in + start + hop);
        } else {
            t.load(in, n, start, 0);
            t.load(in, two ? n : 0, start + hop, 1);
        }
        t.transformPair();
        visit(f, t.magnitudes.data(), t.bins);
        if (two)
            visit(f + 1, t.magnitudes.data() + t.bins, t.bins);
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
            frames(t, channel, t.size / kOverlap, [&values](int f, const float* magnitudes, int bins) {
                logMagnitudes(magnitudes, bins, values.data() + size_t(f) * size_t(bins));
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
            frames(t, channel, t.size / kOverlap, [&](int f, const float* magnitudes, int bins) {
                logMagnitudes(magnitudes, bins, logs.data());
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
        frames(t, a.channels.at(c), kLsdHop, [&powers](int, const float* magnitudes, int bins) {
            for (int i = 0; i < bins; ++i)
                powers.push_back(10.0 * std::log10(double(magnitudes[i]) * magnitudes[i] + kPowerFloor));
        });
        double sum = 0.0;
        size_t at = 0;
        int count = 0;
        frames(t, b.channels.at(c), kLsdHop, [&](int, const float* magnitudes, int bins) {
            double squares = 0.0;
            for (int i = 0; i < bins; ++i, ++at) {
                const double db = 10.0 * std::log10(double(magnitudes[i]) * magnitudes[i] + kPowerFloor);
                squares += (powers[at] - db) * (powers[at] - db);
            }
            sum += std::sqrt(squares / bins);
            ++count;
        });
        total += sum / count;
    }
    return total / a.channels.size();
}
