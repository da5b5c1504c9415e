#include "render/WavWriter.h"

#include "render/RenderedAudio.h"

#include <QFile>

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {
constexpr int kWriteFrames = 4096;
const char* const kPartSuffix = ".part";
constexpr std::uint32_t kExponent = 0x7f800000u;

QString partOf(const QString& path) {
    return path + QLatin1String(kPartSuffix);
}
} // namespace

WavWriter::~WavWriter() {
    abandon();
}

void WavWriter::abandon() {
    if (file == nullptr)
        return;
    sf_close(file);
    file = nullptr;
    QFile::remove(partOf(path));
}

bool WavWriter::open(const QString& wavPath, const RenderedAudio& audio, QString* error) {
    abandon();
    path = wavPath;
    channels = audio.channels.size();
    written = true;
    if (channels == 0 || audio.rate <= 0) {
        *error = QStringLiteral("Nothing to write to %1.").arg(path);
        return false;
    }
    SF_INFO info{};
    info.samplerate = audio.rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    file = sf_open(QFile::encodeName(partOf(path)).constData(), SFM_WRITE, &info);
    if (file == nullptr) {
        *error = QStringLiteral("Cannot write %1: %2").arg(path, QString::fromUtf8(sf_strerror(nullptr)));
        return false;
    }
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    interleaved.resize(static_cast<std::size_t>(kWriteFrames) * channels);
    return true;
}

void WavWriter::write(const RenderedAudio& audio, int from, int to) {
    for (int start = from; start < to && written && file != nullptr; start += kWriteFrames) {
        const int count = std::min(kWriteFrames, to - start);
        for (int c = 0; c < channels; ++c) {
            const float* source = audio.channels.at(c).constData() + start;
            for (int i = 0; i < count; ++i) {
                std::uint32_t bits;
                std::memcpy(&bits, &source[i], sizeof bits);
                interleaved[static_cast<std::size_t>(i) * channels + c] =
                    (bits & kExponent) == kExponent ? 0.0f : source[i];
            }
        }
        written = sf_writef_float(file, interleaved.data(), count) == count;
    }
}

bool WavWriter::close(QString* error) {
    if (file == nullptr) {
        *error = QStringLiteral("Cannot write %1: it was not opened").arg(path);
        return false;
    }
    const QString reason = QString::fromUtf8(sf_strerror(file));
    const bool closed = sf_close(file) == 0;
    file = nullptr;
    const QString part = partOf(path);
    if (!written || !closed ||
        std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(part);
        *error = QStringLiteral("Cannot write %1: %2")
                     .arg(path, written && closed ? QStringLiteral("cannot rename") : reason);
        return false;
    }
    return true;
}
