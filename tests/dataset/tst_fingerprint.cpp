/*
 * Compares fingerprints of synthesised sines and checks the seeds derived for a run's programs. A
 * nearCopies row names two sines and says on which side of the near-copy limit their distance must
 * land. A second test checks the normalisation on audio that is very short or all zero, and the
 * last one counts distinct seeds across neighbouring runs and attempts.
 */
#include "dataset/Fingerprint.h"
#include "dataset/ProgramSeed.h"

#include <QSet>
#include <QtTest>

#include <cmath>

// The spectral fingerprint that tells near-copies apart, and the per-program seeds of a dataset.
namespace {
constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

// A sine of hz at amplitude, seconds long, on two channels; silent after onset seconds when given.
QVector<QVector<float>> sine(double hz, double amplitude, double seconds, double stopAt = 1e9) {
    const int frames = int(seconds * kRate);
    QVector<float> samples(frames);
    // With the default stopAt the limit is 1e9 * 48000 = 4.8e13, beyond any index an int can hold,
    // so no sample is silenced.
    for (int i = 0; i < frames; ++i)
        samples[i] = i < stopAt * kRate ? float(amplitude * std::sin(2.0 * kPi * hz * i / kRate)) : 0.0f;
    return {samples, samples};
}
} // namespace

class TestFingerprint : public QObject {
    Q_OBJECT
private slots:
    void nearCopies_data() {
        QTest::addColumn<double>("hzA");
        QTest::addColumn<double>("levelA");
        QTest::addColumn<double>("hzB");
        QTest::addColumn<double>("levelB");
        QTest::addColumn<double>("stopB");
        QTest::addColumn<bool>("near");
        QTest::newRow("same sine") << 440.0 << 0.5 << 440.0 << 0.5 << 1e9 << true;
        // 0.05 is a tenth of 0.5, which is 20 dB; the level must not count towards the distance.
        QTest::newRow("same sine, 20 dB softer") << 440.0 << 0.5 << 440.0 << 0.05 << 1e9 << true;
        QTest::newRow("an octave up") << 440.0 << 0.5 << 880.0 << 0.5 << 1e9 << false;
        QTest::newRow("a fifth up") << 1000.0 << 0.5 << 1500.0 << 0.5 << 1e9 << false;
        // Of the 24000 frames in half a second, those from 12000 on are zero in the second sine.
        QTest::newRow("stops halfway") << 440.0 << 0.5 << 440.0 << 0.5 << 0.25 << false;
    }
    void nearCopies() {
        QFETCH(double, hzA);
        QFETCH(double, levelA);
        QFETCH(double, hzB);
        QFETCH(double, levelB);
        QFETCH(double, stopB);
        QFETCH(bool, near);
        const QVector<float> a = Fingerprint::take(sine(hzA, levelA, 0.5), kRate);
        const QVector<float> b = Fingerprint::take(sine(hzB, levelB, 0.5, stopB), kRate);
        QCOMPARE(a.size(), Fingerprint::kSegments * Fingerprint::kBands);
        const double d = Fingerprint::distance(a, b);
        QVERIFY2((d < Fingerprint::kNearCopyDistance) == near, qPrintable(QString::number(d)));
    }

    void normalisedAndSafeOnSilenceAndShortAudio() {
        // Shorter than one analysis frame, and all zeros: finite values, deviation 1 or all 0.
        const QVector<float> tiny = Fingerprint::take(sine(1000.0, 0.5, 0.01), kRate);
        double mean = 0.0;
        double square = 0.0;
        for (float v : tiny) {
            QVERIFY(std::isfinite(v));
            mean += v;
            square += double(v) * v;
        }
        // An empty fingerprint would make this 0.0 / 0, a NaN, which fails the comparison instead
        // of passing unnoticed.
        QVERIFY(std::fabs(mean / tiny.size()) < 1e-4);
        QVERIFY(std::fabs(square / tiny.size() - 1.0) < 1e-3);
        const QVector<float> silence = Fingerprint::take({QVector<float>(kRate, 0.0f)}, kRate);
        QCOMPARE(silence, QVector<float>(Fingerprint::kSegments * Fingerprint::kBands, 0.0f));
        // Lengths that differ give an infinite distance, so an empty fingerprint can't pass for a
        // near copy.
        QVERIFY(std::isinf(Fingerprint::distance(silence, QVector<float>())));
    }

    void seedsDependOnRunProgramAndAttemptOnly() {
        QSet<int> seen;
        for (int i = 0; i < 1000; ++i) {
            const int seed = ProgramSeed::derive(7, i, 0);
            QVERIFY(seed >= 0);
            QCOMPARE(ProgramSeed::derive(7, i, 0), seed);
            seen.insert(seed);
            seen.insert(ProgramSeed::derive(7, i, 1));
            seen.insert(ProgramSeed::derive(8, i, 0));
        }
        // Three seeds for each of 1000 programs; a single collision between runs, programs or
        // attempts leaves the set smaller than 3000.
        QCOMPARE(seen.size(), 3000);
    }
};

QTEST_GUILESS_MAIN(TestFingerprint)
#include "tst_fingerprint.moc"
