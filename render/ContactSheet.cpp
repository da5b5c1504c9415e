/*
 * Paints a bank's programs into one RGB image and writes it as PNG, in one go or while it fills.
 * The constructor fixes the grid and paints the parts of the legend that need no sample rate; each
 * add then fills the next cell and, at the first usable rate, the frequency axis. The drawing code
 * takes its positions from the same static rectangles that readers of the picture use. For a
 * streamed file, startWriting opens it, add hands over rows that have become final, and
 * finishWriting writes the rest and commits.
 */
#include "render/ContactSheet.h"

#include "render/Measures.h"
#include "render/RenderedAudio.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QSaveFile>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kFontPixels = 10;
const QColor kBackground(40, 40, 44);
const QColor kText(220, 220, 220);
const QColor kBadgeText(0, 0, 0);
// The legend: a tick column, a colour bar and the marks' swatches side by side, a thumbnail high.
constexpr int kLegendTop = 2 * ContactSheet::kMargin;
constexpr int kAxisLeft = 46;
constexpr int kTickLength = 5;
constexpr int kScaleLeft = 64;
constexpr int kScaleWidth = 12;
constexpr int kMarksLeft = 118;
constexpr int kSwatchSize = 14;
constexpr int kMarkRowHeight = 22;
constexpr int kLabelGap = 3;
// Paired by index with kTickText, so both need the same length and order.
constexpr double kTickHz[] = {100.0, 1000.0, 10000.0};
const char* const kTickText[] = {"100 Hz", "1 kHz", "10 kHz"};
constexpr int kScaleStepDb = 30;
// The order here is the order of the legend's rows, since markSwatchRect takes a mark's row from
// its index.
constexpr ContactSheet::Mark kMarks[] = {ContactSheet::Mark::NotFinite, ContactSheet::Mark::Clipped,
                                         ContactSheet::Mark::Silent};
// zlib's fastest level: sheets are written once per run and their thumbnails compress little better at
// the higher levels (about a quarter smaller at the default, for six times the time).
constexpr int kPngCompressionLevel = 1;

// One palette point: the colour at a level from 0 (the floor) to 1 (0 dB). The stops must rise
// from 0 to 1 with no two equal, as colourFor divides by the distance between neighbours.
struct Stop {
    double at;
    int r, g, b;
};
// Dark to bright through blue, purple, red and yellow.
constexpr Stop kPalette[] = {{0.0, 0, 0, 0},      {0.25, 20, 10, 110}, {0.5, 140, 20, 140},
                             {0.75, 230, 60, 30}, {0.9, 250, 180, 20}, {1.0, 255, 255, 210}};

// Maps db linearly to 0 to 1, clamping what lies outside, then blends the two stops around it.
// Level 0.625 lies between 0.5 and 0.75, so t is 0.5 and the colour is (185, 40, 85).
QRgb colourFor(double db) {
    const double level = std::clamp((db - Spectrogram::kFloorDb) / -Spectrogram::kFloorDb, 0.0, 1.0);
    for (std::size_t i = 1; i < std::size(kPalette); ++i) {
        const Stop& low = kPalette[i - 1];
        const Stop& high = kPalette[i];
        if (level <= high.at) {
            const double t = (level - low.at) / (high.at - low.at);
            return qRgb(int(low.r + t * (high.r - low.r)), int(low.g + t * (high.g - low.g)),
                        int(low.b + t * (high.b - low.b)));
        }
    }
    return qRgb(kPalette[std::size(kPalette) - 1].r, kPalette[std::size(kPalette) - 1].g,
                kPalette[std::size(kPalette) - 1].b);
}

// Computed once and shared by all sheets, because add looks up a colour for every pixel of a
// thumbnail.
const std::vector<QRgb>& levelColours() {
    static const std::vector<QRgb> colours = [] {
        std::vector<QRgb> table(Spectrogram::kLevels);
        for (int level = 0; level < Spectrogram::kLevels; ++level)
            table[std::size_t(level)] = colourFor(Spectrogram::levelDb(level));
        return table;
    }();
    return colours;
}

QString loudnessText(double lufs) {
    return std::isfinite(lufs) ? QStringLiteral("%1 LUFS").arg(lufs, 0, 'f', 1) : QStringLiteral("-inf LUFS");
}

