/*
 * Draws contact sheets of synthetic sines and checks them pixel by pixel, since the picture is the
 * result that counts. Each test builds a sheet for a number of programs, adds audio with its
 * measures, and reads pixels from the image in memory or from a PNG saved and loaded again. The
 * helpers work out where a cell lies, collect or count pixels of a colour, and find the brightest
 * row, which is where a sine's frequency shows. The background colour is sampled from the sheet's
 * bottom right corner, so the tests with several cells leave the last one empty.
 */
#include "SineAudio.h"

#include "render/ContactSheet.h"
#include "render/Measures.h"
#include "render/RenderedAudio.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {
constexpr int kRate = 48000;
using Sheet = ContactSheet;

// Plain measures that raise no mark; tests set the flags on a copy. The level is given here and
// not measured from the audio, so the two need not agree.
Measures loud(double lufs = -20.0) {
    Measures measures;
    measures.loudnessLufs = lufs;
    measures.peakDbfs = -6.0;
    return measures;
}

// Cells lie below the legend strip, in a grid of ceil(sqrt(programs)) columns.
QRect thumbnail(int cell, int programs) {
    // Cells fill row by row from 0. With 5 programs there are 3 columns, so cell 4 lands in column
    // 1 of row 1. The sum is done here separately from Sheet::thumbnailRect(), so that the two can
    // be compared.
    const int columns = Sheet::columnsFor(programs);
    return QRect((cell % columns) * Sheet::kCellWidth + Sheet::kMargin,
                 Sheet::kLegendHeight + (cell / columns) * Sheet::kCellHeight + Sheet::kMargin,
                 Sheet::kThumbWidth, Sheet::kThumbHeight);
}

// Returns a null image when any step fails, which callers must check before reading pixels. The
// directory vanishes on return, but by then the image is in memory. The conversion gives pixels
// that compare directly with qRgb() colours, whatever format the PNG reader chose.
QImage savedAndReadBack(const Sheet& sheet) {
    QTemporaryDir dir;
    QString error;
    QImage read;
    if (!dir.isValid() || !sheet.save(dir.filePath(QStringLiteral("sheet.png")), &error) ||
        !read.load(dir.filePath(QStringLiteral("sheet.png")), "PNG"))
        return QImage();
    return read.convertToFormat(QImage::Format_RGB32);
}

// The pixels of the ring of frame width that lies one pixel outside the thumbnail.
QVector<QRgb> framePixels(const QImage& image, const QRect& thumb) {
    QVector<QRgb> pixels;
    // The one pixel next to the thumbnail belongs to the gap and is left out. For a frame 2 pixels
    // wide, outer reaches 3 pixels beyond the thumbnail and inner 1, so the ring holds the 2
    // between them.
    const int out = 1 + Sheet::kFrameWidth;
    const QRect outer = thumb.adjusted(-out, -out, out, out);
    const QRect inner = thumb.adjusted(-1, -1, 1, 1);
    // QRect's bottom() and right() are the last row and column inside it, hence <= in this and the
    // other pixel loops.
    for (int y = outer.top(); y <= outer.bottom(); ++y) {
        for (int x = outer.left(); x <= outer.right(); ++x) {
            if (!inner.contains(x, y))
                pixels << image.pixel(x, y);
        }
    }
    return pixels;
}

int pixelsOf(const QImage& image, const QRect& area, QRgb colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixel(x, y) == colour ? 1 : 0;
    }
    return count;
}

// From 0 for black to 765 for white, with alpha ignored.
int brightness(QRgb pixel) {
    return qRed(pixel) + qGreen(pixel) + qBlue(pixel);
}

// The row of the brightest pixel in the thumbnail's middle column, counted from its bottom.
int brightestRow(const QImage& image, const QRect& thumb) {
    // Starting at 0 with a strict comparison means a wholly black column gives -1, which is how a
    // silent program is recognised. Among equally bright rows the topmost wins.
    int best = 0, bestRow = -1;
    const int x = thumb.center().x();
    for (int y = thumb.top(); y <= thumb.bottom(); ++y) {
        if (brightness(image.pixel(x, y)) > best) {
            best = brightness(image.pixel(x, y));
            bestRow = thumb.bottom() - y;
        }
    }
    return bestRow;
}

int pixelsUnlike(const QImage& image, const QRect& area, QRgb colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixel(x, y) != colour ? 1 : 0;
    }
    return count;
}
} // namespace

class TestContactSheet : public QObject {
    Q_OBJECT
private slots:
    void gridFitsThePrograms_data();
    void gridFitsThePrograms();
    void frequencyRisesOnALogAxis();
    void eachCellIsDrawnWithItsText();
    void savesAPngOrNothing();
    void marksShowTheFlags_data();
    void marksShowTheFlags();
    void legendGivesTheAxisAndTheScale_data();
    void legendGivesTheAxisAndTheScale();
};

