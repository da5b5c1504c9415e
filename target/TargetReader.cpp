/*
 * Refuses what it can from the header before decoding anything, then reads block by block into one
 * vector per channel. The length limit is applied twice, to the frame count the header states and
 * to the frames really read, since the two can differ. Any refusal returns at once and drops the
 * samples gathered so far; audio is returned only after the whole file was read without an error.
 */
#include "target/TargetReader.h"

#include <sndfile.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {
constexpr sf_count_t kReadFrames = 8192;
constexpr int kLogSize = 8192;

// Lets unique_ptr close the file on every way out of read.
struct FileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// libsndfile reads a data chunk only up to the end of the file, and logs the length the header claimed
// beside the one it found: "data : 4294967040 (should be 1000)".
bool headerClaimsMore(SNDFILE* file) {
    // Filled with zeros, so the text is terminated even if the library writes nothing.
    std::vector<char> log(kLogSize, '\0');
    sf_command(file, SFC_GET_LOG_INFO, log.data(), kLogSize);
    const QStringList lines = QString::fromLatin1(log.data()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        // A WAV keeps its samples in a chunk named data, an AIFF in one named SSND; a mismatch
        // logged for another chunk does not count.
        if ((trimmed.startsWith(QLatin1String("data")) || trimmed.startsWith(QLatin1String("SSND"))) &&
            trimmed.contains(QLatin1String("should be")))
            return true;
    }
    return false;
}
} // namespace

Result<RenderedAudio> TargetReader::read(const QString& path) {
    // libsndfile wants the format field zero when it opens a file for reading, except for raw
    // data.
    SF_INFO info = {};
    const QByteArray name = QFile::encodeName(path);
    std::unique_ptr<SNDFILE, FileCloser> file(sf_open(name.constData(), SFM_READ, &info));
    // With no handle to ask, a null one gives the error of the failed open.
    if (!file)
        return Status::failure(
            QStringLiteral("%1: not a sound file that can be read (%2)").arg(path, sf_strerror(nullptr)));
    // Must precede the length limit and the buffer below, which divide by the channel count and
    // are sized by it.
    if (info.channels <= 0 || info.channels > kMaxChannels)
        return Status::failure(QStringLiteral("%1: declares %2 channels; a target has from 1 to %3")
                                   .arg(path)
                                   .arg(info.channels)
                                   .arg(kMaxChannels));
    if (info.samplerate < kMinRate || info.samplerate > kMaxRate)
        return Status::failure(QStringLiteral("%1: declares a rate of %2 Hz; a target has from %3 to %4 Hz")
                                   .arg(path)
                                   .arg(info.samplerate)
                                   .arg(kMinRate)
                                   .arg(kMaxRate));
    if (headerClaimsMore(file.get()))
        return Status::failure(
            QStringLiteral("%1: its header claims more audio than the file holds (cut short or damaged)")
                .arg(path));
    // At most kMaxSeconds, and no more samples than kMaxSeconds of stereo at 48 kHz, whatever the rate and
    // channels: a small compressed file can stand for hours of audio.
    const sf_count_t maxFrames =
        std::min(sf_count_t(kMaxSeconds * info.samplerate), sf_count_t(kMaxSamples / info.channels));
    // Stereo at 48 kHz may have 28800000 frames, 600 s; eight channels at that rate only 7200000,
    // 150 s.
    if (info.frames > maxFrames)
        return Status::failure(QStringLiteral("%1: lasts %2 s; a target file may last at most %3 s")
                                   .arg(path)
                                   .arg(double(info.frames) / info.samplerate, 0, 'f', 1)
                                   .arg(kMaxSeconds, 0, 'f', 0));
    // Read until the file ends rather than sized by the header: compressed formats state lengths that
    // follow from nothing.
    RenderedAudio audio;
    audio.rate = info.samplerate;
    audio.channels.resize(info.channels);
    std::vector<float> interleaved(size_t(kReadFrames) * size_t(info.channels));
    sf_count_t done = 0;
    while (true) {
        // Counts frames, not single samples, and returns 0 on an error as well as at the end;
        // sf_error after the loop tells them apart.
        const sf_count_t got = sf_readf_float(file.get(), interleaved.data(), kReadFrames);
        if (got <= 0)
            break;
        // Tested before the block is appended, so memory stays bounded even when the header
        // understates the length.
        if (done + got > maxFrames)
            return Status::failure(
                QStringLiteral(
                    "%1: holds more than %2 s of %3 channels at %4 Hz, more than a target file may")
                    .arg(path)
                    .arg(double(maxFrames) / info.samplerate, 0, 'f', 1)
                    .arg(info.channels)
                    .arg(info.samplerate));
        for (sf_count_t f = 0; f < got; ++f) {
            for (int c = 0; c < info.channels; ++c) {
                const float sample = interleaved[size_t(f) * size_t(info.channels) + size_t(c)];
                // done counts the frames of earlier blocks, so the time is that in the file: frame
                // 1408 of the second block at 48 kHz is frame 9600, 0.200 s.
                if (!std::isfinite(sample))
                    return Status::failure(QStringLiteral("%1: its sample at %2 s is not a finite number")
                                               .arg(path)
                                               .arg(double(done + f) / info.samplerate, 0, 'f', 3));
                audio.channels[c].append(sample);
            }
        }
        done += got;
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR)
        return Status::failure(
            QStringLiteral("%1: could not be read to its end (%2)").arg(path, sf_strerror(file.get())));
    // Comes after the error check, so a file that fails on its first block is reported as
    // unreadable, not as empty.
    if (done == 0)
        return Status::failure(QStringLiteral("%1: holds no samples").arg(path));
    return audio;
}