// Sets the sheet's font and text colour on painter; the metrics of that font.
QFontMetrics startText(QPainter& painter) {
    QFont font = painter.font();
    font.setPixelSize(kFontPixels);
    painter.setFont(font);
    painter.setPen(kText);
    return QFontMetrics(font);
}

// A frame kFrameWidth wide around inner, one pixel clear of it.
void drawFrame(QPainter& painter, const QRect& inner, QRgb colour) {
    // With a frame 2 wide this is 3: around a thumbnail 4 pixels inside its cell, the frame takes
    // the cell's pixels 1 and 2 and leaves 3 clear, so it never touches a neighbouring cell.
    const int out = 1 + ContactSheet::kFrameWidth;
    const QRect outer = inner.adjusted(-out, -out, out, out);
    const int w = ContactSheet::kFrameWidth;
    const QColor c(colour);
    painter.fillRect(outer.left(), outer.top(), outer.width(), w, c);
    // QRect's bottom is its last row, top + height - 1, so the + 1 makes the strip end on that
    // row; right below works the same way.
    painter.fillRect(outer.left(), outer.bottom() - w + 1, outer.width(), w, c);
    painter.fillRect(outer.left(), outer.top(), w, outer.height(), c);
    painter.fillRect(outer.right() - w + 1, outer.top(), w, outer.height(), c);
}

// The order is a priority: add frames the thumbnail in the first mark's colour and stacks the
// badges in this order.
std::vector<ContactSheet::Mark> marksOf(const Measures& measures) {
    std::vector<ContactSheet::Mark> marks;
    if (!measures.finite)
        marks.push_back(ContactSheet::Mark::NotFinite);
    if (measures.clipped)
        marks.push_back(ContactSheet::Mark::Clipped);
    if (measures.silent)
        marks.push_back(ContactSheet::Mark::Silent);
    return marks;
}

// What the write callback shares with PngWriter. Once written is false it stays so, and later data
// is dropped.
struct PngOutput {
    QIODevice* device;
    bool written;
};

} // namespace

// A PNG being written row by row: the picture's rows go out in order as they are final. libpng reports a
// failure by jumping back to the setjmp of the call it happened in; nothing in between owns anything.
class ContactSheet::PngWriter {
public:
    explicit PngWriter(QIODevice* device) : output{device, true} {}
    // Frees whatever begin got to, but writes nothing: a picture is complete only after end.
    ~PngWriter() { png_destroy_write_struct(&png, info != nullptr ? &info : nullptr); }
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    bool begin(const QImage& image) {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        info = png == nullptr ? nullptr : png_create_info_struct(png);
        if (info == nullptr)
            return false;
        // Each method that calls libpng sets its own jump target, because jumping into a method
        // that has already returned is undefined.
        if (setjmp(png_jmpbuf(png)))
            return false;
        // libpng keeps the address of output, one reason the writer must not be copied. A short
        // write is only recorded here, not raised as a libpng error; the methods report it through
        // output.written.
        png_set_write_fn(
            png, &output,
            [](png_structp p, png_bytep data, png_size_t size) {
                auto* out = static_cast<PngOutput*>(png_get_io_ptr(p));
                out->written = out->written && out->device->write(reinterpret_cast<const char*>(data),
                                                                  qint64(size)) == qint64(size);
            },
            nullptr);
        png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        // The adaptive filters cost more than the deflate itself and gain little on these pictures.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png, kPngCompressionLevel);
        // The header goes out before the row settings below, which describe the layout of the rows
        // in memory and not that of the file: the filler byte is dropped and three bytes per pixel
        // are stored.
        png_write_info(png, info);
        // RGB32 rows are 0xffRRGGBB words: B, G, R, 0xff in memory on a little-endian machine.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
#else
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
#endif
        return output.written;
    }
    // Rows [rowsDone, to) of image.
    bool rows(const QImage& image, int to) {
        // The position is a member, not a local, so it keeps its value across a jump back here,
        // and the next call resumes where this one stopped. A call with to at or below it writes
        // nothing.
        if (setjmp(png_jmpbuf(png)))
            return false;
        for (; rowsDone < to; ++rowsDone)
            png_write_row(png, image.constScanLine(rowsDone));
        return output.written;
    }
    // Valid only after rows has written the full height that begin declared.
    bool end() {
        if (setjmp(png_jmpbuf(png)))
            return false;
        png_write_end(png, nullptr);
        return output.written;
    }
    int done() const {
        return rowsDone;
    }

private:
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngOutput output;
    int rowsDone = 0;
};

