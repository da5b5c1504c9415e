#include "SineAudio.h"

#include "curate/Fingerprint.h"
#include "curate/FingerprintSet.h"
#include "dataset/ProgramSeed.h"

#include <QSet>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <random>

// The spectral fingerprint that tells near-copies apart, and the per-program seeds of a dataset.
namespace {
constexpr int kRate = 48000;

// A two-channel sine of hz at amplitude, seconds long, silent from stopAt seconds on.
QVector<QVector<float>> stoppingSine(double hz, double amplitude, double seconds, double stopAt = 1e9) {
    RenderedAudio audio = sine(hz, amplitude, seconds, 2, kRate);
    for (QVector<float>& channel : audio.channels)
        for (int i = 0; i < channel.size(); ++i)
            if (i >= stopAt * kRate)
                channel[i] = 0.0f;
    return audio.channels;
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
        QTest::newRow("same sine, 0.5 dB softer") << 440.0 << 0.5 << 440.0 << 0.472 << 1e9 << true;
        QTest::newRow("same sine, 6 dB softer") << 440.0 << 0.5 << 440.0 << 0.25 << 1e9 << false;
        QTest::newRow("an octave up") << 440.0 << 0.5 << 880.0 << 0.5 << 1e9 << false;
        QTest::newRow("a fifth up") << 1000.0 << 0.5 << 1500.0 << 0.5 << 1e9 << false;
        QTest::newRow("stops halfway") << 440.0 << 0.5 << 440.0 << 0.5 << 0.25 << false;
    }
    void nearCopies() {
        QFETCH(double, hzA);
        QFETCH(double, levelA);
        QFETCH(double, hzB);
        QFETCH(double, levelB);
        QFETCH(double, stopB);
        QFETCH(bool, near);
        const QVector<float> a = Fingerprint::take(stoppingSine(hzA, levelA, 0.5), kRate);
        const QVector<float> b = Fingerprint::take(stoppingSine(hzB, levelB, 0.5, stopB), kRate);
        QCOMPARE(a.size(), Fingerprint::kSegments * Fingerprint::kBands);
        const double d = Fingerprint::distance(a, b);
        QVERIFY2((d < Fingerprint::kNearCopyDistance) == near, qPrintable(QString::number(d)));
    }

    void levelsInDecibelsAndSafeOnSilenceAndShortAudio() {
        // Shorter than one analysis frame: still a whole fingerprint, a full-scale-like band near 0 dB.
        const QVector<float> tiny = Fingerprint::take(sine(1000.0, 1.0, 0.01, 1, kRate).channels, kRate);
        QCOMPARE(tiny.size(), Fingerprint::kSegments * Fingerprint::kBands);
        for (float v : tiny)
            QVERIFY(std::isfinite(v) && v >= -100.0f && v < 1.0f);
        const QVector<float> tone = Fingerprint::take(sine(1000.0, 1.0, 0.5, 1, kRate).channels, kRate);
        QVERIFY2(std::fabs(*std::max_element(tone.begin(), tone.end())) < 1.0f,
                 "a full-scale sine is about 0 dB");
        const QVector<float> silence = Fingerprint::take({QVector<float>(kRate, 0.0f)}, kRate);
        QCOMPARE(silence, QVector<float>(Fingerprint::kSegments * Fingerprint::kBands, -100.0f));
        QVERIFY(std::isinf(Fingerprint::distance(silence, QVector<float>())));
    }

    // Kept in 16-bit steps, fingerprints are judged as the floats are, but within a step of the limit.
    void keptInStepsJudgedAsFloats() {
        std::mt19937 random(5);
        std::normal_distribution<float> level(-40.0f, 20.0f);
        std::normal_distribution<float> change(0.0f, 1.0f);
        constexpr int kValues = Fingerprint::kSegments * Fingerprint::kBands;
        int near = 0, far = 0;
        for (int pair = 0; pair < 2000; ++pair) {
            QVector<float> a(kValues), b(kValues);
            // Spreads from well inside to well beyond the near-copy distance.
            const float spread = 0.4f + 1.2f * float(pair % 100) / 100.0f;
            for (int i = 0; i < kValues; ++i) {
                a[i] = std::max(-100.0f, level(random));
                b[i] = a[i] + spread * change(random);
            }
            const double d = Fingerprint::distance(a, b);
            FingerprintSet kept;
            kept.append(a);
            if (std::fabs(d - Fingerprint::kNearCopyDistance) > FingerprintSet::kStepDb)
                QCOMPARE(kept.hasNearCopy(b), d < Fingerprint::kNearCopyDistance);
            (d < Fingerprint::kNearCopyDistance ? near : far) += 1;
        }
        QVERIFY2(near > 200 && far > 200, "both sides of the limit are tried");

        // Any kept one near enough counts; one of another size never does.
        FingerprintSet several;
        QVector<float> a(kValues, -30.0f), b(kValues, -60.0f);
        several.append(a);
        several.append(b);
        QCOMPARE(several.size(), 2);
        QVector<float> nearB = b;
        nearB[0] += 5.0f;
        QVERIFY(several.hasNearCopy(nearB));
        QVERIFY(!several.hasNearCopy(QVector<float>(kValues, -45.0f)));
        QVERIFY(!several.hasNearCopy(QVector<float>(kValues - 1, -30.0f)));
        QVERIFY(!FingerprintSet().hasNearCopy(a));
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
        QCOMPARE(seen.size(), 3000);
    }
};

QTEST_GUILESS_MAIN(TestFingerprint)
#include "tst_fingerprint.moc"
