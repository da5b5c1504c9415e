#include "curate/Fingerprint.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {
constexpr int kFrameSize = 2048;
constexpr int kHop = kFrameSize / 2;
constexpr int kBins = kFrameSize / 2 + 1;
constexpr double kReferenceHz = 1000.0;
// The lowest band is centred 16 thirds of an octave below 1 kHz (25 Hz).
constexpr int kLowestThird = -16;
// Band energies below this (-100 dB of a full-scale sine) count as this: inaudible differences do not count.
constexpr double kFloorEnergy = 1e-10;
constexpr double kPi = 3.14159265358979323846;

struct PlanDeleter {
    void operator()(fftwf_plan_s* plan) const { fftwf_destroy_plan(plan); }
};
struct BufferDeleter {
    void operator()(void* p) const { fftwf_free(p); }
};

// The FFT bins of each band, [first, end), within 25 Hz - 20 kHz: a band's bins are contiguous, as the
// band rises with the bin's frequency.
struct BinRange {
    int first = 0;
    int end = 0;
};
std::vector<BinRange> binsOfBands(int rate) {
    std::vector<BinRange> ranges(Fingerprint::kBands);
    for (int bin = 1; bin < kBins; ++bin) {
        const double hz = double(bin) * rate / kFrameSize;
        const double third = std::round(3.0 * std::log2(hz / kReferenceHz));
        const int band = int(third) - kLowestThird;
        if (band < 0 || band >= Fingerprint::kBands)
            continue;
        BinRange& range = ranges[std::size_t(band)];
        if (range.end == 0)
            range.first = bin;
        range.end = bin + 1;
    }
    return ranges;
}
} // namespace

QVector<float> Fingerprint::take(const QVector<QVector<float>>& channels, int rate) {
    int frames = 0;
    for (const QVector<float>& channel : channels)
        frames = std::max(frames, int(channel.size()));
    std::vector<float> mono(std::max(frames, kFrameSize), 0.0f);
    for (const QVector<float>& channel : channels) {
        for (int i = 0; i < channel.size(); ++i)
            mono[i] += channel[i];
    }

    std::unique_ptr<float, BufferDeleter> in(static_cast<float*>(fftwf_malloc(sizeof(float) * kFrameSize)));
    std::unique_ptr<fftwf_complex, BufferDeleter> out(
        static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * kBins)));
    std::unique_ptr<fftwf_plan_s, PlanDeleter> plan(
        fftwf_plan_dft_r2c_1d(kFrameSize, in.get(), out.get(), FFTW_ESTIMATE));

    std::vector<float> window(kFrameSize);
    double windowSquares = 0.0;
    for (int i = 0; i < kFrameSize; ++i) {
        window[i] = float(0.5 - 0.5 * std::cos(2.0 * kPi * i / kFrameSize));
        windowSquares += double(window[i]) * window[i];
    }
    // By Parseval, a full-scale sine then has a band energy of 1 (0 dB), however the window spreads it.
    const double norm = 4.0 / (double(kFrameSize) * windowSquares);
    const std::vector<BinRange> bands = binsOfBands(rate);
    // A frame of zeros transforms to zeros: every band at the floor.
    const double floorLevel = 10.0 * std::log10(kFloorEnergy);

    const int frameCount = 1 + (int(mono.size()) - kFrameSize) / kHop;
    std::vector<double> logEnergy(size_t(frameCount) * kBands);
    for (int f = 0; f < frameCount; ++f) {
        const float* start = mono.data() + size_t(f) * kHop;
        float* frame = in.get();
        for (int i = 0; i < kFrameSize; ++i)
            frame[i] = start[i] * window[i];
        const bool sounding = std::any_of(frame, frame + kFrameSize, [](float v) { return v != 0.0f; });
        double* level = logEnergy.data() + size_t(f) * kBands;
        if (!sounding) {
            std::fill(level, level + kBands, floorLevel);
            continue;
        }
        fftwf_execute(plan.get());
        for (int b = 0; b < kBands; ++b) {
            // Summed in a register in the bins' order, so the same sum as one kept in memory, sooner.
            double energy = 0.0;
            for (int bin = bands[std::size_t(b)].first; bin < bands[std::size_t(b)].end; ++bin) {
                const double re = out.get()[bin][0];
                const double im = out.get()[bin][1];
                energy += (re * re + im * im) * norm;
            }
            level[b] = 10.0 * std::log10(std::max(energy, kFloorEnergy));
        }
    }

    QVector<float> print(kSegments * kBands);
    for (int s = 0; s < kSegments; ++s) {
        const int first = s * frameCount / kSegments;
        const int last = std::max(first + 1, (s + 1) * frameCount / kSegments);
        for (int b = 0; b < kBands; ++b) {
            double sum = 0.0;
            for (int f = first; f < last; ++f)
                sum += logEnergy[size_t(std::min(f, frameCount - 1)) * kBands + b];
            print[s * kBands + b] = float(sum / (last - first));
        }
    }
    return print;
}

double Fingerprint::distance(const QVector<float>& a, const QVector<float>& b) {
    if (a.isEmpty() || a.size() != b.size())
        return std::numeric_limits<double>::infinity();
    double sum = 0.0;
    for (int i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    return std::sqrt(sum / a.size());
}