// Columns are the square root rounded up, and rows are what the programs then need: 17 gives 5
// columns and 17 / 5 rounded up, 4 rows. For 1000, 31.6 becomes 32 columns and 31.25 becomes 32
// rows.
void TestContactSheet::gridFitsThePrograms_data() {
    QTest::addColumn<int>("programs");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("one") << 1 << 1 << 1;
    QTest::newRow("16") << 16 << 4 << 4;
    QTest::newRow("17") << 17 << 5 << 4;
    QTest::newRow("1000") << 1000 << 32 << 32;
}

void TestContactSheet::gridFitsThePrograms() {
    QFETCH(int, programs);
    QFETCH(int, columns);
    QFETCH(int, rows);
    // Nothing is added: the constructor alone fixes the size, from the number of programs.
    const Sheet sheet(programs);
    // Never narrower than the legend.
    QCOMPARE(sheet.image().width(), std::max(columns * Sheet::kCellWidth, Sheet::kLegendWidth));
    QCOMPARE(sheet.image().height(), Sheet::kLegendHeight + rows * Sheet::kCellHeight);
    QCOMPARE(Sheet::sizeFor(programs), sheet.image().size());
    // The last cell depends on both the column count and the row, so a mistake in either would
    // move it.
    QCOMPARE(Sheet::thumbnailRect(programs - 1, programs), thumbnail(programs - 1, programs));
}

void TestContactSheet::frequencyRisesOnALogAxis() {
    const double hz[] = {100.0, 1000.0, 8000.0};
    Sheet sheet(3);
    for (int i = 0; i < 3; ++i)
        sheet.add(i + 1, QString(), loud(), sine(hz[i], 0.5, 1.0));
    // At 48 kHz the axis spans ln(24000 / 20) = 7.09, so 100 Hz lies at 0.23 of the height, 1 kHz
    // at 0.55 and 8 kHz at 0.85.
    for (int i = 0; i < 3; ++i) {
        // Rows are spaced evenly in log frequency from 20 Hz to half the rate.
        const double expected = Sheet::kThumbHeight * std::log(hz[i] / 20.0) / std::log(kRate / 2.0 / 20.0);
        const int row = brightestRow(sheet.image(), thumbnail(i, 3));
        QVERIFY2(std::fabs(row - expected) <= 2.0,
                 qPrintable(QStringLiteral("%1 Hz: row %2, not %3").arg(hz[i]).arg(row).arg(expected)));
    }
}

void TestContactSheet::eachCellIsDrawnWithItsText() {
    const int programs = 5;
    Sheet sheet(programs);
    // Five programs make a grid of 3 by 2, whose sixth cell is unused, so this corner shows bare
    // background.
    const QRgb background = sheet.image().pixel(sheet.image().width() - 1, sheet.image().height() - 1);
    RenderedAudio silence = sine(440.0, 0.0, 1.0);
    // Adds two programs more than the sheet has room for. The first of them would land in the
    // spare cell, which must stay empty, so surplus programs have to be dropped.
    for (int i = 0; i < programs + 2; ++i)
        sheet.add(i + 1, QStringLiteral("Program %1").arg(i + 1), loud(i == 0 ? -INFINITY : -12.0),
                  i == 0 ? silence : sine(440.0 * (i + 1), 0.3, 1.0));
    const QImage& image = sheet.image();
    for (int i = 0; i < programs; ++i) {
        const QRect thumb = thumbnail(i, programs);
        // No pixel may equal the background, so even silence has to be painted, in a black that
        // differs from it.
        QCOMPARE(pixelsUnlike(image, thumb, background), thumb.width() * thumb.height());
        // A silent program is drawn black; others have bright pixels.
        const int bright = brightestRow(image, thumb);
        QCOMPARE(bright < 0, i == 0);
        // The strip between the thumbnail and the cell's lower margin. It is checked for the
        // silent program too, whose loudness is minus infinity.
        const QRect text(thumb.left(), thumb.bottom() + 1, thumb.width(),
                         Sheet::kCellHeight - thumb.height() - 2 * Sheet::kMargin);
        QVERIFY2(pixelsUnlike(image, text, background) > 20, "the number, name and loudness are drawn");
    }
    // The cell after the last program stays empty.
    const QRect spare = thumbnail(programs, programs);
    QCOMPARE(pixelsUnlike(image, spare, background), 0);
}

