#include "target/TargetSpan.h"

#include "render/AubioLibrary.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {
constexpr int kOnsetWindow = 1024;
constexpr int kOnsetHop = 256;
constexpr double kNoiseMargin = 4.0; // the floor stands this many times above the noise's RMS
constexpr double kTinyPower = 1e-20;
// The fewest envelope frames a line of the knee is fitted to.
constexpr int kMinFit = 3;
// The held part starts where the envelope first comes this close under its peak.
constexpr double kHeldDb = 6.0;

// aubio's first onset (in frames), or -1 when it finds none or cannot be loaded.
int firstOnset(const QVector<float>& mono, int rate, double silenceDb) {
    const AubioLibrary& a = AubioLibrary::get();
    if (!a.loaded)
        return -1;
    aubio_onset_t* onset = a.newOnset("default", kOnsetWindow, kOnsetHop, uint_t(rate));
    fvec_t* hop = a.newFvec(kOnsetHop);
    fvec_t* out = a.newFvec(1);
    int found = -1;
    if (onset != nullptr && hop != nullptr && out != nullptr) {
        a.onsetSetSilence(onset, smpl_t(silenceDb));
        for (int start = 0; start < mono.size() && found < 0; start += kOnsetHop) {
            for (int i = 0; i < kOnsetHop; ++i)
                hop->data[i] = start + i < mono.size() ? mono.at(start + i) : 0.0f;
            a.onsetDo(onset, hop, out);
            if (out->data[0] != 0.0f)
                found = int(a.onsetLast(onset));
        }
    }
    if (out != nullptr)
        a.delFvec(out);
    if (hop != nullptr)
        a.delFvec(hop);
    if (onset != nullptr)
        a.delOnset(onset);
    return found;
}

// Lines fitted to stretches of y by least squares, each in constant time from running sums.
class LineFits {
public:
    explicit LineFits(const std::vector<double>& y) : sy(y.size() + 1), sxy(y.size() + 1), syy(y.size() + 1) {
        for (size_t i = 0; i < y.size(); ++i) {
            sy[i + 1] = sy[i] + y[i];
            sxy[i + 1] = sxy[i] + double(i) * y[i];
            syy[i + 1] = syy[i] + y[i] * y[i];
        }
    }
    // The residual sum of squares of the best line through y[from, to).
    double residual(int from, int to) const {
        const Moments m = moments(from, to);
        return std::max(0.0, m.vx > 0 ? m.vy - m.cxy * m.cxy / m.vx : m.vy);
    }
    double slope(int from, int to) const {
        const Moments m = moments(from, to);
        return m.vx > 0 ? m.cxy / m.vx : 0.0;
    }

private:
    struct Moments {
        double vx, vy, cxy;
    };
    Moments moments(int from, int to) const {
        const double n = to - from;
        // x runs over from .. to - 1.
        const double x = (double(from) + double(to - 1)) / 2.0;
        const double vx = n * (n * n - 1.0) / 12.0;
        const double y = (sy[size_t(to)] - sy[size_t(from)]) / n;
        return {vx, (syy[size_t(to)] - syy[size_t(from)]) - n * y * y,
                (sxy[size_t(to)] - sxy[size_t(from)]) - n * x * y};
    }
    std::vector<double> sy, sxy, syy;
};
} // namespace

