#pragma once

#include "render/RenderedAudio.h"

#include <cmath>

// The amplitude of a level in dB of full scale.
inline double amplitudeOf(double dbfs) {
    return std::pow(10.0, dbfs / 20.0);
}

// A sine of hz at amplitude on every channel, seconds long, at rate.
inline RenderedAudio sine(double hz, double amplitude, double seconds, int channels = 2, int rate = 48000) {
    RenderedAudio audio;
    audio.rate = rate;
    const int frames = int(seconds * rate);
    audio.channels.fill(QVector<float>(frames), channels);
    for (int i = 0; i < frames; ++i) {
        const float sample = float(amplitude * std::sin(2.0 * M_PI * hz * i / rate));
        for (QVector<float>& channel : audio.channels)
            channel[i] = sample;
    }
    return audio;
}
