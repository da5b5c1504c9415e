#include "render/WavReader.h"

#include <sndfile.h>

#include <QFile>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace {
// Samples read at a time.
constexpr sf_count_t kReadSamples = 16384;

struct FileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// WAV files of plain samples, as the renderer writes them: their length is bounded by the file's own size
// (libsndfile takes a data chunk at most to the end of the file), so the samples can be sized from it.
// libsndfile opens many other kinds (FLAC, Ogg, compressed WAV) whose stated lengths follow from nothing.
bool plainWav(int format) {
    const int container = format & SF_FORMAT_TYPEMASK;
    const int samples = format & SF_FORMAT_SUBMASK;
    const bool wav =
        container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX || container == SF_FORMAT_RF64;
    const bool plain = samples == SF_FORMAT_PCM_U8 || samples == SF_FORMAT_PCM_16 ||
                       samples == SF_FORMAT_PCM_24 || samples == SF_FORMAT_PCM_32 ||
                       samples == SF_FORMAT_FLOAT || samples == SF_FORMAT_DOUBLE;
    return wav && plain;
}
} // namespace

bool WavReader::read(const QString& path, RenderedAudio* audio, QString* error) {
    SF_INFO info = {};
    const QByteArray name = QFile::encodeName(path);
    std::unique_ptr<SNDFILE, FileCloser> file(sf_open(name.constData(), SFM_READ, &info));
    if (!file || info.channels <= 0 || info.frames < 0 || info.samplerate <= 0 || !plainWav(info.format)) {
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
    const sf_count_t chunk = std::max<sf_count_t>(1, kReadSamples / info.channels);
    std::vector<float> interleaved(size_t(chunk) * size_t(info.channels));
    for (int done = 0; done < frames;) {
        const sf_count_t want = std::min<sf_count_t>(chunk, frames - done);
        if (sf_readf_float(file.get(), interleaved.data(), want) != want) {
            *error = QStringLiteral("%1: ends early").arg(path);
            return false;
        }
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
