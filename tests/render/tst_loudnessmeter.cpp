#include "FloatBits.h"

#include "render/LoudnessMeter.h"
#include "render/RenderedAudio.h"

#include <QTemporaryDir>
#include <QtTest>

#include <ebur128.h>
#include <sndfile.h>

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
        QTest::addColumn<double>("secondStart");
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<double>("loneSampleAt");
        // A second sound from secondStart seconds (none when negative); a lone sample of 0.5 at loneSampleAt.
        QTest::newRow("sound, then long silence") << 3.0 << -1.0 << 0.5 << -1.0;
        QTest::newRow("silence, sound, silence") << 3.0 << 1.2 << 0.5 << -1.0;
        QTest::newRow("sound, two seconds of silence, sound") << 4.0 << 3.0 << 0.5 << -1.0;
        QTest::newRow("a sound near the gate, then silence") << 3.0 << -1.0 << 0.001 << -1.0;
        QTest::newRow("a lone sample long after the sound") << 4.0 << -1.0 << 0.5 << 3.5;
        QTest::newRow("silence only") << 2.0 << -1.0 << 0.0 << -1.0;
        QTest::newRow("shorter than a gating block") << 0.3 << -1.0 << 0.5 << -1.0;
    }
    void givesEveryFramesLoudness() {
        QFETCH(double, seconds);
        QFETCH(double, secondStart);
        QFETCH(double, amplitude);
        QFETCH(double, loneSampleAt);
        std::vector<std::pair<double, double>> sounding{{0.0, std::min(seconds, 0.5)}};
        if (secondStart >= 0.0)
            sounding = {{secondStart, secondStart + 0.3}, {0.05, 0.3}};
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
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
        QVERIFY(file != nullptr);
        std::vector<float> interleaved(std::size_t(audio.frames()) * 2);
        for (int i = 0; i < audio.frames(); ++i)
            for (int c = 0; c < 2; ++c)
                interleaved[std::size_t(i) * 2 + std::size_t(c)] = audio.channels[c][i];
        QCOMPARE(sf_writef_float(file, interleaved.data(), audio.frames()), sf_count_t(audio.frames()));
        QCOMPARE(sf_close(file), 0);
        double fromWav = 0.0;
        QString error;
        QVERIFY2(LoudnessMeter::ofWav(path, &fromWav, &error), qPrintable(error));
        QCOMPARE(bitsOf(fromWav), bitsOf(plain));
    }
};

QTEST_GUILESS_MAIN(TestLoudnessMeter)
#include "tst_loudnessmeter.moc"
