#pragma once

#include <QVector>

// A program's spectral fingerprint: the mean log-energy of each 1/3-octave band (25 Hz to 20 kHz) in each
// of kSegments equal stretches of time, levels held within 60 dB of the loudest, the whole vector then
// shifted to mean 0 and scaled to deviation 1,
// so that the same sound louder or softer gives the same fingerprint. Two programs are near-copies when
// the root-mean-square difference of their fingerprints is below kNearCopyDistance (for vectors of
// deviation 1 that is a correlation above 1 - d^2 / 2, 0.995).
class Fingerprint {
public:
    static constexpr int kSegments = 8;
    static constexpr int kBands = 30;
    static constexpr double kNearCopyDistance = 0.1;

    // From planar samples (all channels summed); kSegments * kBands values.
    static QVector<float> take(const QVector<QVector<float>>& channels, int rate);
    // Root-mean-square difference; infinite when the sizes differ or either is empty.
    static double distance(const QVector<float>& a, const QVector<float>& b);
};