void TestContactSheet::savesAPngOrNothing() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Sheet sheet(2);
    // Only one of two cells is filled: a sheet can be saved before it is complete.
    sheet.add(1, QStringLiteral("A"), loud(), sine(300.0, 0.5, 1.0));
    const QString path = dir.filePath(QStringLiteral("sheet.png"));
    QString error;
    QVERIFY2(sheet.save(path, &error), qPrintable(error));
    QImage read;
    QVERIFY(read.load(path, "PNG"));
    QCOMPARE(read.convertToFormat(QImage::Format_RGB32), sheet.image());
    // sheet.png is a file and not a folder, so nothing can be created beneath it. The save must
    // fail, name the path in its error and leave no stray file behind.
    QVERIFY(!sheet.save(dir.filePath(QStringLiteral("sheet.png/inside.png")), &error));
    QVERIFY(error.contains(QLatin1String("inside.png")));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("sheet.png")});
}

void TestContactSheet::marksShowTheFlags_data() {
    QTest::addColumn<bool>("finite");
    QTest::addColumn<bool>("clipped");
    QTest::addColumn<bool>("silent");
    QTest::newRow("none") << true << false << false;
    QTest::newRow("silent") << true << false << true;
    QTest::newRow("clipped") << true << true << false;
    QTest::newRow("not finite") << false << false << false;
    QTest::newRow("not finite and clipped") << false << true << false;
}

// Every cell gets the same sine, so the marks can come only from the measures and not from the
// samples.
void TestContactSheet::marksShowTheFlags() {
    QFETCH(bool, finite);
    QFETCH(bool, clipped);
    QFETCH(bool, silent);
    Measures flagged = loud();
    flagged.finite = finite;
    flagged.clipped = clipped;
    flagged.silent = silent;
    Sheet sheet(4);
    // The flagged program between two plain ones, whose cells must stay unmarked.
    sheet.add(0, QStringLiteral("plain"), loud(), sine(500.0, 0.3, 1.0));
    sheet.add(1, QStringLiteral("flagged"), flagged, sine(500.0, 0.3, 1.0));
    sheet.add(2, QStringLiteral("plain"), loud(), sine(500.0, 0.3, 1.0));
    const QImage image = savedAndReadBack(sheet);
    QVERIFY(!image.isNull());
    const QRgb background = image.pixel(image.width() - 1, image.height() - 1);

    QVector<Sheet::Mark> marks;
    // Listed in order of precedence, since the frame can show just one colour: a program both not
    // finite and clipped is framed as not finite.
    if (!finite)
        marks << Sheet::Mark::NotFinite;
    if (clipped)
        marks << Sheet::Mark::Clipped;
    if (silent)
        marks << Sheet::Mark::Silent;
    // The frame takes the first mark's colour all round; the plain neighbours have none.
    const QVector<QRgb> frame = framePixels(image, thumbnail(1, 4));
    // Without a mark the ring must be pure background, so an unflagged program has no frame at
    // all.
    const QRgb expected = marks.isEmpty() ? background : Sheet::markColour(marks.first());
    QCOMPARE(frame.count(expected), frame.size());
    for (int plain : {0, 2}) {
        const QVector<QRgb> around = framePixels(image, thumbnail(plain, 4));
        QCOMPARE(around.count(background), around.size());
    }
    // Every mark also shows in the thumbnail's corner, in its colour, so two marks both show.
    const QRect thumb = thumbnail(1, 4);
    // The upper half over the full width leaves room for two marks side by side or stacked.
    const QRect corner(thumb.left(), thumb.top(), thumb.width(), thumb.height() / 2);
    for (Sheet::Mark mark : {Sheet::Mark::NotFinite, Sheet::Mark::Clipped, Sheet::Mark::Silent}) {
        const int shown = pixelsOf(image, corner, Sheet::markColour(mark));
        // Both ways at once: a mark that is set must show in more than 30 pixels, and one that is
        // not set must stay at or below that.
        QVERIFY2((shown > 30) == marks.contains(mark), qPrintable(Sheet::markText(mark)));
        // The spectrum itself must not use a mark's colour, or counting pixels could not tell the
        // two apart.
        QCOMPARE(pixelsOf(image, thumbnail(0, 4), Sheet::markColour(mark)), 0);
        // The legend shows each mark's frame and its word beside it.
        const QRect swatch = Sheet::markSwatchRect(mark);
        // framePixels() grows its rectangle by 1 + kFrameWidth, so shrinking the swatch by 3 first
        // puts the outer edge of a 2 pixel frame on the swatch's own edge.
        const QVector<QRgb> legendFrame = framePixels(image, swatch.adjusted(3, 3, -3, -3));
        QCOMPARE(legendFrame.count(Sheet::markColour(mark)), legendFrame.size());
        const QRect word(swatch.right() + 2, swatch.top(), 50, swatch.height());
        QVERIFY(pixelsOf(image, word, background) < word.width() * word.height() - 20);
    }
}

