/*
 * Checks each listed picture from its bytes to its pixels. The embedded PNG must equal the one in
 * the source tree, an SVG of the same name must exist there, and the decoded image must have the
 * listed size, clear corners and enough opaque area in at least two colours. pictures_data gives
 * one row per picture and pictures runs once for each row. The resources have to be registered
 * before the first lookup under :/images.
 */
#include "TestPaths.h"

#include <QFile>
#include <QImage>
#include <QSet>
#include <QtTest>

// The pictures embedded in the program: present under the names the code uses, at their sizes, drawn.
class TestImages : public QObject {
    Q_OBJECT
private slots:
    // Resources in a static library are not registered by themselves; this call does it. QtTest
    // runs initTestCase ahead of the other tests.
    void initTestCase() { Q_INIT_RESOURCE(oxlumen); }

    void pictures_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        const QSize action(128, 128);
        const QSize mode(64, 64);
        QTest::newRow("generate") << "generate" << action;
        QTest::newRow("import") << "import" << action;
        QTest::newRow("open") << "open" << action;
        QTest::newRow("save") << "save" << action;
        QTest::newRow("new") << "new" << action;
        QTest::newRow("uniform") << "uniform" << mode;
        QTest::newRow("normal") << "normal" << mode;
        QTest::newRow("constant") << "constant" << mode;
        QTest::newRow("total_random") << "total_random" << mode;
        QTest::newRow("oxl") << "oxl" << QSize(100, 58);
        QTest::newRow("oxl_icon") << "oxl_icon" << action;
    }

    void pictures() {
        QFETCH(QString, name);
        QFETCH(QSize, size);

        QFile embedded(QStringLiteral(":/images/%1.png").arg(name));
        QVERIFY2(embedded.open(QIODevice::ReadOnly), qPrintable(embedded.fileName()));
        const QByteArray bytes = embedded.readAll();
        QFile source(sourcePath(QStringLiteral("resources/images/%1.png").arg(name)));
        QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(source.fileName()));
        // Fails when the source picture was changed but the embedded copy was not rebuilt.
        QVERIFY(bytes == source.readAll());
        QVERIFY2(QFile::exists(sourcePath(QStringLiteral("resources/images/%1.svg").arg(name))),
                 "every picture keeps its vector source beside it");

        // Converting a null image gives a null one, so the next check still catches bytes that do
        // not decode.
        const QImage image = QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), size);

        // Transparent around the drawing, so it sits on any tool bar or table background.
        const int right = size.width() - 1;
        // The last pixel lies one short of the size: 100 by 58 ends at (99, 57).
        const int bottom = size.height() - 1;
        for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)})
            QCOMPARE(qAlpha(image.pixel(corner)), 0);

        // A real drawing, not a flat stand-in: enough covered area and at least a figure and an outline
        // colour.
        constexpr int kMinCoveredPercent = 12;
        constexpr int kMinColours = 2;
        int covered = 0;
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                // Half-transparent edge pixels are left out, as their blends would inflate both
                // the area and the number of colours.
                if (qAlpha(pixel) == 255) {
                    ++covered;
                    colours.insert(pixel);
                }
            }
        }
        // Multiplied out to avoid rounding in a division: 64 by 64 needs covered * 100 >= 49152,
        // so at least 492 opaque pixels.
        QVERIFY2(covered * 100 >= kMinCoveredPercent * image.width() * image.height(),
                 qPrintable(QStringLiteral("%1 opaque pixels").arg(covered)));
        QVERIFY2(colours.size() >= kMinColours, qPrintable(QStringLiteral("%1 colours").arg(colours.size())));
    }
};

QTEST_GUILESS_MAIN(TestImages)
#include "tst_images.moc"