Result<TargetSpan> TargetSpan::of(const QVector<float>& mono, int rate) {
    const int frame = std::max(1, int(std::lround(kFrameSeconds * rate)));
    const int frames = (mono.size() + frame - 1) / frame;
    std::vector<double> power(size_t(frames), 0.0);
    float peakSample = 0.0f;
    for (int i = 0; i < mono.size(); ++i) {
        power[size_t(i / frame)] += double(mono.at(i)) * mono.at(i);
        peakSample = std::max(peakSample, std::fabs(mono.at(i)));
    }
    if (peakSample == 0.0f)
        return Status::failure(QStringLiteral("is silent"));
    std::vector<double> level(static_cast<size_t>(frames));
    for (int f = 0; f < frames; ++f)
        level[size_t(f)] = 10.0 * std::log10(power[size_t(f)] / frame + kTinyPower);
    const int peakFrame = int(std::max_element(level.begin(), level.end()) - level.begin());
    const double peakDb = level[size_t(peakFrame)];

    TargetSpan span;
    const int aubioOnset = firstOnset(mono, rate, peakDb - kFloorDb);
    const int before = std::clamp(aubioOnset < 0 ? peakFrame : aubioOnset / frame, 0, peakFrame);
    // The recording's noise: its quietest stretch, where the recording stays about that quiet for a
    // while (a plateau, as dither or room noise makes, not a tail passing through) well under its peak.
    const int smoothing = std::max(1, int(std::lround(kNoiseSeconds / kFrameSeconds)));
    double noiseDb = 10.0 * std::log10(kTinyPower);
    if (frames >= smoothing) {
        std::vector<double> stretch(size_t(frames - smoothing + 1));
        double sum = 0.0;
        for (int f = 0; f < frames; ++f) {
            sum += power[size_t(f)];
            if (f >= smoothing)
                sum -= power[size_t(f - smoothing)];
            if (f >= smoothing - 1)
                stretch[size_t(f - smoothing + 1)] =
                    10.0 * std::log10(std::max(0.0, sum) / (double(smoothing) * frame) + kTinyPower);
        }
        const double quietest = *std::min_element(stretch.begin(), stretch.end());
        const long plateau = std::count_if(stretch.begin(), stretch.end(),
                                           [quietest](double l) { return l <= quietest + kPlateauDb; });
        if (double(plateau) * kFrameSeconds >= kPlateauSeconds && quietest < peakDb - kNoiseUnderPeakDb)
            noiseDb = quietest;
    }
    const double noiseRms = std::pow(10.0, noiseDb / 20.0);
    span.noiseRms = noiseRms;
    span.onsetDb = std::min(kFloorDb, 20.0 * std::log10(double(peakSample) / (kNoiseMargin * noiseRms)));
    const double threshold =
        std::max(double(peakSample) * std::pow(10.0, -kFloorDb / 20.0), kNoiseMargin * noiseRms);
    const double floorDb = std::max(peakDb - kFloorDb, noiseDb + 20.0 * std::log10(kNoiseMargin));
    // The note starts after the last frame before aubio's onset that lies at the floor.
    int quiet = before;
    while (quiet > 0 && level[size_t(quiet - 1)] > floorDb)
        --quiet;

    span.onset = quiet * frame;
    while (span.onset < mono.size() && std::fabs(mono.at(span.onset)) <= threshold)
        ++span.onset;
    int last = frames - 1;
    while (last > peakFrame && level[size_t(last)] <= floorDb)
        --last;
    span.end = std::min(mono.size(), (last + 1) * frame);
    span.onset = std::min(span.onset, peakFrame * frame);

    // The knee: two lines from where the envelope first comes within kHeldDb of its peak (the peak itself
    // for a note that decays from its attack, before it for one that swells, as a brass note peaks just
    // before its release), the first the held part, the second the release; none when one line fits about
    // as well, and the note is held to its end.
    std::vector<double> clamped(level.begin(), level.begin() + last + 1);
    for (double& l : clamped)
        l = std::max(l, floorDb);
    int from = quiet;
    while (from < peakFrame && level[size_t(from)] < peakDb - kHeldDb)
        ++from;
    const int to = last + 1;
    const LineFits fits(clamped);
    const double single = fits.residual(from, to);
    double best = single;
    int knee = to;
    for (int k = from + kMinFit; k <= to - kMinFit; ++k) {
        const double two = fits.residual(from, k) + fits.residual(k, to);
        if (two < best && fits.slope(k, to) < fits.slope(from, k)) {
            best = two;
            knee = k;
        }
    }
    if (best > kKneeGain * single)
        knee = to;
    span.heldEnd = std::clamp(knee * frame, span.onset, span.end);
    return span;
}
