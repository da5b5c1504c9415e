#pragma once

#include "render/RenderedAudio.h"

#include <sndfile.h>

#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <vector>

// Writes audio through libsndfile in format (SF_FORMAT_FLAC | SF_FORMAT_PCM_24, ...): the files a user
// brings, made independently of the program's own writer.
inline bool writeSound(const QString& path, const RenderedAudio& audio, int format) {
    SF_INFO info = {};
    info.samplerate = audio.rate;
    info.channels = audio.channels.size();
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    // Full scale without clipping where an integer format is written.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    std::vector<float> interleaved(size_t(audio.frames()) * size_t(info.channels));
    for (int i = 0; i < audio.frames(); ++i)
        for (int c = 0; c < info.channels; ++c)
            interleaved[size_t(i) * size_t(info.channels) + size_t(c)] = audio.channels.at(c).at(i);
    const sf_count_t written = sf_writef_float(file, interleaved.data(), audio.frames());
    return sf_close(file) == 0 && written == audio.frames();
}

// silence seconds of nothing, then sound, on each of its channels.
inline RenderedAudio afterSilence(const RenderedAudio& sound, double silence) {
    RenderedAudio out = sound;
    const int frames = int(silence * sound.rate);
    for (QVector<float>& channel : out.channels)
        channel = QVector<float>(frames, 0.0f) + channel;
    return out;
}

// The WAV files of a render or dataset folder, in name order.
inline QStringList wavsIn(const QString& dir) {
    QStringList found;
    QDirIterator it(dir, {"*.wav"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next());
    found.sort();
    return found;
}
