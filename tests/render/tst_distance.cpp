#include "render/MfccDistance.h"
#include "render/SpectralDistance.h"

#include <QtTest>

#include <cmath>
#include <cstdint>

// The measures that say how far one sound is from another, on synthetic signals whose order is known.
namespace {
constexpr int kRate = 48000;

// A sine of amplitude at dbfs on every channel, seconds long.
RenderedAudio sine(double hz, double dbfs = -6.0, double seconds = 0.5, int channels = 2) {
    RenderedAudio audio;
    audio.rate = kRate;
    const int frames = int(seconds * kRate);
    const double amplitude = std::pow(10.0, dbfs / 20.0);
    audio.channels.fill(QVector<float>(frames), channels);
    for (int i = 0; i < frames; ++i) {
        const float sample = float(amplitude * std::sin(2.0 * M_PI * hz * i / kRate));
        for (QVector<float>& channel : audio.channels)
            channel[i] = sample;
    }
    return audio;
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
};

void TestDistance::measures_data() {
    QTest::addColumn<Measure>("measure");
    QTest::newRow("multi-resolution STFT") << &stft;
    QTest::newRow("log-spectral distance") << &lsd;
    QTest::newRow("MFCC") << &mfcc;
}

void TestDistance::sameSoundIsZero() {
    QFETCH(Measure, measure);
    const RenderedAudio a = sine(440.0);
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
    const RenderedAudio target = sine(440.0);
    const double near = measure(target, sine(466.0));
    const double farther = measure(target, sine(880.0));
    const double farthest = measure(target, sine(3520.0));
    QVERIFY2(0.0 < near && near < farther && farther < farthest,
             qPrintable(QStringLiteral("%1 %2 %3").arg(near).arg(farther).arg(farthest)));
}

void TestDistance::nearerLevelIsNearer() {
    QFETCH(Measure, measure);
    const RenderedAudio target = sine(440.0, -6.0);
    const double near = measure(target, sine(440.0, -9.0));
    const double farther = measure(target, sine(440.0, -20.0));
    const double farthest = measure(target, sine(440.0, -40.0));
    QVERIFY2(0.0 < near && near < farther && farther < farthest,
             qPrintable(QStringLiteral("%1 %2 %3").arg(near).arg(farther).arg(farthest)));
}

// Other channel counts are mixed to mono; a candidate takes the reference's length.
void TestDistance::channelsAndLengthMadeComparable() {
    SpectralDistance d;
    const RenderedAudio stereo = sine(440.0, -6.0, 0.5, 2);
    const RenderedAudio mono = sine(440.0, -6.0, 0.5, 1);
    QCOMPARE(d.distance(stereo, mono), 0.0);
    QCOMPARE(MfccDistance::between(stereo, mono), 0.0);

    // A shorter candidate is padded with silence, a longer one cut.
    const RenderedAudio shorter = sine(440.0, -6.0, 0.25, 2);
    RenderedAudio padded = shorter;
    for (QVector<float>& c : padded.channels)
        c.resize(stereo.frames());
    QCOMPARE(d.distance(stereo, shorter), d.distance(stereo, padded));
    QVERIFY(d.distance(stereo, shorter) > 0.0);
    QCOMPARE(d.distance(shorter, stereo), 0.0);

    // Channel by channel when the counts agree: a difference in one channel counts half.
    RenderedAudio oneChanged = stereo;
    oneChanged.channels[1] = sine(880.0, -6.0, 0.5, 1).channels[0];
    RenderedAudio bothChanged = sine(880.0, -6.0, 0.5, 2);
    QVERIFY(qFuzzyCompare(d.distance(stereo, oneChanged) * 2.0, d.distance(stereo, bothChanged)));
}

void TestDistance::spectraOfAReferenceGiveTheSameDistance() {
    SpectralDistance d;
    const RenderedAudio target = sine(440.0);
    const RenderedAudio candidate = sine(523.0, -12.0);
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

QTEST_GUILESS_MAIN(TestDistance)
#include "tst_distance.moc"
