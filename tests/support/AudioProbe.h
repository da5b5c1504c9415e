#pragma once

#include "render/RenderedAudio.h"

#include <QString>
#include <QVector>

// Reads back what the renderer wrote and measures it independently of the renderer's own measures.
namespace AudioProbe {

struct WavFacts {
    int format = 0; // libsndfile's format word
    RenderedAudio audio;
};
// False when libsndfile cannot read path.
bool readWav(const QString& path, WavFacts* facts);

// The frequency (Hz) of the strongest FFT bin of samples[from, from + 2^k), interpolated between bins.
double peakFrequency(const QVector<float>& samples, int rate, int from = 0);
// The largest magnitude among samples[from, to).
float peak(const QVector<float>& samples, int from = 0, int to = -1);

} // namespace AudioProbe
