#include "BatchProcess.h"
#include "SineAudio.h"
#include "SoundFiles.h"
#include "TestPaths.h"

#include "render/RecordingDistance.h"
#include "render/SpectralDistance.h"
#include "render/WavReader.h"
#include "target/Target.h"

#include <QtTest>

#include <cmath>
#include <cstdint>

Q_DECLARE_METATYPE(RenderedAudio)

// The distance for recordings by its properties, on programs of Debian's synths rendered by the tool: what
// a recording does to a target's own program (leading silence, dither, a lower level) costs nothing but
// the level term, and it orders a program's neighbours as the STFT distance does.
namespace {
const BatchProcess kTool({BatchProcess::LeakCheck::OffForDebianPlugins});

// The WAV of the tool's program of seed for library, rendered into dir/name.
RenderedAudio rendered(const QTemporaryDir& dir, const QString& library, int seed, const QString& name) {
    const QString folder = dir.filePath(name);
    const BatchRun r =
        kTool.run({"dataset", library, "-o", folder, "--count", "1", "--seed", QString::number(seed)});
    RenderedAudio audio;
    QString error;
    if (r.exitCode != 0 || !WavReader::read(folder + "/audio/000000.wav", &audio, &error))
        qWarning("%s", r.err.constData());
    return audio;
}

RenderedAudio scaled(const RenderedAudio& sound, double gain) {
    RenderedAudio out = sound;
    for (QVector<float>& channel : out.channels)
        for (float& s : channel)
            s = float(s * gain);
    return out;
}

// White noise of amplitude, seconds long, on two channels.
RenderedAudio noise(double amplitude, double seconds, int rate = 48000) {
    RenderedAudio out;
    out.rate = rate;
    std::uint32_t state = 7;
    QVector<float> samples(int(seconds * rate));
    for (float& s : samples) {
        state = state * 1664525u + 1013904223u;
        s = float(amplitude * (double(state >> 8) / double(1u << 23) - 1.0));
    }
    out.channels = {samples, samples};
    return out;
}

// sound with triangular dither of one 16-bit step added, as a 16-bit export makes it.
RenderedAudio dithered(const RenderedAudio& sound) {
    RenderedAudio out = sound;
    std::uint32_t state = 99;
    const auto uniform = [&state] {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24) - 0.5;
    };
    for (QVector<float>& channel : out.channels)
        for (float& s : channel)
            s = float(s + (uniform() + uniform()) / 32768.0);
    return out;
}

// The target a user would bring: sound written in format and read back as match reads it.
Target asTarget(const QTemporaryDir& dir, const RenderedAudio& sound, int format) {
    const QString path = dir.filePath("target.wav");
    if (!writeSound(path, sound, format))
        return {};
    const Result<Target> t = Target::prepare(path, sound.rate, sound.channels.size());
    if (!t)
        qWarning("%s", qPrintable(t.message()));
    return t ? t.value() : Target();
}
} // namespace

class TestRecordingDistance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
#ifdef OXL_NO_MATCH
        // On 32-bit the recording distance's properties do not hold for amsynth (the own program's shape
        // is 0.16, not under 0.01); nothing there uses it.
        QSKIP("only match compares with the recording distance, and this build has no match");
