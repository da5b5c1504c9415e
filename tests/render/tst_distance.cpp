#include "SineAudio.h"

#include "render/MfccDistance.h"
#include "render/SpectralDistance.h"

#include <QtTest>

#include <cmath>
#include <cstdint>

// The measures that say how far one sound is from another, on synthetic signals whose order is known.
namespace {
constexpr int kRate = 48000;

// A noisy chord on every channel, each channel its own unless copied from the first.
RenderedAudio chord(int frames, unsigned seed, bool copiedChannels) {
    RenderedAudio audio;
    audio.rate = kRate;
    audio.channels.fill(QVector<float>(frames), 2);
    std::uint32_t state = seed;
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < frames; ++i) {
            state = state * 1664525u + 1013904223u;
            const double noise = double(state >> 8) / double(1u << 24) - 0.5;
            audio.channels[c][i] = float(0.4 * std::sin(0.031 * (c + 1) * i) + 0.2 * std::sin(0.27 * i) +
                                         0.05 * noise * (seed % 7 + 1));
        }
    }
    if (copiedChannels)
        audio.channels[1] = audio.channels[0];
    return audio;
}

// The multi-resolution STFT distance straight from its definition, in double with a plain DFT: frames
// of each size at a quarter-size hop, the last ones padded with silence, periodic Hann windows, the mean
// of |ln(|X| + 1e-5) - ln(|Y| + 1e-5)| over frames and bins, averaged over sizes and channels.
double definedDistance(const RenderedAudio& a, const RenderedAudio& b) {
    double total = 0.0;
    int terms = 0;
    for (int size : {2048, 1024, 512, 256, 128, 64}) {
        const int hop = size / 4;
        const int bins = size / 2 + 1;
        const size_t points = static_cast<size_t>(size);
        std::vector<double> cosines(points), sines(points), window(points);
        for (int i = 0; i < size; ++i) {
            cosines[size_t(i)] = std::cos(2.0 * M_PI * i / size);
            sines[size_t(i)] = std::sin(2.0 * M_PI * i / size);
            window[size_t(i)] = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / size);
        }
        for (int c = 0; c < a.channels.size(); ++c) {
            const int n = a.channels[c].size();
            const int frames = n <= size ? 1 : 1 + (n - size + hop - 1) / hop;
            const auto logMagnitudes = [&](const QVector<float>& x, int from) {
                std::vector<double> out(static_cast<size_t>(bins));
                for (int k = 0; k < bins; ++k) {
                    double re = 0.0;
                    double im = 0.0;
                    for (int i = 0; i < size && from + i < n; ++i) {
                        const double v = double(x[from + i]) * window[size_t(i)];
                        const size_t turn = size_t((long(k) * i) % size);
                        re += v * cosines[turn];
                        im -= v * sines[turn];
                    }
                    // Magnitudes divided by the window's sum, size / 2.
                    out[size_t(k)] = std::log(std::sqrt(re * re + im * im) / (size / 2) + 1e-5);
                }
                return out;
            };
            double sum = 0.0;
            for (int f = 0; f < frames; ++f) {
                const std::vector<double> x = logMagnitudes(a.channels[c], f * hop);
                const std::vector<double> y = logMagnitudes(b.channels[c], f * hop);
                for (int k = 0; k < bins; ++k)
                    sum += std::fabs(x[size_t(k)] - y[size_t(k)]);
            }
            total += sum / (double(frames) * bins);
            ++terms;
        }
    }
    return total / terms;
}

using Measure = double (*)(const RenderedAudio&, const RenderedAudio&);
double stft(const RenderedAudio& a, const RenderedAudio& b) {
    SpectralDistance d;
    return d.distance(a, b);
}
double lsd(const RenderedAudio& a, const RenderedAudio& b) {
    SpectralDistance d;
    return d.logSpectral(a, b);
}
double mfcc(const RenderedAudio& a, const RenderedAudio& b) {
    return MfccDistance::between(a, b);
}
} // namespace

Q_DECLARE_METATYPE(Measure)

