#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <vector>

struct RenderedAudio;

// Writes a 32-bit float WAV a span of frames at a time, one channel per output: the header float WAVs
// need (an 18-byte fmt chunk of IEEE float samples, its extension empty, and a fact chunk with the frame
// count), which libsndfile does not write, and no time stamp, so the same samples always give the same
// bytes. A sample that is not finite is written as silence. The file appears only complete: it is
// written beside its path and renamed over it by close; a writer destroyed before then removes what it
// wrote.
class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Starts the file at path for audio's channel count and rate; false with a one-line error.
    bool open(const QString& path, const RenderedAudio& audio, QString* error);
    // Appends frames [from, to) of audio; a failure is told by close.
    void write(const RenderedAudio& audio, int from, int to);
    // Finishes the file and puts it in place; false with a one-line error.
    bool close(QString* error);

    // The bytes before the first sample.
    static constexpr int kHeaderSize = 58;

private:
    void abandon();
    QByteArray header() const;
    // Hands the gathered frames to the file.
    void flush();

    QFile file;
    QString path;
    int channels = 0;
    int rate = 0;
    std::uint64_t frames = 0;
    // Why a write failed; empty while none did.
    QString failure;
    // Frames gathered in interleaved, not yet written.
    int buffered = 0;
    std::vector<float> interleaved;
};