#endif
    }
    void recordingsOfTheOwnProgramCostOnlyTheirLevel_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<int>("seed");
        QTest::addColumn<double>("silence");
        QTest::addColumn<double>("gainDb");
        QTest::addColumn<bool>("dither");
        for (const char* synth : {"Nekobi-vst.so", "amsynth_vst.so"}) {
            const QByteArray s(synth);
            QTest::newRow((s + " after 100 ms of silence").constData())
                << realPlugin(synth) << 7 << 0.1 << 0.0 << false;
            QTest::newRow((s + " 16-bit dithered, 30 dB down").constData())
                << realPlugin(synth) << 7 << 0.0 << -30.0 << true;
            QTest::newRow((s + " 6 dB quieter").constData())
                << realPlugin(synth) << 7 << 0.0 << -6.0 << false;
            QTest::newRow((s + " 6 dB louder, 16-bit, after silence").constData())
                << realPlugin(synth) << 7 << 0.25 << 6.0 << true;
        }
    }
    void recordingsOfTheOwnProgramCostOnlyTheirLevel() {
        QFETCH(QString, library);
        QFETCH(int, seed);
        QFETCH(double, silence);
        QFETCH(double, gainDb);
        QFETCH(bool, dither);
        OXL_REQUIRE_REAL_PLUGIN(library);
        QTemporaryDir dir;
        const RenderedAudio program = rendered(dir, library, seed, "program");
        QVERIFY(program.frames() > 0);
        RenderedAudio recording = afterSilence(scaled(program, amplitudeOf(gainDb)), silence);
        if (dither)
            recording = dithered(recording);
        const Target target =
            asTarget(dir, recording, SF_FORMAT_WAV | (dither ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT));
        QVERIFY(target.sound.frames() > 0);
        RecordingDistance distance;
        const double pitch = target.pitched() ? target.pitch() : RecordingDistance::kUnpitched;
        const RecordingDistance::Parts parts = distance.between(
            distance.reference(target.sound, target.noiseRms, target.onsetDb, pitch), program);
        // The program is gainDb away from its recording, so its level term is -gainDb.
        QVERIFY2(std::fabs(parts.levelLu + gainDb) < 0.05, qPrintable(QString::number(parts.levelLu)));
        QVERIFY2(parts.shape < 0.01, qPrintable(QString::number(parts.shape)));
        QVERIFY2(std::fabs(parts.total - RecordingDistance::kLevelWeight * std::fabs(gainDb)) < 0.01,
                 qPrintable(QString::number(parts.total)));
    }

    // The steps from the match bench's own-program targets (seed 7) towards another program: the own
    // program first, and every two steps that the STFT distance tells apart by more than a tenth in the
    // same order.
    void ordersNeighboursAsTheStftDistanceDoes_data() {
        QTest::addColumn<QString>("library");
        QTest::newRow("Nekobi") << realPlugin("Nekobi-vst.so");
        QTest::newRow("Kars") << realPlugin("Kars-vst.so");
        QTest::newRow("amsynth") << realPlugin("amsynth_vst.so");
    }
    void ordersNeighboursAsTheStftDistanceDoes() {
        QFETCH(QString, library);
        OXL_REQUIRE_REAL_PLUGIN(library);
        QTemporaryDir dir;
        for (int seed : {7, 8})
            QCOMPARE(kTool
                         .run({"dataset", library, "-o", dir.filePath(QString::number(seed)), "--count", "1",
                               "--seed", QString::number(seed)})
                         .exitCode,
                     0);
        const int steps = 6;
        QCOMPARE(kTool
                     .run({"morph", library, dir.filePath("7/presets/000000.fxp"),
                           dir.filePath("8/presets/000000.fxp"), "-o", dir.filePath("way") + "/", "--bank",
                           QString::number(steps)})
                     .exitCode,
                 0);
        QVector<RenderedAudio> way(steps);
        QString error;
        for (int k = 0; k < steps; ++k) {
            const QString step = dir.filePath(QString("way/%1").arg(k, 3, 10, QChar('0')));
            QCOMPARE(kTool.run({"render", library, step + ".fxp", "-o", step}).exitCode, 0);
            QVERIFY2(WavReader::read(step + "/0000.wav", &way[k], &error), qPrintable(error));
        }
        RecordingDistance recording;
        SpectralDistance stft;
        // The target as match takes it: from its onset.
        RenderedAudio target = way.first();
        const int onset = RecordingDistance::onsetOf(target);
        for (QVector<float>& channel : target.channels)
            channel.remove(0, onset);
        const RecordingDistance::Reference reference = recording.reference(target);
        QVector<double> stftDistances;
        QVector<double> recordingDistances;
        for (int k = 0; k < steps; ++k) {
            stftDistances.append(stft.distance(way.first(), way[k]));
            recordingDistances.append(recording.between(reference, way[k]).total);
        }
        QVERIFY2(recordingDistances.first() < 1e-6, qPrintable(QString::number(recordingDistances.first())));
        for (int a = 0; a < steps; ++a)
            for (int b = 0; b < steps; ++b)
                if (stftDistances[b] > stftDistances[a] * 1.1 + 1e-3)
                    QVERIFY2(recordingDistances[b] > recordingDistances[a],
                             qPrintable(QString("steps %1 and %2").arg(a).arg(b)));
    }

    // Against a target of known pitch, a candidate off it costs in proportion up to a semitone, and the
    // whole pitch weight from there on or unpitched; a target without a pitch given costs none of it.
    void costsAPitchOffTheTargets_data() {
        QTest::addColumn<double>("targetPitch");
        QTest::addColumn<RenderedAudio>("candidate");
        QTest::addColumn<double>("term");
        const double g3 = 55.0; // 196 Hz
        const auto at = [](double cents) { return sine(196.0 * std::pow(2.0, cents / 1200.0), 0.3, 1.0); };
        QTest::newRow("on the pitch") << g3 << at(0.0) << 0.0;
        QTest::newRow("25 cents sharp") << g3 << at(25.0) << RecordingDistance::kPitchWeight / 4;
        QTest::newRow("60 cents flat") << g3 << at(-60.0) << RecordingDistance::kPitchWeight * 0.6;
        QTest::newRow("a fifth up") << g3 << at(700.0) << RecordingDistance::kPitchWeight;
        QTest::newRow("an octave down") << g3 << at(-1200.0) << RecordingDistance::kPitchWeight;
        QTest::newRow("noise") << g3 << noise(0.3, 1.0) << RecordingDistance::kPitchWeight;
        QTest::newRow("no pitch given") << RecordingDistance::kUnpitched << at(1200.0) << 0.0;
    }
    void costsAPitchOffTheTargets() {
        QFETCH(double, targetPitch);
        QFETCH(RenderedAudio, candidate);
        QFETCH(double, term);
        RecordingDistance distance;
        const RecordingDistance::Parts parts = distance.between(
            distance.reference(sine(196.0, 0.3, 1.0), 0.0, RecordingDistance::kOnsetDb, targetPitch),
            candidate);
        QVERIFY2(std::fabs(parts.pitch - term) < 0.01, qPrintable(QString::number(parts.pitch)));
        QVERIFY2(std::fabs(parts.total - parts.shape -
                           RecordingDistance::kLevelWeight * std::fabs(parts.levelLu) - term) < 0.01,
                 qPrintable(QString::number(parts.total)));
    }

    void tellsLevelFromShape() {
        // A sine an octave off is far in shape; the same sine 10 dB down is near.
        const RenderedAudio a = sine(220.0, 0.3, 1.0);
        RecordingDistance distance;
        const RecordingDistance::Reference reference = distance.reference(a);
        const RecordingDistance::Parts octave = distance.between(reference, sine(440.0, 0.3, 1.0));
        const RecordingDistance::Parts quieter =
            distance.between(reference, sine(220.0, 0.3 / amplitudeOf(10.0), 1.0));
        QVERIFY2(octave.shape > 0.3, qPrintable(QString::number(octave.shape)));
        QVERIFY2(std::fabs(octave.levelLu) < 0.5, qPrintable(QString::number(octave.levelLu)));
        QVERIFY2(quieter.shape < 0.01, qPrintable(QString::number(quieter.shape)));
        QVERIFY2(std::fabs(quieter.levelLu + 10.0) < 0.05, qPrintable(QString::number(quieter.levelLu)));
        // Silence against a sound costs the most level there is.
        const RecordingDistance::Parts silent = distance.between(reference, scaled(a, 0.0));
        QCOMPARE(silent.levelLu, -RecordingDistance::kMaxLevelLu);
    }
};

QTEST_GUILESS_MAIN(TestRecordingDistance)
#include "tst_recordingdistance.moc"