class TestDistance : public QObject {
    Q_OBJECT
private slots:
    void measures_data();
    void sameSoundIsZero();
    void sameSoundIsZero_data() { measures_data(); }
    void nearerPitchIsNearer();
    void nearerPitchIsNearer_data() { measures_data(); }
    void nearerLevelIsNearer();
    void nearerLevelIsNearer_data() { measures_data(); }
    void channelsAndLengthMadeComparable();
    void spectraOfAReferenceGiveTheSameDistance();
    void stftIsTheMeanOverSizesOfLogDifferences();
    void levelChangeBelowRoundingNoiseStaysSmall();
    void stftFollowsItsDefinition_data();
    void stftFollowsItsDefinition();
};

void TestDistance::measures_data() {
    QTest::addColumn<Measure>("measure");
    QTest::newRow("multi-resolution STFT") << &stft;
    QTest::newRow("log-spectral distance") << &lsd;
    QTest::newRow("MFCC") << &mfcc;
}

void TestDistance::sameSoundIsZero() {
    QFETCH(Measure, measure);
    const RenderedAudio a = sine(440.0, amplitudeOf(-6.0), 0.5);
    QCOMPARE(measure(a, a), 0.0);
    RenderedAudio silence = a;
    for (QVector<float>& c : silence.channels)
        c.fill(0.0f);
    QCOMPARE(measure(silence, silence), 0.0);
    QVERIFY(measure(a, silence) > 0.0);
    QVERIFY(std::isfinite(measure(a, silence)));
}

void TestDistance::nearerPitchIsNearer() {
    QFETCH(Measure, measure);
    const RenderedAudio target = sine(440.0, amplitudeOf(-6.0), 0.5);
    const double near = measure(target, sine(466.0, amplitudeOf(-6.0), 0.5));
    const double farther = measure(target, sine(880.0, amplitudeOf(-6.0), 0.5));
    const double farthest = measure(target, sine(3520.0, amplitudeOf(-6.0), 0.5));
    QVERIFY2(0.0 < near && near < farther && farther < farthest,
             qPrintable(QStringLiteral("%1 %2 %3").arg(near).arg(farther).arg(farthest)));
}

void TestDistance::nearerLevelIsNearer() {
    QFETCH(Measure, measure);
    const RenderedAudio target = sine(440.0, amplitudeOf(-6.0), 0.5);
    const double near = measure(target, sine(440.0, amplitudeOf(-9.0), 0.5));
    const double farther = measure(target, sine(440.0, amplitudeOf(-20.0), 0.5));
    const double farthest = measure(target, sine(440.0, amplitudeOf(-40.0), 0.5));
    QVERIFY2(0.0 < near && near < farther && farther < farthest,
             qPrintable(QStringLiteral("%1 %2 %3").arg(near).arg(farther).arg(farthest)));
}

// Other channel counts are mixed to mono; a candidate takes the reference's length.
void TestDistance::channelsAndLengthMadeComparable() {
    SpectralDistance d;
    const RenderedAudio stereo = sine(440.0, amplitudeOf(-6.0), 0.5, 2);
    const RenderedAudio mono = sine(440.0, amplitudeOf(-6.0), 0.5, 1);
    QCOMPARE(d.distance(stereo, mono), 0.0);
    QCOMPARE(MfccDistance::between(stereo, mono), 0.0);

    // A shorter candidate is padded with silence, a longer one cut.
    const RenderedAudio shorter = sine(440.0, amplitudeOf(-6.0), 0.25, 2);
    RenderedAudio padded = shorter;
    for (QVector<float>& c : padded.channels)
        c.resize(stereo.frames());
    QCOMPARE(d.distance(stereo, shorter), d.distance(stereo, padded));
    QVERIFY(d.distance(stereo, shorter) > 0.0);
    QCOMPARE(d.distance(shorter, stereo), 0.0);

    // Channel by channel when the counts agree: a difference in one channel counts half.
    RenderedAudio oneChanged = stereo;
    oneChanged.channels[1] = sine(880.0, amplitudeOf(-6.0), 0.5, 1).channels[0];
    RenderedAudio bothChanged = sine(880.0, amplitudeOf(-6.0), 0.5, 2);
    QVERIFY(qFuzzyCompare(d.distance(stereo, oneChanged) * 2.0, d.distance(stereo, bothChanged)));
}

