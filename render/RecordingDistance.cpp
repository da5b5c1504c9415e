/*
 * Scores how far a rendering lies from a recorded target as one number made of spectra, loudness
 * and pitch. reference() analyses the target once and sets a floor per FFT size; between() then
 * cuts, levels and floors a candidate alike, so that their values pair up index by index. Both go
 * through levels(), which reuses the FFT buffers each Transform owns. The mel bands belong to the
 * object and follow the last reference()'s rate, so a Reference stays comparable only until one of
 * another rate is made.
 */
#include "render/RecordingDistance.h"

#include "render/LoudnessMeter.h"
#include "render/SpectralDistance.h"
#include "target/Target.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int kOverlap = 4; // hop = size / 4: 75 % overlap
constexpr double kPi = 3.14159265358979323846;
constexpr double kLowestHz = 20.0;
// Bands per size: at most kMaxBands, and no narrower than eight bins on average.
constexpr int kBinsPerBand = 8;
// Added to a power before its logarithm, so that digital silence gives about -34.5 instead of
// minus infinity.
constexpr double kTinyPower = 1e-30;
// Levels are natural logarithms of amplitude, so settings in decibels are divided by this (about
// 8.686): 80 dB becomes about 9.21.
constexpr double kDbPerNeper = 20.0 / 2.302585092994046;

double melOf(double hz) {
    return 2595.0 * std::log10(1.0 + hz / 700.0);
}
double hzOf(double mel) {
    return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0);
}
} // namespace

// One FFT size: its plan, window and, where bins are summed into bands, each band's weights.
struct RecordingDistance::Transform {
    int size = 0;
    float* in = nullptr;
    fftwf_complex* out = nullptr;
    // Bound to in and out, so both are allocated before it is made and freed after it is
    // destroyed.
    fftwf_plan plan = nullptr;
    std::vector<float> window;
    double powerScale = 1.0;
    // Per band: its first bin and the weights of the bins from there on (empty: every bin is a band).
    std::vector<int> firstBin;
    std::vector<std::vector<float>> weights;

    explicit Transform(int n) : size(n), window(size_t(n)) {
        in = fftwf_alloc_real(size_t(n));
        out = fftwf_alloc_complex(size_t(n / 2 + 1));
        plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
        double sum = 0.0;
        for (int i = 0; i < n; ++i) {
            window[size_t(i)] = float(0.5 - 0.5 * std::cos(2.0 * kPi * i / n));
            sum += window[size_t(i)];
        }
        // Undoes the window's gain, so that sizes compare: at 64 points the sum is 32 and the
        // scale 1 / 1024, and a constant input of 1 reads as power 1 in bin 0.
        powerScale = 1.0 / (sum * sum);
    }
    ~Transform() {
        fftwf_destroy_plan(plan);
        fftwf_free(out);
        fftwf_free(in);
    }
    int bands() const { return firstBin.empty() ? size / 2 + 1 : int(firstBin.size()); }

    // Triangular mel bands from kLowestHz to half the rate; a band narrower than one bin takes the
    // nearest bin whole.
    void makeBands(int rate) {
        firstBin.clear();
        weights.clear();
        const int bins = size / 2 + 1;
        // At 512 points, 257 bins give 32 bands; at 2048, 1025 bins would give 128 and are held to
        // 64.
        const int count = std::min(kMaxBands, bins / kBinsPerBand);
        const double low = melOf(kLowestHz);
        const double high = melOf(rate / 2.0);
        const double binHz = double(rate) / size;
        for (int b = 0; b < count; ++b) {
            // The edges and centres are evenly spaced in mel, and each centre is the next band's
            // left edge, so neighbouring triangles overlap.
            const double left = hzOf(low + (high - low) * b / (count + 1));
            const double centre = hzOf(low + (high - low) * (b + 1) / (count + 1));
            const double right = hzOf(low + (high - low) * (b + 2) / (count + 1));
            const int first = std::max(0, int(std::ceil(left / binHz)));
            const int last = std::min(bins - 1, int(std::floor(right / binHz)));
            std::vector<float> w;
            for (int k = first; k <= last; ++k) {
                const double hz = k * binHz;
                w.push_back(
                    float(hz <= centre ? (hz - left) / (centre - left) : (right - hz) / (right - centre)));
            }
            double total = 0.0;
            for (float x : w)
                total += x;
            // Reached when no bin fell inside the triangle, or only on its edges with weight zero;
            // dividing by total would then fail.
            if (total <= 0.0) {
                firstBin.push_back(std::min(bins - 1, int(std::lround(centre / binHz))));
                weights.push_back({1.0f});
                continue;
            }
            // Weights summing to one make a band a mean power, not a sum, so white noise reads
            // alike in wide and narrow bands and one noise floor serves them all.
            for (float& x : w)
                x = float(x / total);
            firstBin.push_back(first);
            weights.push_back(w);
        }
    }
};

