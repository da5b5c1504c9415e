/*
 * Runs each channel whole through a single-channel conversion; an error in one gives up the entire
 * sound.
 */
#include "target/Resampler.h"

#include <samplerate.h>

#include <cmath>

Result<RenderedAudio> Resampler::toRate(const RenderedAudio& sound, int rate) {
    if (sound.rate == rate)
        return sound;
    const double ratio = double(rate) / double(sound.rate);
    // Rounded up so the output has room for a last partial frame: 1000 frames from 44100 to 48000
    // Hz come to 1088.4, so 1089.
    const long frames = long(std::ceil(double(sound.frames()) * ratio));
    RenderedAudio out;
    out.rate = rate;
    for (const QVector<float>& channel : sound.channels) {
        QVector<float> converted(static_cast<int>(frames));
        SRC_DATA data = {};
        data.data_in = channel.constData();
        data.input_frames = channel.size();
        data.data_out = converted.data();
        data.output_frames = frames;
        data.src_ratio = ratio;
        const int error = src_simple(&data, SRC_SINC_BEST_QUALITY, 1);
        if (error != 0)
            return Status::failure(QStringLiteral("could not resample from %1 to %2 Hz: %3")
                                       .arg(sound.rate)
                                       .arg(rate)
                                       .arg(QString::fromUtf8(src_strerror(error))));
        // The converter may produce fewer frames than there was room for; the unused end is cut
        // off.
        converted.resize(int(data.output_frames_gen));
        out.channels.append(converted);
    }
    return out;
}
