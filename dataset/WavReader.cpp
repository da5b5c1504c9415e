/*
 * Opens a sound file with libsndfile, reads all its frames in one call and sorts the interleaved
 * samples into one vector per channel. The output is filled only after the full read has
 * succeeded.
 */
#include "dataset/WavReader.h"

#include <sndfile.h>

#include <QFile>

#include <memory>
#include <vector>

namespace {
// Lets unique_ptr close the handle on every return; it is not called for a null handle.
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
    std::vector<float> interleaved(size_t(info.frames) * size_t(info.channels));
    if (sf_readf_float(file.get(), interleaved.data(), info.frames) != info.frames) {
        *error = QStringLiteral("%1: ends early").arg(path);
        return false;
    }
    audio->rate = info.samplerate;
    audio->channels = QVector<QVector<float>>(info.channels, QVector<float>(int(info.frames)));
    // Frame f of channel c lies at f * channels + c: in stereo, frame 3 of channel 1 is sample 7.
    for (sf_count_t f = 0; f < info.frames; ++f) {
        for (int c = 0; c < info.channels; ++c)
            audio->channels[c][int(f)] = interleaved[size_t(f) * size_t(info.channels) + size_t(c)];
    }
    return true;
}
