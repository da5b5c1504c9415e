#pragma once

#include <QVector>

// A program's spectral fingerprint: the mean level of each 1/3-octave band (25 Hz to 20 kHz) in each of
// kSegments equal stretches of time, in dB of a full-scale sine (so normalised to the band and analysis
// window), floored at -100 dB. Two programs are near-copies when the root-mean-square difference of their
// fingerprints is below kNearCopyDistance dB: the same sound less than 1 dB louder is a near-copy, two
// sounds whose spectra or envelopes differ are not.
class Fingerprint {
public:
    static constexpr int kSegments = 8;
    static constexpr int kBands = 30;
    static constexpr double kNearCopyDistance = 1.0;

    // From planar samples (all channels summed); kSegments * kBands values.
    static QVector<float> take(const QVector<QVector<float>>& channels, int rate);
    // Root-mean-square difference; infinite when the sizes differ or either is empty.
    static double distance(const QVector<float>& a, const QVector<float>& b);
};
