#pragma once

#include <QImage>
#include <QString>

#include <fftw3.h>

#include <vector>

struct RenderedAudio;

// A picture of a whole bank: one spectrogram thumbnail per program in a grid (time across, frequency up on a
// logarithmic axis, level in colour), the program's number, name and loudness under each. Each program is
// drawn as it comes, so only the picture is kept. Text needs a QGuiApplication (offscreen will do).
class ContactSheet {
public:
    explicit ContactSheet(int programs);
    ~ContactSheet();
    ContactSheet(const ContactSheet&) = delete;
    ContactSheet& operator=(const ContactSheet&) = delete;

    // Draws the next cell; programs beyond the count given are left out.
    void add(int number, const QString& name, double loudnessLufs, const RenderedAudio& audio);
    // The same from the cell's spectrogram drawn already (by thumbnail(), maybe in another process); one
    // of another size is left black.
    void add(int number, const QString& name, double loudnessLufs, const QImage& thumbnail);
    // The spectrogram of a cell, kThumbWidth x kThumbHeight.
    QImage thumbnail(const RenderedAudio& audio);
    // Writes the picture as PNG, whole or not at all; false with a one-line error.
    bool save(const QString& pngPath, QString* error) const;

    const QImage& image() const { return picture; }

    // Cell geometry, for whoever reads the picture back.
    static constexpr int kThumbWidth = 96;
    static constexpr int kThumbHeight = 64;
    static constexpr int kCellWidth = 104;
    static constexpr int kCellHeight = 96;
    static constexpr int kMargin = 4;
    static int columnsFor(int programs);

private:
    void drawSpectrogram(const RenderedAudio& audio, QImage* target, int left, int top);

    int programs;
    int columns;
    int drawn = 0;
    QImage picture;
    std::vector<float> window;
    float windowSum = 0.0f;
    float* frame = nullptr;
    fftwf_complex* spectrum = nullptr;
    fftwf_plan plan = nullptr;
};
