#include "FloatBits.h"
#include "SoundFiles.h"

#include "render/LoudnessMeter.h"
#include "render/RenderedAudio.h"

#include <QTemporaryDir>
#include <QtTest>

#include <ebur128.h>

#include <cmath>
#include <vector>

// The meter gives libebur128's integrated loudness of every frame, to the bit, also where it holds silence
// back: silence after sound, before sound, between two sounds, after a tail that fades far under the gate,
// and a lone sample long after the sound.
namespace {
constexpr int kRate = 48000;

// libebur128 given the whole program at once, every frame of it (at least one gating block).
double plainLoudness(const RenderedAudio& audio) {
    const int channels = audio.channels.size();
    const int frames = std::max(audio.frames(), int(std::ceil(0.4 * audio.rate)));
    std::vector<float> interleaved(std::size_t(frames) * std::size_t(channels), 0.0f);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < audio.frames(); ++i)
            interleaved[std::size_t(i) * std::size_t(channels) + std::size_t(c)] = audio.channels[c][i];
    ebur128_state* meter = ebur128_init(unsigned(channels), unsigned(audio.rate), EBUR128_MODE_I);
    double loudness = 0.0;
    const bool measured =
        ebur128_add_frames_float(meter, interleaved.data(), std::size_t(frames)) == EBUR128_SUCCESS &&
        ebur128_loudness_global(meter, &loudness) == EBUR128_SUCCESS;
    ebur128_destroy(&meter);
    return measured ? loudness : std::nan("");
}

// Two channels of seconds at kRate holding a decaying tone over each [from, to) of `sounding` (in seconds),
// at amplitude; silence elsewhere.
RenderedAudio tones(double seconds, const std::vector<std::pair<double, double>>& sounding,
                    double amplitude) {
    RenderedAudio audio;
    audio.rate = kRate;
    audio.channels.fill(QVector<float>(int(seconds * kRate), 0.0f), 2);
    for (const auto& [from, to] : sounding) {
        for (int i = int(from * kRate); i < int(to * kRate); ++i) {
            const double t = double(i) / kRate - from;
            const double fade = std::exp(-3.0 * t / (to - from));
            for (int c = 0; c < 2; ++c)
                audio.channels[c][i] = float(amplitude * fade * std::sin(2 * M_PI * 220.0 * (c + 1) * t));
        }
    }
    return audio;
}
} // namespace

class TestLoudnessMeter : public QObject {
    Q_OBJECT

private slots:
    void givesEveryFramesLoudness_data() {
        QTest::addColumn<double>("seconds");
        // Each sound's start and end in seconds, as x and y.
        QTest::addColumn<QList<QPointF>>("sounds");
        QTest::addColumn<double>("amplitude");
        // A lone sample of 0.5 there (none when negative).
        QTest::addColumn<double>("loneSampleAt");
        const QList<QPointF> first{{0.0, 0.5}};
        QTest::newRow("sound, then long silence") << 3.0 << first << 0.5 << -1.0;
        QTest::newRow("a second of silence, sound, silence")
            << 3.0 << QList<QPointF>{{1.0, 1.5}} << 0.5 << -1.0;
        QTest::newRow("sound, a second of silence, sound")
            << 3.0 << QList<QPointF>{{0.05, 0.3}, {1.3, 1.6}} << 0.5 << -1.0;
        QTest::newRow("sound, 2.7 s of silence, sound")
            << 4.0 << QList<QPointF>{{0.05, 0.3}, {3.0, 3.3}} << 0.5 << -1.0;
        QTest::newRow("a sound near the gate, then silence") << 3.0 << first << 0.001 << -1.0;
        QTest::newRow("a lone sample long after the sound") << 4.0 << first << 0.5 << 3.5;
        QTest::newRow("silence only") << 2.0 << first << 0.0 << -1.0;
        QTest::newRow("shorter than a gating block") << 0.3 << QList<QPointF>{{0.0, 0.3}} << 0.5 << -1.0;
    }
    void givesEveryFramesLoudness() {
        QFETCH(double, seconds);
        QFETCH(QList<QPointF>, sounds);
        QFETCH(double, amplitude);
        QFETCH(double, loneSampleAt);
        std::vector<std::pair<double, double>> sounding;
        for (const QPointF& sound : sounds)
            sounding.emplace_back(sound.x(), sound.y());
        RenderedAudio audio = tones(seconds, sounding, amplitude);
        if (loneSampleAt >= 0.0)
            audio.channels[1][int(loneSampleAt * kRate)] = 0.5f;
        const double plain = plainLoudness(audio);
        const double measured = LoudnessMeter::of(audio);
        QVERIFY2(
            bitsOf(measured) == bitsOf(plain),
            qPrintable(QStringLiteral("%1 against %2").arg(measured, 0, 'g', 17).arg(plain, 0, 'g', 17)));
        QCOMPARE(std::isinf(plain), amplitude == 0.0);

        // From the WAV of the same samples, too.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("program.wav"));
        QVERIFY(writeSound(path, audio, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
        double fromWav = 0.0;
        QString error;
        QVERIFY2(LoudnessMeter::ofWav(path, &fromWav, &error), qPrintable(error));
        QCOMPARE(bitsOf(fromWav), bitsOf(plain));
    }
};

QTEST_GUILESS_MAIN(TestLoudnessMeter)
#include "tst_loudnessmeter.moc"
