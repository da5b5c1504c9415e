#pragma once

#include <QString>

#include <vector>

struct RenderedAudio;
typedef struct sf_private_tag SNDFILE;

// Writes a 32-bit float WAV a span of frames at a time, one channel per output, without libsndfile's PEAK
// chunk (it holds a time stamp), so the same samples always give the same bytes. A sample that is not
// finite is written as silence. The file appears only complete: it is written beside its path and renamed
// over it by close; a writer destroyed before then removes what it wrote.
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

private:
    void abandon();

    SNDFILE* file = nullptr;
    QString path;
    int channels = 0;
    bool written = true;
    std::vector<float> interleaved;
};
