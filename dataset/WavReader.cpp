#include "dataset/WavReader.h"

#include <sndfile.h>

#include <QFile>

#include <memory>
#include <vector>

namespace {
struct FileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// Frames read at a time: the samples kept grow with what the file really holds, never with the length its
// header states.
constexpr sf_count_t kReadFrames = 4096;

// WAV files of plain samples, as the renderer writes them; libsndfile opens many other kinds (FLAC, Ogg,
// compressed WAV) whose stated lengths do not follow from their size.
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
    RenderedAudio read;
    read.rate = info.samplerate;
    read.channels.resize(info.channels);
    std::vector<float> block(size_t(kReadFrames) * size_t(info.channels));
    sf_count_t total = 0;
    for (sf_count_t got; (got = sf_readf_float(file.get(), block.data(), kReadFrames)) > 0; total += got) {
        for (int c = 0; c < info.channels; ++c) {
            QVector<float>& channel = read.channels[c];
            const int at = channel.size();
            channel.resize(at + int(got));
            for (sf_count_t f = 0; f < got; ++f)
                channel[at + int(f)] = block[size_t(f) * size_t(info.channels) + size_t(c)];
        }
    }
    if (total != info.frames) {
        *error = QStringLiteral("%1: ends early").arg(path);
        return false;
    }
    *audio = read;
    return true;
}