RecordingDistance::RecordingDistance() {
    for (int size : kSizes)
        transforms.push_back(std::make_unique<Transform>(size));
}

// Defaulted here because destroying the unique_ptrs needs the complete Transform, which the header
// only declares.
RecordingDistance::~RecordingDistance() = default;

int RecordingDistance::onsetOf(const RenderedAudio& sound, double onsetDb) {
    float peak = 0.0f;
    for (const QVector<float>& channel : sound.channels)
        for (float s : channel)
            peak = std::max(peak, std::fabs(s));
    if (peak == 0.0f)
        return 0;
    const float threshold = peak * float(std::pow(10.0, -onsetDb / 20.0));
    // Shrinks with each hit, so later channels are searched only up to the earliest onset found so
    // far.
    int first = sound.frames();
    for (const QVector<float>& channel : sound.channels)
        for (int i = 0; i < std::min(first, int(channel.size())); ++i)
            if (std::fabs(channel.at(i)) > threshold) {
                first = i;
                break;
            }
    return first;
}

std::vector<float> RecordingDistance::levels(int s, const QVector<float>& samples, double gain, float floor) {
    Transform& t = *transforms[size_t(s)];
    const int hop = t.size / kOverlap;
    // Rounded up so that the tail gets a frame: with a hop of 512, 1000 samples make 2 frames.
    // Empty input still makes one, of silence.
    const int frames = std::max(1, (samples.size() + hop - 1) / hop);
    const int bands = t.bands();
    const int bins = t.size / 2 + 1;
    std::vector<float> all;
    all.reserve(size_t(frames) * size_t(bands));
    std::vector<double> power(static_cast<size_t>(bins));
    const double scale = t.powerScale * gain * gain;
    for (int f = 0; f < frames; ++f) {
        const int start = f * hop;
        for (int i = 0; i < t.size; ++i)
            t.in[i] = start + i < samples.size() ? samples.at(start + i) * t.window[size_t(i)] : 0.0f;
        fftwf_execute(t.plan);
        for (int k = 0; k < bins; ++k)
            power[size_t(k)] =
                (double(t.out[k][0]) * t.out[k][0] + double(t.out[k][1]) * t.out[k][1]) * scale;
        for (int b = 0; b < bands; ++b) {
            double p = 0.0;
            if (t.firstBin.empty()) {
                p = power[size_t(b)];
            } else {
                const std::vector<float>& w = t.weights[size_t(b)];
                for (size_t k = 0; k < w.size(); ++k)
                    p += w[k] * power[size_t(t.firstBin[size_t(b)]) + k];
            }
            all.push_back(std::max(floor, float(0.5 * std::log(p + kTinyPower))));
        }
    }
    return all;
}

RecordingDistance::Reference RecordingDistance::reference(const RenderedAudio& target, double noiseRms,
                                                          double onsetDb, double pitch) {
    // between() uses these bands without looking at the candidate's rate, so candidates must come
    // at the target's rate.
    if (bandsRate != target.rate) {
        for (const std::unique_ptr<Transform>& t : transforms)
            if (t->size >= kBandsFrom)
                t->makeBands(target.rate);
        bandsRate = target.rate;
    }
    Reference r;
    r.rate = target.rate;
    r.frames = target.frames();
    r.sound = target;
    r.onsetDb = onsetDb;
    r.pitch = pitch;
    r.lufs = LoudnessMeter::of(target);
    // The floor hangs on the loudest value over the channels, so this pass runs unfloored and a
    // second one below raises the values to it.
    const float none = -std::numeric_limits<float>::max();
    for (size_t s = 0; s < transforms.size(); ++s) {
        std::vector<std::vector<float>> channels;
        float loudest = none;
        for (const QVector<float>& channel : target.channels) {
            channels.push_back(levels(int(s), channel, 1.0, none));
            for (float v : channels.back())
                loudest = std::max(loudest, v);
        }
        // White noise of noiseRms puts this power in each bin (and band) of a window-normalised spectrum.
        double windowSquares = 0.0;
        for (float w : transforms[s]->window)
            windowSquares += double(w) * w;
        // For this window it comes to noiseRms squared times 1.5 / size: at 2048 points, about 31
        // dB under the noise's RMS level.
        const double noisePower = noiseRms * noiseRms * windowSquares * transforms[s]->powerScale;
        const double noiseLevel = 0.5 * std::log(noisePower + kTinyPower) + kNoiseMarginDb / kDbPerNeper;
        const float floor = float(std::max(double(loudest) - kFloorDb / kDbPerNeper, noiseLevel));
        for (std::vector<float>& c : channels)
            for (float& v : c)
                v = std::max(v, floor);
        r.levels.push_back(channels);
        r.floors.push_back(floor);
    }
    return r;
}

