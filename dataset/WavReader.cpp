/*
 * Reads a sound file through libsndfile in interleaved blocks and spreads them into one vector per
 * channel. The checks on the header come before audio is touched, but a file that ends early
 * leaves it resized and partly filled, so its contents count only after true.
 */
#include "dataset/WavReader.h"

#include <sndfile.h>

#include <QFile>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace {
// Samples read at a time.
constexpr sf_count_t kReadSamples = 16384;

// unique_ptr skips the deleter for a null pointer, so a failed sf_open never reaches sf_close.
struct FileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
} // namespace

bool WavReader::read(const QString& path, RenderedAudio* audio, QString* error) {
    SF_INFO info = {};
    const QByteArray name = QFile::encodeName(path);
    std::unique_ptr<SNDFILE, FileCloser> file(sf_open(name.constData(), SFM_READ, &info));
    if (!file || info.channels <= 0 || info.frames < 0) {
        *error = QStringLiteral("%1: not a readable WAV file").arg(path);
        return false;
    }
    if (info.frames > std::numeric_limits<int>::max()) {
        *error = QStringLiteral("%1: too long").arg(path);
        return false;
    }
    // Into the storage audio already has, through a small buffer: no pages are mapped afresh for every file.
    const int frames = int(info.frames);
    audio->rate = info.samplerate;
    audio->channels.resize(info.channels);
    for (QVector<float>& channel : audio->channels)
        channel.resize(frames);
    // Counted in frames: stereo gives 8192. The minimum of 1 keeps the loop advancing when there
    // are more than 16384 channels.
    const sf_count_t chunk = std::max<sf_count_t>(1, kReadSamples / info.channels);
    std::vector<float> interleaved(size_t(chunk) * size_t(info.channels));
    for (int done = 0; done < frames;) {
        // 20000 stereo frames are read as 8192, 8192 and 3616.
        const sf_count_t want = std::min<sf_count_t>(chunk, frames - done);
        if (sf_readf_float(file.get(), interleaved.data(), want) != want) {
            *error = QStringLiteral("%1: ends early").arg(path);
            return false;
        }
        // Frame f of channel c lies at f * channels + c.
        for (int c = 0; c < info.channels; ++c) {
            const float* from = interleaved.data() + c;
            float* to = audio->channels[c].data() + done;
            for (sf_count_t f = 0; f < want; ++f)
                to[f] = from[f * info.channels];
        }
        done += int(want);
    }
    return true;
}