namespace {
bool writePng(const QImage& image, QIODevice* device) {
    ContactSheet::PngWriter writer(device);
    return writer.begin(image) && writer.rows(image, image.height()) && writer.end();
}
} // namespace

// The smallest square grid that holds the programs: 128 gives 12 columns (the root is 11.3), 5
// gives 3. Zero or fewer counts as one program.
int ContactSheet::columnsFor(int programs) {
    return std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(std::max(1, programs))))));
}

QSize ContactSheet::sizeFor(int programs) {
    const int columns = columnsFor(programs);
    // Rounds up, so a partly filled last row gets its space: 128 programs in 12 columns need (128
    // + 11) / 12 = 11 rows. The width never falls below the legend's, which is wider than one or
    // two cells.
    const int rows = (std::max(1, programs) + columns - 1) / columns;
    return QSize(std::max(kLegendWidth, columns * kCellWidth), kLegendHeight + rows * kCellHeight);
}

// Cells run left to right, then down. The column count depends on programs, so it must be the
// count the sheet was made with. Of 128, cell 14 is in column 2 of row 1, at x = 208 and 100 below
// the legend.
QRect ContactSheet::cellRect(int cell, int programs) {
    const int columns = columnsFor(programs);
    return QRect((cell % columns) * kCellWidth, kLegendHeight + (cell / columns) * kCellHeight, kCellWidth,
                 kCellHeight);
}

QRect ContactSheet::thumbnailRect(int cell, int programs) {
    return QRect(cellRect(cell, programs).topLeft() + QPoint(kMargin, kMargin),
                 QSize(kThumbWidth, kThumbHeight));
}

QRect ContactSheet::frequencyAxisRect() {
    return QRect(kAxisLeft, kLegendTop, kTickLength, kThumbHeight);
}

QRect ContactSheet::colourScaleRect() {
    return QRect(kScaleLeft, kLegendTop, kScaleWidth, kThumbHeight);
}

QRect ContactSheet::markSwatchRect(Mark mark) {
    const int row = int(std::find(std::begin(kMarks), std::end(kMarks), mark) - std::begin(kMarks));
    return QRect(kMarksLeft, kLegendTop + row * kMarkRowHeight, kSwatchSize, kSwatchSize);
}

QRgb ContactSheet::markColour(Mark mark) {
    switch (mark) {
    case Mark::NotFinite:
        return qRgb(60, 230, 90);
    case Mark::Clipped:
        return qRgb(255, 60, 60);
    case Mark::Silent:
        return qRgb(90, 200, 255);
    }
    return qRgb(255, 255, 255);
}

QString ContactSheet::markText(Mark mark) {
    switch (mark) {
    case Mark::NotFinite:
        return QStringLiteral("not finite");
    case Mark::Clipped:
        return QStringLiteral("clipped");
    case Mark::Silent:
        return QStringLiteral("silent");
    }
    return QString();
}

QRgb ContactSheet::levelColour(int level) {
    return levelColours()[std::size_t(std::clamp(level, 0, Spectrogram::kLevels - 1))];
}