void TestDistance::spectraOfAReferenceGiveTheSameDistance() {
    SpectralDistance d;
    const RenderedAudio target = sine(440.0, amplitudeOf(-6.0), 0.5);
    const RenderedAudio candidate = sine(523.0, amplitudeOf(-12.0), 0.5);
    const SpectralDistance::Spectra reference = d.spectra(target);
    QCOMPARE(SpectralDistance::between(reference, d.spectra(candidate)), d.distance(target, candidate));
}

// Halving a sound lowers every natural log-magnitude well above the floor by log 2: the distance of a
// noise from its half is log 2 at every size, so their mean is too.
void TestDistance::stftIsTheMeanOverSizesOfLogDifferences() {
    RenderedAudio noise;
    noise.rate = kRate;
    noise.channels.append(QVector<float>(16384));
    std::uint32_t state = 12345u;
    for (float& sample : noise.channels[0]) {
        state = state * 1664525u + 1013904223u;
        sample = float(state >> 8) / float(1u << 24) - 0.5f;
    }
    RenderedAudio half = noise;
    for (float& sample : half.channels[0])
        sample *= 0.5f;
    SpectralDistance d;
    const double distance = d.distance(noise, half);
    QVERIFY2(std::fabs(distance - std::log(2.0)) < 0.01, qPrintable(QString::number(distance)));
}

void TestDistance::stftFollowsItsDefinition_data() {
    QTest::addColumn<int>("frames");
    QTest::addColumn<bool>("targetCopied");
    QTest::addColumn<bool>("candidateCopied");
    // Lengths that end inside a frame and between groups of four samples; channels that repeat the
    // first in both sounds, in the target alone, and in neither.
    QTest::newRow("two channels of their own") << 3001 << false << false;
    QTest::newRow("the same voice on both, in both") << 2999 << true << true;
    QTest::newRow("the same voice on both, in the target alone") << 2050 << true << false;
    QTest::newRow("the same voice on both, in the candidate alone") << 1500 << false << true;
}

// The fast path (vectorised log-magnitudes, the candidate's frames compared as they are made, copied
// channels taken once) against the definition; the frames of spectra() give the same figure.
void TestDistance::stftFollowsItsDefinition() {
    QFETCH(int, frames);
    QFETCH(bool, targetCopied);
    QFETCH(bool, candidateCopied);
    const RenderedAudio target = chord(frames, 11u, targetCopied);
    const RenderedAudio candidate = chord(frames, 29u, candidateCopied);
    const double expected = definedDistance(target, candidate);
    SpectralDistance d;
    const double measured = d.distance(target, candidate);
    QVERIFY2(expected > 0.1, qPrintable(QString::number(expected)));
    QVERIFY2(std::fabs(measured - expected) < 1e-5 * expected,
             qPrintable(QStringLiteral("%1 against %2").arg(measured, 0, 'g', 9).arg(expected, 0, 'g', 9)));
    QCOMPARE(SpectralDistance::between(d.spectra(target), d.spectra(candidate)), measured);
    QCOMPARE(d.distanceFrom(d.spectra(target), candidate), measured);
}

// A low, loud sound leaves most bins at the rounding noise of its float samples, which differs between any
// two renderings that are not bit for bit the same. The floor must lie well above that noise: a level 1e-6
// off is then far nearer than one 1 % off (with the floor under the noise, they were nearly as far).
void TestDistance::levelChangeBelowRoundingNoiseStaysSmall() {
    RenderedAudio low = sine(110.0, amplitudeOf(-3.0), 0.5, 1);
    const RenderedAudio overtone = sine(220.0, amplitudeOf(-9.0), 0.5, 1);
    for (int i = 0; i < low.frames(); ++i)
        low.channels[0][i] += overtone.channels[0][i];
    const auto scaled = [&low](double gain) {
        RenderedAudio out = low;
        for (float& sample : out.channels[0])
            sample = float(double(sample) * gain);
        return out;
    };
    SpectralDistance d;
    const double tiny = d.distance(low, scaled(1.0 + 1e-6));
    const double small = d.distance(low, scaled(1.01));
    QVERIFY2(tiny < 1e-3 && tiny < small / 10.0,
             qPrintable(QStringLiteral("%1 against %2").arg(tiny).arg(small)));
}

QTEST_GUILESS_MAIN(TestDistance)
#include "tst_distance.moc"
