/*
 * Checks fingerprints on generated audio, against a slow computation of the same values written
 * out here, and checks that derived seeds repeat and do not collide. A fingerprint is a flat
 * vector of decibel levels, kBands values for each of kSegments stretches of time, one stretch
 * after the other. The tests share no state and can run in any order. Because the two computations
 * must agree to the bit, the types, the order of the sums and the rounding in plainFingerprint
 * matter as much as its formulas.
 */
#include "SineAudio.h"

#include "curate/Fingerprint.h"
#include "curate/FingerprintSet.h"
#include "dataset/ProgramSeed.h"

#include <QSet>
#include <QtTest>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

// The spectral fingerprint that tells near-copies apart, and the per-program seeds of a dataset.
namespace {
constexpr int kRate = 48000;

// A two-channel sine of hz at amplitude, seconds long, silent from stopAt seconds on.
QVector<QVector<float>> stoppingSine(double hz, double amplitude, double seconds, double stopAt = 1e9) {
    RenderedAudio audio = sine(hz, amplitude, seconds, 2, kRate);
    // The default stopAt lies far past the last sample and silences nothing; 0.25 clears from
    // sample 12000 on. The product is a double, so 1e9 does not overflow.
    for (QVector<float>& channel : audio.channels)
        for (int i = 0; i < channel.size(); ++i)
            if (i >= stopAt * kRate)
                channel[i] = 0.0f;
    return audio.channels;
}

// The fingerprint as its definition reads, computed without shortcuts: every frame transformed, each bin's
// energy added to its band's sum in memory.
QVector<float> plainFingerprint(const QVector<QVector<float>>& channels, int rate) {
    constexpr int size = 2048;
    // A real transform of 2048 samples has 1025 distinct bins, from 0 Hz to half the rate.
    constexpr int bins = size / 2 + 1;
    int frames = 0;
    for (const QVector<float>& channel : channels)
        frames = std::max(frames, int(channel.size()));
    // Padded with zeros to at least one frame: 1500 samples become 2048, and even no audio gives
    // one silent frame.
    std::vector<float> mono(std::size_t(std::max(frames, size)), 0.0f);
    // The channels are added, not averaged, so two equal channels come out about 6 dB above one.
    for (const QVector<float>& channel : channels)
        for (int i = 0; i < channel.size(); ++i)
            mono[std::size_t(i)] += channel[i];
    float* in = fftwf_alloc_real(size);
    fftwf_complex* out = fftwf_alloc_complex(bins);
    // FFTW_ESTIMATE picks the plan without timing trials, which could choose differently from run
    // to run and change the last bits.
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(size, in, out, FFTW_ESTIMATE);
    std::vector<float> window(size);
    double squares = 0.0;
    for (int i = 0; i < size; ++i) {
        // A Hann window divided by size, not size - 1: it is 0 at place 0, about 0.0000024 at
        // place 1 and 1 at place 1024.
        window[std::size_t(i)] = float(0.5 - 0.5 * std::cos(2.0 * M_PI * i / size));
        squares += double(window[std::size_t(i)]) * window[std::size_t(i)];
    }
    // Scales a sine of amplitude 1 to an energy of about 1, so to 0 dB. The squares add up to 768;
    // the sine's bins sum to about 2048 * 768 / 4, which this factor cancels.
    const double norm = 4.0 / (double(size) * squares);
    // Frames start every 1024 samples, and a rest too short for another is left out: 96000 samples
    // give 1 + 93952 / 1024 = 92 frames.
    const int count = 1 + (int(mono.size()) - size) / (size / 2);
    std::vector<double> logEnergy(std::size_t(count) * Fingerprint::kBands);
    for (int f = 0; f < count; ++f) {
        for (int i = 0; i < size; ++i)
            in[i] = mono[std::size_t(f * size / 2 + i)] * window[std::size_t(i)];
        fftwf_execute(plan);
        double energy[Fingerprint::kBands] = {};
        // Starts at 1 because bin 0 would take the logarithm of zero.
        for (int bin = 1; bin < bins; ++bin) {
            // Bands are a third of an octave wide, with 1000 Hz in band 16 and 2000 Hz in band 19.
            // Bin 1 is 23.4 Hz at 48000 and falls in band 0; at 44100 it is 21.5 Hz, gives -1 and
            // is left out.
            const int band = int(std::round(3.0 * std::log2(double(bin) * rate / size / 1000.0))) + 16;
            if (band >= 0 && band < Fingerprint::kBands)
                energy[band] +=
                    (double(out[bin][0]) * out[bin][0] + double(out[bin][1]) * out[bin][1]) * norm;
        }
        // The floor of 1e-10 turns silence into -100 dB instead of minus infinity.
        for (int b = 0; b < Fingerprint::kBands; ++b)
            logEnergy[std::size_t(f * Fingerprint::kBands + b)] =
                10.0 * std::log10(std::max(energy[b], 1e-10));
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
    QVector<float> print(Fingerprint::kSegments * Fingerprint::kBands);
    for (int s = 0; s < Fingerprint::kSegments; ++s) {
        const int first = s * count / Fingerprint::kSegments;
        // Takes at least one frame, so the division below is never by zero. With a single frame,
        // first is 0 and last is 1 throughout, and every segment repeats that frame.
        const int last = std::max(first + 1, (s + 1) * count / Fingerprint::kSegments);
        for (int b = 0; b < Fingerprint::kBands; ++b) {
            double sum = 0.0;
            for (int f = first; f < last; ++f)
                sum += logEnergy[std::size_t(std::min(f, count - 1) * Fingerprint::kBands + b)];
            // The mean is taken over decibels, not energies, so a silent frame pulls a segment
            // down strongly.
            print[s * Fingerprint::kBands + b] = float(sum / (last - first));
        }
    }
    return print;
}

// Silence, a tone with a little noise that differs per channel, a loud lone sample at the second place of a
// frame (where its window is all but zero), and silence again.
QVector<QVector<float>> toneBetweenSilences(int channels, int frames) {
    QVector<QVector<float>> audio(channels, QVector<float>(frames, 0.0f));
    // A fixed start gives the same noise on every run. It carries on from one channel to the next,
    // which is what makes them differ, and the unsigned arithmetic wraps without undefined
    // behaviour.
    unsigned noise = 99;
    for (int c = 0; c < channels; ++c) {
        for (int i = frames / 4; i < frames / 2; ++i) {
            noise = noise * 1103515245u + 12345u;
            audio[c][i] = float(0.3 * std::sin(2 * M_PI * 330.0 * (c + 1) * i / kRate) +
                                0.001 * (double(noise >> 16) / 65536.0 - 0.5));
        }
        // For 96000 frames the sample is 71681, place 1 of the frame starting at 71680; the frame
        // before has it near its middle, where the window is almost 1. The condition keeps the
        // index inside very short audio.
        if (frames > 3 * frames / 4 + 1)
            audio[c][(3 * frames / 4) / 1024 * 1024 + 1] = 1000.0f;
    }
    return audio;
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
        // 0.472 / 0.5 is about -0.5 dB.
        QTest::newRow("same sine, 0.5 dB softer") << 440.0 << 0.5 << 440.0 << 0.472 << 1e9 << true;
        QTest::newRow("same sine, 6 dB softer") << 440.0 << 0.5 << 440.0 << 0.25 << 1e9 << false;
        // 440 Hz lies in band 12 and 880 Hz in band 15, so the energy changes bands at the same
        // level.
        QTest::newRow("an octave up") << 440.0 << 0.5 << 880.0 << 0.5 << 1e9 << false;
        QTest::newRow("a fifth up") << 1000.0 << 0.5 << 1500.0 << 0.5 << 1e9 << false;
        // The second half drops to the -100 dB floor in b only.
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
        // The size is checked first because fingerprints of unequal sizes are infinitely far
        // apart.
        QCOMPARE(a.size(), Fingerprint::kSegments * Fingerprint::kBands);
        const double d = Fingerprint::distance(a, b);
        QVERIFY2((d < Fingerprint::kNearCopyDistance) == near, qPrintable(QString::number(d)));
    }

    void equalsThePlainComputation_data() {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("rate");
        QTest::newRow("stereo, 2 s") << 2 << 2 * kRate << kRate;
        QTest::newRow("mono, 1 s at 44.1 kHz") << 1 << 44100 << 44100;
        QTest::newRow("three channels, shorter than a frame") << 3 << 1500 << kRate;
    }
    // To the bit, silent frames and the bands' sums included.
    void equalsThePlainComputation() {
        QFETCH(int, channels);
        QFETCH(int, frames);
        QFETCH(int, rate);
        const QVector<QVector<float>> audio = toneBetweenSilences(channels, frames);
        const QVector<float> print = Fingerprint::take(audio, rate);
        const QVector<float> plain = plainFingerprint(audio, rate);
        QCOMPARE(print.size(), plain.size());
        // Compares bits, where == would take 0.0 and -0.0 for equal. The length is plain's, so the
        // sizes must have matched above.
        QVERIFY(std::memcmp(print.constData(), plain.constData(),
                            std::size_t(plain.size()) * sizeof(float)) == 0);
        // Two fingerprints at the floor throughout would agree without testing anything.
        QVERIFY2(std::count(plain.begin(), plain.end(), -100.0f) < plain.size(), "the tone is heard");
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
        // An infinite distance keeps a fingerprint of another size from passing as a near-copy.
        QVERIFY(std::isinf(Fingerprint::distance(silence, QVector<float>())));
    }

    // Kept in 16-bit steps, fingerprints are judged as the floats are, but within a step of the limit.
    void keptInStepsJudgedAsFloats() {
        // mt19937 gives the same numbers everywhere, but normal_distribution may differ between
        // standard libraries, so the pairs can too.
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
            // A new set for each pair, so only a can be what b is close to.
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
        // A change of 5 dB in one value alone leaves the whole a near-copy of b.
        nearB[0] += 5.0f;
        QVERIFY(several.hasNearCopy(nearB));
        // 15 dB from both kept ones in every value, so near neither.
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
        // 1000 programs with three combinations of run and attempt each; the set drops repeats, so
        // 3000 means that no two seeds are equal.
        QCOMPARE(seen.size(), 3000);
    }
};

QTEST_GUILESS_MAIN(TestFingerprint)
#include "tst_fingerprint.moc"