// The header declares programs and columns before picture, and members are initialised in that
// order.
ContactSheet::ContactSheet(int programs)
    : programs(std::max(1, programs)), columns(columnsFor(programs)),
      picture(sizeFor(programs), QImage::Format_RGB32) {
    picture.fill(kBackground);
    // QImage is null when its memory could not be had. The sheet then ignores add, and save and
    // startWriting fail.
    if (picture.isNull())
        return;
    // The colour scale and the marks; the frequency axis waits for the rate of the first program.
    QPainter painter(&picture);
    const QFontMetrics metrics = startText(painter);
    const QRect scale = colourScaleRect();
    for (int r = 0; r < scale.height(); ++r) {
        // Spreads the levels over the strip's height: r counts up from the bottom, where level 0
        // is, to the highest level in the top row.
        const int level = int(std::lround(double(r) * (Spectrogram::kLevels - 1) / (scale.height() - 1)));
        painter.fillRect(scale.left(), scale.bottom() - r, scale.width(), 1, QColor(levelColour(level)));
    }
    for (int db = 0; db >= int(Spectrogram::kFloorDb); db -= kScaleStepDb) {
        // Places 0 dB on the scale's top row and the floor on its bottom row; only those two
        // labels carry the unit.
        const int y =
            scale.bottom() -
            int(std::lround((db - Spectrogram::kFloorDb) / -Spectrogram::kFloorDb * (scale.height() - 1)));
        const QString text = db == 0 || db == int(Spectrogram::kFloorDb) ? QStringLiteral("%1 dB").arg(db)
                                                                         : QString::number(db);
        painter.drawText(
            QRect(scale.right() + 1 + kLabelGap, y - metrics.height() / 2, kMarksLeft, metrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    for (Mark mark : kMarks) {
        const QRect swatch = markSwatchRect(mark);
        // drawFrame paints outside the rectangle it is given, so the swatch is shrunk by 3 on each
        // side first: 14 becomes 8, and the frame's outer edge lands back on the swatch.
        drawFrame(painter,
                  swatch.adjusted(1 + kFrameWidth, 1 + kFrameWidth, -1 - kFrameWidth, -1 - kFrameWidth),
                  markColour(mark));
        painter.drawText(
            QRect(swatch.right() + 1 + 2 * kLabelGap, swatch.top(), picture.width(), swatch.height()),
            Qt::AlignLeft | Qt::AlignVCenter, markText(mark));
    }
}

void ContactSheet::drawLegendAxis(int rate) {
    // Set at once so that the axis is drawn a single time. It also lets finalRows count the legend
    // as final, so nothing may change the legend afterwards.
    axisDrawn = true;
    QPainter painter(&picture);
    const QFontMetrics metrics = startText(painter);
    const QRect axis = frequencyAxisRect();
    painter.fillRect(axis.right(), axis.top(), 1, axis.height(), kText);
    for (std::size_t t = 0; t < std::size(kTickHz); ++t) {
        const double row = Spectrogram::rowOf(kTickHz[t], rate);
        // A tick outside the thumbnail's rows at this rate is left out with its label.
        if (row < 0.0 || row >= kThumbHeight)
            continue;
        // Rows count up from the bottom, as in the thumbnails, so a tick lines up with the same
        // frequency there.
        const int y = axis.bottom() - int(std::floor(row));
        painter.fillRect(axis.left(), y, axis.width(), 1, kText);
        painter.drawText(QRect(0, y - metrics.height() / 2, axis.left() - kLabelGap, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QString::fromLatin1(kTickText[t]));
    }
}

void ContactSheet::add(int number, const QString& name, const Measures& measures,
                       const RenderedAudio& audio) {
    // Checked here as well as in the other add, so that no spectrogram is computed for a program
    // that will not be drawn.
    if (drawn >= programs || picture.isNull())
        return;
    // Made for the first program drawn from its samples: most sheets are drawn from a worker's levels.
    if (!spectrogram)
        spectrogram = std::make_unique<Spectrogram>();
    add(number, name, measures, spectrogram->levels(audio), audio.rate);
}

void ContactSheet::add(int number, const QString& name, const Measures& measures, const QByteArray& levels,
                       int rate) {
    if (drawn >= programs || picture.isNull())
        return;
    // Without a positive rate the axis waits for a later program, and streaming waits with it.
    if (!axisDrawn && rate > 0)
        drawLegendAxis(rate);
    const QRect thumb = thumbnailRect(drawn, programs);
    ++drawn;
    const std::vector<QRgb>& colours = levelColours();
    // Levels of any other size are not read at all; the thumbnail is then filled with the colour
    // of level 0.
    const bool whole = levels.size() == kThumbWidth * kThumbHeight;
    for (int row = 0; row < kThumbHeight; ++row) {
        // Levels start with the lowest row, while scan lines run from the top, so row 0 goes to
        // the thumbnail's bottom line.
        QRgb* line = reinterpret_cast<QRgb*>(picture.scanLine(thumb.bottom() - row)) + thumb.left();
        const uchar* source = reinterpret_cast<const uchar*>(levels.constData()) + row * kThumbWidth;
        for (int x = 0; x < kThumbWidth; ++x)
            line[x] = colours[whole ? source[x] : 0];
    }

    QPainter painter(&picture);
    const QFontMetrics metrics = startText(painter);
    const std::vector<Mark> marks = marksOf(measures);
    if (!marks.empty())
        drawFrame(painter, thumb, markColour(marks.front()));
    // Each mark also says its word in the thumbnail's corner, so two marks of one program both show.
    int badgeTop = thumb.top();
    for (Mark mark : marks) {
        const QString word = markText(mark);
        const QRect badge(thumb.left(), badgeTop, metrics.horizontalAdvance(word) + 2 * kLabelGap,
                          metrics.height());
        painter.fillRect(badge, QColor(markColour(mark)));
        painter.setPen(kBadgeText);
        painter.drawText(badge, Qt::AlignCenter, word);
        badgeTop += badge.height();
    }
    painter.setPen(kText);
    // The name is put in last, so a "%1" inside it stays as it is. The title is cut to the
    // thumbnail's width to keep it out of the next cell.
    const QString title =
        metrics.elidedText(QStringLiteral("%1 %2").arg(number).arg(name), Qt::ElideRight, kThumbWidth);
    const QRect first(thumb.left(), thumb.bottom() + 1 + kMargin, kThumbWidth, metrics.height());
    painter.drawText(first, Qt::AlignLeft | Qt::AlignTop, title);
    painter.drawText(first.translated(0, metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                     loudnessText(measures.loudnessLufs));
    // Drawing ends before the writer reads the picture's rows.
    painter.end();
    // Writes only when the legend or a row of cells has just become final. After a failure
    // streamOk stays false, drawing goes on, and finishWriting reports the error.
    if (stream && streamOk && finalRows() > stream->done())
        streamOk = stream->rows(picture, finalRows());
}

// Defined here because PngWriter is incomplete in the header, and unique_ptr needs the whole type
// to delete it.
ContactSheet::~ContactSheet() = default;

int ContactSheet::finalRows() const {
    // The legend is final once its frequency axis is drawn, a row of cells once its last cell is.
    return axisDrawn ? kLegendHeight + drawn / columns * kCellHeight : 0;
}

bool ContactSheet::startWriting(const QString& pngPath, QString* error) {
    streamFile = std::make_unique<QSaveFile>(pngPath);
    stream = std::make_unique<PngWriter>(streamFile.get());
    streamOk = !picture.isNull() && streamFile->open(QIODevice::WriteOnly) && stream->begin(picture);
    if (!streamOk) {
        // The writer goes first because it holds a plain pointer to the file. Dropping the
        // uncommitted file leaves whatever was at pngPath.
        stream.reset();
        streamFile.reset();
        *error = QStringLiteral("Cannot write the contact sheet %1.").arg(pngPath);
    }
    return streamOk;
}

// Writes all remaining rows, including cells never filled, and commits only if every step
// succeeded. Without a successful startWriting it fails with an empty path in the message.
bool ContactSheet::finishWriting(QString* error) {
    // Taken now, since the file is gone by the time the message is made.
    const QString path = streamFile ? streamFile->fileName() : QString();
    const bool written = stream && streamOk && stream->rows(picture, picture.height()) && stream->end() &&
                         streamFile->commit();
    stream.reset();
    streamFile.reset();
    if (!written)
        *error = QStringLiteral("Cannot write the contact sheet %1.").arg(path);
    return written;
}

// Works on the picture as it stands and leaves a running stream alone. An early failure skips
// commit, so the file at pngPath is not replaced.
bool ContactSheet::save(const QString& pngPath, QString* error) const {
    QSaveFile file(pngPath);
    if (picture.isNull() || !file.open(QIODevice::WriteOnly) || !writePng(picture, &file) || !file.commit()) {
        *error = QStringLiteral("Cannot write the contact sheet %1.").arg(pngPath);
        return false;
    }
    return true;
}
