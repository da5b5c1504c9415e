#pragma once

#include "render/Spectrogram.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSaveFile>
#include <QString>

#include <memory>

struct Measures;
struct RenderedAudio;

// A picture of a whole bank: a legend strip on top (the frequency axis, the colour scale and the marks),
// then one spectrogram thumbnail per program in a grid (time across, frequency up on a logarithmic axis,
// level in colour), the program's number, name and loudness under each. A program the measures flag
// silent, clipped or not finite is framed in its mark's colour and its thumbnail labelled. Each program
// is drawn as it comes, so only the picture is kept. Text needs a QGuiApplication (offscreen will do).
class ContactSheet {
public:
    enum class Mark { NotFinite, Clipped, Silent };

    explicit ContactSheet(int programs);
    ~ContactSheet();
    ContactSheet(const ContactSheet&) = delete;
    ContactSheet& operator=(const ContactSheet&) = delete;

    // Draws the next cell from the program's audio; programs beyond the count given are left out.
    void add(int number, const QString& name, const Measures& measures, const RenderedAudio& audio);
    // The same from the levels of Spectrogram::levels at the rate they were taken at.
    void add(int number, const QString& name, const Measures& measures, const QByteArray& levels, int rate);
    // Writes the picture as PNG, whole or not at all; false with a one-line error.
    bool save(const QString& pngPath, QString* error) const;
    // The same while the sheet fills: the legend and each row of cells are compressed once they are final,
    // so that little is left to do when the last program comes. Nothing appears at pngPath unless
    // finishWriting succeeds (a sheet destroyed before leaves nothing); the bytes are save()'s.
    bool startWriting(const QString& pngPath, QString* error);
    bool finishWriting(QString* error);

    // Writes a picture as PNG rows, in order.
    class PngWriter;

    const QImage& image() const { return picture; }
    int count() const { return drawn; }
    int capacity() const { return programs; }

    // Geometry, for whoever reads the picture back.
    static constexpr int kThumbWidth = Spectrogram::kWidth;
    static constexpr int kThumbHeight = Spectrogram::kHeight;
    static constexpr int kCellWidth = 104;
    static constexpr int kCellHeight = 100;
    static constexpr int kMargin = 4;
    static constexpr int kFrameWidth = 2;
    static constexpr int kLegendHeight = kThumbHeight + 5 * kMargin;
    static constexpr int kLegendWidth = 312;
    static int columnsFor(int programs);
    static QSize sizeFor(int programs);
    // Where the cell-th program's cell is (its thumbnail, frame and labels), and its thumbnail.
    static QRect cellRect(int cell, int programs);
    static QRect thumbnailRect(int cell, int programs);
    // The column of the legend's frequency ticks, and the rows of its colour scale.
    static QRect frequencyAxisRect();
    static QRect colourScaleRect();
    // Where the legend shows a mark's frame.
    static QRect markSwatchRect(Mark mark);
    static QRgb markColour(Mark mark);
    static QRgb levelColour(int level);
    static QString markText(Mark mark);

private:
    void drawLegendAxis(int rate);
    // Rows from the top that no later program changes.
    int finalRows() const;

    int programs;
    int columns;
    int drawn = 0;
    bool axisDrawn = false;
    QImage picture;
    std::unique_ptr<Spectrogram> spectrogram;
    std::unique_ptr<QSaveFile> streamFile;
    std::unique_ptr<PngWriter> stream;
    bool streamOk = false;
};