RecordingDistance::Parts RecordingDistance::between(const Reference& target, const RenderedAudio& candidate) {
    Parts parts;
    // The candidate from its onset, for the target's length.
    RenderedAudio aligned;
    aligned.rate = candidate.rate;
    const int onset = onsetOf(candidate, target.onsetDb);
    for (const QVector<float>& channel : candidate.channels) {
        // mid() comes back short when the candidate ends early; the padding keeps its frame count
        // equal to the target's, which the index-wise sum below relies on.
        QVector<float> part = channel.mid(onset, target.frames);
        part.resize(target.frames);
        aligned.channels.append(part);
    }
    const double lufs = LoudnessMeter::of(aligned);
    double gain = 1.0;
    // A candidate 6 LU too loud gets a gain of about 0.5. Without two finite loudnesses the gain
    // stays 1, and the candidate counts as 60 LU too quiet if the target was measurable, else as
    // level with it.
    if (std::isfinite(lufs) && std::isfinite(target.lufs)) {
        parts.levelLu = lufs - target.lufs;
        gain = std::pow(10.0, -parts.levelLu / 20.0);
    } else {
        parts.levelLu = std::isfinite(target.lufs) ? -kMaxLevelLu : 0.0;
    }
    // Clamped only after the gain is taken, so the spectra are still levelled by the full
    // difference.
    parts.levelLu = std::clamp(parts.levelLu, -kMaxLevelLu, kMaxLevelLu);
    // Channel for channel when the layouts agree, else both mixed to mono.
    const bool same = aligned.channels.size() == target.sound.channels.size();
    const RenderedAudio candidateSide = same ? aligned : SpectralDistance::mono(aligned);
    double shape = 0.0;
    for (size_t s = 0; s < transforms.size(); ++s) {
        std::vector<std::vector<float>> mixedTarget;
        if (!same) {
            const RenderedAudio mono = SpectralDistance::mono(target.sound);
            mixedTarget.push_back(levels(int(s), mono.channels.first(), 1.0, target.floors[s]));
        }
        const std::vector<std::vector<float>>& reference = same ? target.levels[s] : mixedTarget;
        double sizeTotal = 0.0;
        for (size_t c = 0; c < reference.size(); ++c) {
            const std::vector<float> got =
                levels(int(s), candidateSide.channels.at(int(c)), gain, target.floors[s]);
            const std::vector<float>& want = reference[c];
            double sum = 0.0;
            for (size_t i = 0; i < want.size(); ++i)
                sum += std::fabs(double(want[i]) - double(got[i]));
            // Averaged per channel, then over channels and sizes, so each FFT size weighs the same
            // however many frames and bands it has.
            sizeTotal += want.empty() ? 0.0 : sum / double(want.size());
        }
        shape += sizeTotal / double(std::max<size_t>(1, reference.size()));
    }
    parts.shape = shape / double(transforms.size());
    parts.pitch = pitchTerm(target, aligned);
    parts.total = parts.shape + kLevelWeight * std::fabs(parts.levelLu) + parts.pitch;
    return parts;
}

double RecordingDistance::pitchTerm(const Reference& target, const RenderedAudio& aligned) {
    if (target.pitch == kUnpitched)
        return 0.0;
    // Over the steady part, as the target's pitch was taken: past the attack.
    const RenderedAudio mono = SpectralDistance::mono(aligned);
    const int attack = int(Target::kAttackSeconds * aligned.rate);
    const TargetPitch heard =
        TargetPitch::of(mono.channels.value(0), aligned.rate, attack, aligned.frames(), kPitchHop);
    if (heard.clarity == TargetPitch::Clarity::Unpitched)
        return kPitchWeight;
    // At 30 cents off the term is 0.25 * 0.3 = 0.075; an octave costs no more than a semitone.
    const double cents = std::fabs(heard.midi - target.pitch) * Target::kCentsPerSemitone;
    return kPitchWeight * std::min(1.0, cents / kPitchSpanCents);
}

// Analyses the target anew on each call and with the defaults, so neither recording noise nor
// pitch counts here.
double RecordingDistance::distance(const RenderedAudio& target, const RenderedAudio& candidate) {
    return between(reference(target), candidate).total;
}
