/*
 * Decodes WAV files through libsndfile and measures samples for the tests. readWav splits the file
 * into one vector per channel; a channel and the rate can then go to peakFrequency, which uses a
 * windowed FFT, or to peak, a plain scan. The functions share no state.
 */
#include "AudioProbe.h"

#include <QFile>

#include <fftw3.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace AudioProbe {

namespace {
constexpr int kFftSize = 16384;
}

// facts is written only after all frames were read, so it stays untouched when the result is
// false.
bool readWav(const QString& path, WavFacts* facts) {
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (file == nullptr)
        return false;
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames) * info.channels);
    const sf_count_t read = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    if (read != info.frames)
        return false;
    facts->format = info.format;
    facts->audio.rate = info.samplerate;
    facts->audio.channels.fill(QVector<float>(int(info.frames)), info.channels);
    for (sf_count_t i = 0; i < info.frames; ++i) {
        for (int c = 0; c < info.channels; ++c)
            facts->audio.channels[c][int(i)] = interleaved[std::size_t(i) * info.channels + c];
    }
    return true;
}

// Input shorter than the FFT is padded with zeros. The Hann window fades both ends, which keeps a
// tone between bins from smearing widely. At 44100 Hz a bin is about 2.69 Hz wide.
double peakFrequency(const QVector<float>& samples, int rate, int from) {
    std::vector<float> in(kFftSize, 0.0f);
    for (int i = 0; i < kFftSize && from + i < samples.size(); ++i)
        in[i] = samples[from + i] * float(0.5 - 0.5 * std::cos(2.0 * M_PI * i / (kFftSize - 1)));
    std::vector<fftwf_complex> out(kFftSize / 2 + 1);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(kFftSize, in.data(), out.data(), FFTW_ESTIMATE);
    fftwf_execute(plan);
    fftwf_destroy_plan(plan);
    std::vector<double> magnitude(out.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        magnitude[i] = std::hypot(double(out[i][0]), double(out[i][1]));
    // Leaving out the first and last bins skips DC and guarantees that best has a neighbour on
    // each side.
    const std::size_t best = std::max_element(magnitude.begin() + 1, magnitude.end() - 1) - magnitude.begin();
    // Parabolic interpolation of the log magnitudes around the strongest bin.
    const double a = std::log(magnitude[best - 1] + 1e-30), b = std::log(magnitude[best] + 1e-30),
                 c = std::log(magnitude[best + 1] + 1e-30);
    // The vertex lies towards the larger neighbour: logs 1, 3, 2 give 0.5 * -1 / -3, about 0.17 of
    // a bin upwards.
    const double offset = 0.5 * (a - c) / (a - 2.0 * b + c);
    return (double(best) + offset) * rate / kFftSize;
}

// A negative to means up to the end, and an empty range gives 0.
float peak(const QVector<float>& samples, int from, int to) {
    if (to < 0)
        to = samples.size();
    float result = 0.0f;
    for (int i = from; i < to; ++i)
        result = std::max(result, std::fabs(samples[i]));
    return result;
}

} // namespace AudioProbe
