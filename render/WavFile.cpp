/*
 * Saves planar samples as an interleaved WAV through libsndfile, a limited number of frames at a
 * time, so a long program needs little extra memory. All data goes to a part file, and the rename
 * at the end is the only step that touches the target path.
 */
#include "render/WavFile.h"

#include "render/RenderedAudio.h"

#include <QFile>

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int kWriteFrames = 4096;
const char* const kPartSuffix = ".part";
} // namespace

bool writeWav(const QString& path, const RenderedAudio& audio, QString* error) {
    const int channels = audio.channels.size();
    const int frames = audio.frames();
    // Audio that has channels but no frames is still written, as a WAV without samples.
    if (channels == 0 || audio.rate <= 0) {
        *error = QStringLiteral("Nothing to write to %1.").arg(path);
        return false;
    }
    const QString part = path + QLatin1String(kPartSuffix);
    SF_INFO info{};
    info.samplerate = audio.rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(QFile::encodeName(part).constData(), SFM_WRITE, &info);
    if (file == nullptr) {
        *error = QStringLiteral("Cannot write %1: %2").arg(path, QString::fromUtf8(sf_strerror(nullptr)));
        return false;
    }
    // Has to precede the first write, when the header is laid out.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);

    std::vector<float> interleaved(static_cast<std::size_t>(kWriteFrames) * channels);
    bool written = true;
    for (int start = 0; start < frames && written; start += kWriteFrames) {
        // 10000 frames are written as 4096, 4096 and 1808.
        const int count = std::min(kWriteFrames, frames - start);
        for (int c = 0; c < channels; ++c) {
            const float* source = audio.channels.at(c).constData() + start;
            for (int i = 0; i < count; ++i)
                interleaved[static_cast<std::size_t>(i) * channels + c] = source[i];
        }
        written = sf_writef_float(file, interleaved.data(), count) == count;
    }
    // Read before closing, because the handle is gone afterwards.
    const QString reason = QString::fromUtf8(sf_strerror(file));
    const bool closed = sf_close(file) == 0;
    // Closing can fail too, as it completes the header. The rename is tried only after both
    // succeeded, so a failed write leaves an existing file at path unchanged.
    if (!written || !closed ||
        std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(part);
        *error = QStringLiteral("Cannot write %1: %2")
                     .arg(path, written && closed ? QStringLiteral("cannot rename") : reason);
        return false;
    }
    return true;
}
