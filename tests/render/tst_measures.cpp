/*
 * Feeds generated audio to Measures::take and checks the loudness, the peak and the finite,
 * clipped and silent flags that come back. take gets a pointer because it also repairs the audio
 * in place, so samples read after the call are the ones it has rewritten. Each test builds its own
 * audio, so the tests share no state and their order does not matter.
 */
#include "SineAudio.h"

#include "render/Measures.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {
constexpr int kRate = 48000;

} // namespace

class TestMeasures : public QObject {
    Q_OBJECT
private slots:
    void loudnessAndPeak_data();
    void loudnessAndPeak();
    void nonFiniteSamplesBecomeZero();
    void clippedOnlyAboveFullScale();
    void zerosAreSilentWithNoLevel();
};

void TestMeasures::loudnessAndPeak_data() {
    QTest::addColumn<double>("dbfs");
    QTest::addColumn<int>("channels");
    QTest::addColumn<double>("lufs");
    QTest::addColumn<bool>("silent");
    // EBU Tech 3341: a 1 kHz stereo sine at -23 dBFS reads -23 LUFS; one channel alone reads 3 LU less.
    QTest::newRow("-23 dBFS stereo") << -23.0 << 2 << -23.0 << false;
    // One channel carries half the power of two, and 10 * log10(1/2) is -3.01 dB, so -23 becomes
    // -26 within the 0.1 allowed.
    QTest::newRow("-23 dBFS mono") << -23.0 << 1 << -26.0 << false;
    // This row and the next sit on either side of the peak level at which silent flips. Loudness
    // and peak are still measured on the silent one.
    QTest::newRow("-59 dBFS is heard") << -59.0 << 2 << -59.0 << false;
    QTest::newRow("-61 dBFS is below the peak floor") << -61.0 << 2 << -61.0 << true;
}

void TestMeasures::loudnessAndPeak() {
    QFETCH(double, dbfs);
    QFETCH(int, channels);
    QFETCH(double, lufs);
    QFETCH(bool, silent);
    RenderedAudio audio = sine(1000.0, amplitudeOf(dbfs), 3.0, channels);
    const Measures measures = Measures::take(&audio);
    QVERIFY2(std::fabs(measures.loudnessLufs - lufs) < 0.1,
             qPrintable(QString::number(measures.loudnessLufs)));
    QVERIFY(std::fabs(measures.peakDbfs - dbfs) < 0.01);
    QCOMPARE(measures.silent, silent);
    QVERIFY(measures.finite);
    QVERIFY(!measures.clipped);
}

void TestMeasures::nonFiniteSamplesBecomeZero() {
    RenderedAudio audio = sine(440.0, amplitudeOf(-6.0), 1.0);
    audio.channels[0][100] = std::numeric_limits<float>::quiet_NaN();
    audio.channels[1][200] = std::numeric_limits<float>::infinity();
    audio.channels[1][300] = -std::numeric_limits<float>::infinity();
    const Measures measures = Measures::take(&audio);
    QVERIFY(!measures.finite);
    QCOMPARE(audio.channels[0][100], 0.0f);
    QCOMPARE(audio.channels[1][200], 0.0f);
    QCOMPARE(audio.channels[1][300], 0.0f);
    QVERIFY(!measures.clipped);
    // The peak is still the sine's own -6 dBFS, so the replaced infinities left no trace in it.
    QVERIFY(std::fabs(measures.peakDbfs + 6.0) < 0.01);
    QVERIFY(!measures.silent);
}

void TestMeasures::clippedOnlyAboveFullScale() {
    RenderedAudio audio = sine(440.0, amplitudeOf(-20.0), 1.0);
    audio.channels[1][10] = -1.0f;
    QVERIFY(!Measures::take(&audio).clipped);
    // One ten-thousandth over full scale is 20 * log10(1.0001), about 0.0009 dBFS: barely
    // positive, but enough for both checks below.
    audio.channels[1][10] = -1.0001f;
    const Measures measures = Measures::take(&audio);
    QVERIFY(measures.clipped);
    QVERIFY(measures.peakDbfs > 0.0);
}

void TestMeasures::zerosAreSilentWithNoLevel() {
    RenderedAudio audio = sine(440.0, amplitudeOf(-200.0), 1.0);
    for (QVector<float>& channel : audio.channels)
        channel.fill(0.0f);
    const Measures measures = Measures::take(&audio);
    QVERIFY(measures.silent);
    QVERIFY(std::isinf(measures.peakDbfs) && measures.peakDbfs < 0.0);
    QVERIFY(std::isinf(measures.loudnessLufs) && measures.loudnessLufs < 0.0);
    QVERIFY(measures.finite);
}

QTEST_GUILESS_MAIN(TestMeasures)
#include "tst_measures.moc"
