/*
 * Draws contact sheets from synthetic sines and reads pixels back to check the grid size, the
 * frequency axis, what a cell holds and saving. The tests find a cell through thumbnail(), which
 * rebuilds the layout from the sheet's own constants, and then scan it with brightestRow() or
 * pixelsUnlike(). A sheet is made for a fixed number of programs, filled through add(), and then
 * read through image(). No state passes from one test to the next.
 */
#include "render/ContactSheet.h"
#include "render/RenderedAudio.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {
constexpr int kRate = 48000;
using Sheet = ContactSheet;

RenderedAudio sine(double hz, double amplitude) {
    RenderedAudio audio;
    audio.rate = kRate;
    audio.channels.fill(QVector<float>(kRate), 2);
    for (int i = 0; i < kRate; ++i)
        audio.channels[0][i] = audio.channels[1][i] =
            float(amplitude * std::sin(2.0 * M_PI * hz * i / kRate));
    return audio;
}

// Cells are counted from 0 and fill row by row from the left. With 17 programs there are 5
// columns, so cell 7 is in column 2 of row 1.
QRect thumbnail(int cell, int programs) {
    const int columns = Sheet::columnsFor(programs);
    return QRect((cell % columns) * Sheet::kCellWidth + Sheet::kMargin,
                 (cell / columns) * Sheet::kCellHeight + Sheet::kMargin, Sheet::kThumbWidth,
                 Sheet::kThumbHeight);
}

int brightness(QRgb pixel) {
    return qRed(pixel) + qGreen(pixel) + qBlue(pixel);
}

// The row of the brightest pixel in the thumbnail's middle column, counted from its bottom.
int brightestRow(const QImage& image, const QRect& thumb) {
    // Starting at 0 with a strict comparison leaves bestRow at -1 when the column is wholly black,
    // which the cell test reads as silence. On a tie the upper row wins.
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
};

void TestContactSheet::gridFitsThePrograms_data() {
    QTest::addColumn<int>("programs");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("one") << 1 << 1 << 1;
    QTest::newRow("16") << 16 << 4 << 4;
    // 17 no longer fit 4 by 4, and one more column is enough: 5 by 4 holds 20.
    QTest::newRow("17") << 17 << 5 << 4;
    QTest::newRow("1000") << 1000 << 32 << 32;
}

void TestContactSheet::gridFitsThePrograms() {
    QFETCH(int, programs);
    QFETCH(int, columns);
    QFETCH(int, rows);
    const Sheet sheet(programs);
    QCOMPARE(sheet.image().width(), columns * Sheet::kCellWidth);
    QCOMPARE(sheet.image().height(), rows * Sheet::kCellHeight);
}

void TestContactSheet::frequencyRisesOnALogAxis() {
    const double hz[] = {100.0, 1000.0, 8000.0};
    Sheet sheet(3);
    for (int i = 0; i < 3; ++i)
        sheet.add(i + 1, QString(), -20.0, sine(hz[i], 0.5));
    // 1000 Hz belongs ln(50) / ln(1200), about 0.55, of the way up, and 100 Hz about 0.23. A
    // linear axis would put both near the bottom and fail.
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
    // Taken while the sheet is still empty, so the later comparisons have a colour that no program
    // has drawn over.
    const QRgb background = sheet.image().pixel(sheet.image().width() - 1, sheet.image().height() - 1);
    RenderedAudio silence = sine(440.0, 0.0);
    // Two more programs are added than the sheet was made for. They must not spill into the spare
    // cell checked at the end.
    for (int i = 0; i < programs + 2; ++i)
        sheet.add(i + 1, QStringLiteral("Program %1").arg(i + 1), i == 0 ? -INFINITY : -12.0,
                  i == 0 ? silence : sine(440.0 * (i + 1), 0.3));
    const QImage& image = sheet.image();
    for (int i = 0; i < programs; ++i) {
        const QRect thumb = thumbnail(i, programs);
        QCOMPARE(pixelsUnlike(image, thumb, background), thumb.width() * thumb.height());
        // A silent program is drawn black; others have bright pixels.
        const int bright = brightestRow(image, thumb);
        QCOMPARE(bright < 0, i == 0);
        // The text area runs from just below the thumbnail to one margin above the cell's bottom
        // edge.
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
    sheet.add(1, QStringLiteral("A"), -20.0, sine(300.0, 0.5));
    const QString path = dir.filePath(QStringLiteral("sheet.png"));
    QString error;
    QVERIFY2(sheet.save(path, &error), qPrintable(error));
    QImage read;
    QVERIFY(read.load(path, "PNG"));
    // QImage's comparison also looks at the pixel format, and the PNG reader picks its own, so the
    // image is converted first.
    QCOMPARE(read.convertToFormat(QImage::Format_RGB32), sheet.image());
    // This path uses the file just saved as a directory, so it cannot be opened for writing.
    QVERIFY(!sheet.save(dir.filePath(QStringLiteral("sheet.png/inside.png")), &error));
    QVERIFY(error.contains(QLatin1String("inside.png")));
    // The failed save must leave the first file in place and no partial file beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("sheet.png")});
}

QTEST_MAIN(TestContactSheet)
#include "tst_contactsheet.moc"