void TestContactSheet::legendGivesTheAxisAndTheScale_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("ticks");
    QTest::newRow("48 kHz") << 48000 << 3;
    QTest::newRow("44.1 kHz") << 44100 << 3;
    // 10 kHz lies above half of 16 kHz: no tick for it.
    QTest::newRow("16 kHz") << 16000 << 2;
}

void TestContactSheet::legendGivesTheAxisAndTheScale() {
    QFETCH(int, rate);
    QFETCH(int, ticks);
    Sheet sheet(1);
    // A sine at 1 kHz, 30 dB below full scale.
    sheet.add(0, QStringLiteral("tone"), loud(), sine(1000.0, amplitudeOf(-30.0), 1.0, 2, rate));
    const QImage image = savedAndReadBack(sheet);
    QVERIFY(!image.isNull());
    const QRgb background = image.pixel(image.width() - 1, image.height() - 1);

    // Ticks at 100 Hz, 1 kHz and 10 kHz, at the rows where the thumbnails draw those frequencies.
    const QRect axis = Sheet::frequencyAxisRect();
    QCOMPARE(axis.height(), Sheet::kThumbHeight);
    QVector<int> tickRows;
    // Runs upwards so that the rows come out ascending, like the expected ones. Each row that is
    // not background counts, so a tick must be exactly one pixel high.
    for (int y = axis.bottom(); y >= axis.top(); --y) {
        if (image.pixel(axis.left(), y) != background)
            tickRows << axis.bottom() - y;
    }
    QVector<int> expected;
    for (double hz : {100.0, 1000.0, 10000.0}) {
        // At 16 kHz the axis ends at 8 kHz, so 10 kHz would lie at 6.21 / 5.99 = 1.04 of the
        // height and is left out. At 48 kHz it lies at 0.88.
        const double row = Sheet::kThumbHeight * std::log(hz / 20.0) / std::log(rate / 2.0 / 20.0);
        if (row < Sheet::kThumbHeight)
            expected << int(std::floor(row));
    }
    QCOMPARE(expected.size(), ticks);
    QCOMPARE(tickRows, expected);
    const int toneRow = brightestRow(image, thumbnail(0, 1));
    // Ties the legend to the picture: the tone must peak within a row of the 1 kHz tick, the
    // second of the list at every rate tested.
    QVERIFY2(std::abs(toneRow - expected.at(1)) <= 1, qPrintable(QString::number(toneRow)));
    // Labels beside the ticks.
    QVERIFY(pixelsOf(image, QRect(0, axis.top(), axis.left() - 1, axis.height()), background) <
            (axis.left() - 1) * axis.height() - 60);

    // The colour scale runs from the floor (black) at the bottom to full scale at the top, getting brighter,
    // and the tone's colour is the scale's at -30 dB.
    const QRect scale = Sheet::colourScaleRect();
    const int x = scale.center().x();
    QCOMPARE(image.pixel(x, scale.bottom()), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(x, scale.top()), Sheet::levelColour(255));
    // Neighbouring rows may share a colour, so brightness must only never fall on the way up.
    for (int y = scale.bottom(); y > scale.top(); --y)
        QVERIFY(brightness(image.pixel(x, y - 1)) >= brightness(image.pixel(x, y)));
    // The scale covers 90 dB, so -30 dB lies 60 dB above the floor, two thirds of the way up: 60
    // rows above the bottom on a scale 91 rows high.
    const int at30 = scale.bottom() - int(std::lround(60.0 / 90.0 * (scale.height() - 1)));
    const QRect thumb = thumbnail(0, 1);
    const QRgb tone = image.pixel(thumb.center().x(), thumb.bottom() - toneRow);
    // Above the largest possible difference, 765, so the first row compared replaces it. Two rows
    // either way allow for rounding of the level and of the row.
    int nearest = 1000;
    for (int y = at30 - 2; y <= at30 + 2; ++y)
        nearest = std::min(nearest, std::abs(brightness(image.pixel(x, y)) - brightness(tone)));
    QVERIFY2(nearest <= 12, qPrintable(QString::number(nearest)));
    // Labels beside the scale.
    QVERIFY(pixelsOf(image, QRect(scale.right() + 2, scale.top(), 30, scale.height()), background) <
            30 * scale.height() - 60);
}

// Drawing text needs fonts and so a QGuiApplication, which the guiless variant would not create.
QTEST_MAIN(TestContactSheet)
#include "tst_contactsheet.moc"
