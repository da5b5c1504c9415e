/*
 * Streams samples to a file whose length is known only at the end. open writes a header that
 * counts no frames, write gathers frames and flush hands them on whenever the buffer fills, and
 * close flushes the rest, writes the header again with the final count and renames the file. The
 * first failure is kept and turns later writes into no-ops until close reports it. After close,
 * open can start another file with the same object.
 */
#include "render/WavWriter.h"

#include "render/RenderedAudio.h"

#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
// Frames gathered, interleaved, before they are handed to the file in one write.
constexpr int kWriteFrames = 16384;
const char* const kPartSuffix = ".part";
// The exponent bits of an IEEE single; all of them set means infinity or NaN.
constexpr std::uint32_t kExponent = 0x7f800000u;

// The chunks of the header, in order.
constexpr std::uint32_t kFmtSize = 18;
constexpr std::uint32_t kFactSize = 4;
constexpr std::uint16_t kIeeeFloat = 3;
constexpr std::uint16_t kBitsPerSample = 32;
constexpr int kBytesPerSample = kBitsPerSample / 8;
constexpr int kChunkHeader = 8;
// RIFF's size field counts everything after it.
constexpr std::uint32_t kRiffOverhead = 4 + kChunkHeader + kFmtSize + kChunkHeader + kFactSize + kChunkHeader;
// 4 + 8 + 18 + 8 + 4 + 8 = 50 bytes of overhead, and RIFF's own 8 make 58.
static_assert(kChunkHeader + kRiffOverhead == WavWriter::kHeaderSize, "the header's chunks add up");
// The most sample bytes for which RIFF's 32-bit size does not wrap: 4294967245.
constexpr std::uint64_t kMaxDataBytes = 0xffffffffull - kRiffOverhead;

QString partOf(const QString& path) {
    return path + QLatin1String(kPartSuffix);
}

void append16(QByteArray* bytes, std::uint16_t value) {
    char le[2];
    qToLittleEndian(value, le);
    bytes->append(le, sizeof le);
}

void append32(QByteArray* bytes, std::uint32_t value) {
    char le[4];
    qToLittleEndian(value, le);
    bytes->append(le, sizeof le);
}
} // namespace

WavWriter::~WavWriter() {
    abandon();
}

// Only an open file is removed, so after a successful close this does nothing and the finished
// file stays.
void WavWriter::abandon() {
    if (!file.isOpen())
        return;
    file.close();
    file.remove();
}

// Has the same length whatever frames is, so close can write it over the first one without
// touching the samples.
QByteArray WavWriter::header() const {
    const std::uint32_t blockAlign = std::uint32_t(channels) * kBytesPerSample;
    // The product has 64 bits and write keeps it within kMaxDataBytes, so narrowing loses nothing:
    // 48000 stereo frames give 384000 bytes.
    const std::uint32_t dataBytes = std::uint32_t(frames * blockAlign);
    QByteArray bytes;
    bytes.append("RIFF", 4);
    append32(&bytes, kRiffOverhead + dataBytes);
    bytes.append("WAVE", 4);
    bytes.append("fmt ", 4);
    append32(&bytes, kFmtSize);
    append16(&bytes, kIeeeFloat);
    append16(&bytes, std::uint16_t(channels));
    append32(&bytes, std::uint32_t(rate));
    append32(&bytes, std::uint32_t(rate) * blockAlign);
    append16(&bytes, std::uint16_t(blockAlign));
    append16(&bytes, kBitsPerSample);
    append16(&bytes, 0); // the extension's size
    bytes.append("fact", 4);
    append32(&bytes, kFactSize);
    append32(&bytes, std::uint32_t(frames));
    bytes.append("data", 4);
    append32(&bytes, dataBytes);
    return bytes;
}

bool WavWriter::open(const QString& wavPath, const RenderedAudio& audio, QString* error) {
    abandon();
    path = wavPath;
    channels = audio.channels.size();
    rate = audio.rate;
    frames = 0;
    buffered = 0;
    failure.clear();
    if (channels == 0 || rate <= 0) {
        *error = QStringLiteral("Nothing to write to %1.").arg(path);
        return false;
    }
    file.setFileName(partOf(path));
    const QByteArray start = header();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(start) != start.size()) {
        *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        // The message is built before this, since closing and removing the file can reset its
        // errorString.
        abandon();
        return false;
    }
    interleaved.resize(static_cast<std::size_t>(kWriteFrames) * channels);
    return true;
}

// audio needs at least the channels counted at open, each reaching to frame to; an empty range
// does nothing.
void WavWriter::write(const RenderedAudio& audio, int from, int to) {
    for (int start = from; start < to && failure.isEmpty() && file.isOpen();) {
        // Takes what still fits: with 16000 frames gathered and 1000 to add, the first pass takes
        // 384 and flushes, the second gathers the other 616.
        const int count = std::min(kWriteFrames - buffered, to - start);
        // Tested before the frames are counted, so the header's sizes cannot overflow.
        if ((frames + std::uint64_t(count)) * std::uint64_t(channels) * kBytesPerSample > kMaxDataBytes) {
            failure = QStringLiteral("too long for a WAV");
            break;
        }
        float* out = interleaved.data() + std::size_t(buffered) * channels;
        for (int c = 0; c < channels; ++c) {
            const float* source = audio.channels.at(c).constData() + start;
            for (int i = 0; i < count; ++i) {
                std::uint32_t bits;
                // Testing the raw bits works even under fast-math options, which let a compiler
                // assume that std::isfinite is true.
                std::memcpy(&bits, &source[i], sizeof bits);
                out[static_cast<std::size_t>(i) * channels + c] =
                    (bits & kExponent) == kExponent ? 0.0f : source[i];
            }
        }
        buffered += count;
        frames += std::uint64_t(count);
        start += count;
        if (buffered == kWriteFrames)
            flush();
    }
}

void WavWriter::flush() {
    const std::size_t samples = std::size_t(buffered) * channels;
    // Reset even when nothing gets written, so write always finds room for at least one frame.
    buffered = 0;
    if (samples == 0 || !failure.isEmpty())
        return;
    // Converted in place, as the buffer's contents are not needed after this write.
    qToLittleEndian<float>(interleaved.data(), qsizetype(samples), interleaved.data());
    const qint64 bytes = qint64(samples * sizeof(float));
    if (file.write(reinterpret_cast<const char*>(interleaved.data()), bytes) != bytes)
        failure = file.errorString();
}

bool WavWriter::close(QString* error) {
    if (!file.isOpen()) {
        *error = QStringLiteral("Cannot write %1: it was not opened").arg(path);
        return false;
    }
    // Must come before the seek below, or the last samples would land on the header.
    flush();
    // The sizes are known now.
    QString reason = failure;
    const QByteArray sizes = header();
    // The file is flushed here for the result, because QFile's close ignores errors in writing
    // what it still buffers.
    if (reason.isEmpty() && (!file.seek(0) || file.write(sizes) != sizes.size() || !file.flush()))
        reason = file.errorString();
    if (!reason.isEmpty()) {
        abandon();
        *error = QStringLiteral("Cannot write %1: %2").arg(path, reason);
        return false;
    }
    file.close();
    const QString part = partOf(path);
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        // The file is already closed, so abandon would no longer remove it.
        QFile::remove(part);
        *error = QStringLiteral("Cannot write %1: cannot rename").arg(path);
        return false;
    }
    return true;
}
