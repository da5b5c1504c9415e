/*
 * Asks the batch tool for curated programs and checks the files it writes as well as its exit
 * code. Kars comes back as one bank file, which is parsed and split into single programs that the
 * render command turns into WAVs; amsynth comes back as a dataset folder whose programs.jsonl
 * names each preset and WAV. Both paths end in checkAudibleAndDistinct, which judges the audio
 * alone. The third test covers the refusal of a bank for amsynth. Each test works in a temporary
 * folder of its own, so they share only constants.
 */
#include "../preset/PresetBytes.h"
#include "AudioProbe.h"
#include "DatasetTestTools.h"
#include "TestPaths.h"

#include "curate/Fingerprint.h"
#include "preset/PresetContents.h"

#include <QTemporaryDir>

#include <QtTest>

// Curated programs of Debian's real plug-ins: a bank of 50 for Kars (dpf-plugins-vst) and a dataset of 50
// for amsynth, every program audible and no two alike by their own decoded audio.
using namespace datasettest;

namespace {
const QString kKars = realPlugin(QStringLiteral("Kars-vst.so"));
const QString kAmsynth = realPlugin(QStringLiteral("amsynth_vst.so"));
const QStringList kShort{"--length", "0.4", "--tail", "0.1"};
// Kars sets little but its release apart from its volume: give the release a tail to show in.
const QStringList kKarsShort{"--length", "0.25", "--tail", "0.5"};
constexpr int kPrograms = 50;
const BatchProcess kTool({BatchProcess::LeakCheck::Off, false, kCuratedTimeoutMs});
// A peak of -60 dBFS is an amplitude of 0.001 of full scale; a WAV whose peak is at or below that
// counts as silent here.
constexpr double kAudibleDbfs = -60.0;

// Every WAV audible and finite, and every pair further apart than a near-copy.
void checkAudibleAndDistinct(const QStringList& wavs) {
    // A failed QVERIFY2 returns from this helper alone, not from the test that called it, so both
    // tests call it as their last step. The prints keep the order of wavs, which lets the second
    // loop name a pair by its indexes.
    QVector<QVector<float>> prints;
    for (const QString& wav : wavs) {
        AudioProbe::WavFacts facts;
        QVERIFY2(AudioProbe::readWav(wav, &facts), qPrintable(wav));
        const QVector<QVector<float>>& audio = facts.audio.channels;
        QVERIFY2(!audio.isEmpty(), qPrintable(wav));
        const int rate = facts.audio.rate;
        const double peak = peakDbfs(audio);
        QVERIFY2(peak > kAudibleDbfs, qPrintable(wav + ": " + QString::number(peak)));
        prints.append(Fingerprint::take(audio, rate));
    }
    // b starts past a, so no WAV is compared with itself and each pair is taken once: 50 programs
    // make 50 * 49 / 2 = 1225 comparisons.
    for (int a = 0; a < prints.size(); ++a) {
        for (int b = a + 1; b < prints.size(); ++b) {
            const double d = Fingerprint::distance(prints[a], prints[b]);
            QVERIFY2(d >= Fingerprint::kNearCopyDistance,
                     qPrintable(QStringLiteral("%1 and %2: %3").arg(wavs[a], wavs[b]).arg(d)));
        }
    }
}
} // namespace

class TestDatasetReal : public QObject {
    Q_OBJECT
private slots:
    void karsCuratedBank() {
        QTemporaryDir dir;
        const QString bank = dir.filePath("kars.fxb");
        const BatchRun r = kTool.run(QStringList{"generate", kKars, "--bank", QString::number(kPrograms),
                                                 "--keep", "audible,distinct", "--seed", "3", "-o", bank} +
                                     kKarsShort);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        PresetContents written;
        QCOMPARE(int(PresetContents::parse(fileBytes(bank), &written)), int(PresetContents::Status::Ok));
        QCOMPARE(int(written.kind), int(PresetContents::Kind::Bank));
        QCOMPARE(written.fxId, QStringLiteral("DKrs"));
        QCOMPARE(written.programs.size(), kPrograms);

        // Rendered again by the render command, each program on its own, the bank is what was kept.
        const QString rendered = dir.filePath("rendered");
        QStringList wavs;
        for (int p = 0; p < kPrograms; ++p) {
            const QString program = dir.filePath(QStringLiteral("p%1.fxp").arg(p));
            QVERIFY(writeProgram(program, written.programs.at(p).values));
            const QString out = rendered + QString::number(p);
            // The length and tail are those of the generate run, so each program is judged on the
            // stretch of sound it was kept for.
            const BatchRun one = kTool.run(QStringList{"render", kKars, program, "-o", out} + kKarsShort);
            QVERIFY2(one.exitCode == 0, one.err.constData());
            const QVector<QJsonObject> programs = jsonLines(out + "/programs.jsonl");
            QCOMPARE(programs.size(), 1);
            wavs << out + "/" + programs.first().value("wav").toString();
        }
        checkAudibleAndDistinct(wavs);
    }

    void amsynthCuratedDatasetOfSingleChunkPrograms() {
        QTemporaryDir dir;
        const QString out = dir.filePath("set");
        const BatchRun r =
            kTool.run(QStringList{"dataset", kAmsynth, "-o", out, "--count", QString::number(kPrograms),
                                  "--keep", "audible,distinct", "--seed", "3"} +
                      kShort);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QVector<QJsonObject> programs = jsonLines(out + "/programs.jsonl");
        QCOMPARE(programs.size(), kPrograms);
        QStringList wavs;
        for (int i = 0; i < kPrograms; ++i) {
            const QJsonObject& line = programs.at(i);
            // Line i must carry number i, so a gap, a repeat or a line out of order fails here.
            QCOMPARE(line.value("number").toInt(), i);
            PresetContents program;
            QCOMPARE(
                int(PresetContents::parse(fileBytes(out + "/" + line.value("preset").toString()), &program)),
                int(PresetContents::Status::Ok));
            // An amsynth program arrives as one chunk and not as a list of values, so the test
            // asks for a chunk that holds something and leaves the judgement to the audio.
            QCOMPARE(int(program.kind), int(PresetContents::Kind::ProgramChunk));
            QCOMPARE(program.fxId, QStringLiteral("amsy"));
            QVERIFY(!program.chunk.isEmpty());
            wavs << out + "/" + line.value("wav").toString();
        }
        checkAudibleAndDistinct(wavs);
    }

    void amsynthBankThatCannotHoldItsProgramsIsRefused() {
        QTemporaryDir dir;
        const QString bank = dir.filePath("amsynth.fxb");
        const BatchRun r = kTool.run(
            QStringList{"generate", kAmsynth, "--bank", "4", "--keep", "audible", "--seed", "3", "-o", bank} +
            kShort);
        // A refusal has three parts: status 1, the reason on standard error, and no file at the
        // path given with -o.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("programs filled, so the bank would not hold them; nothing written"),
                 r.err.constData());
        QVERIFY(!QFile::exists(bank));
    }

private:
    // A value program of Kars holding values, as the window writes one.
    static bool writeProgram(const QString& path, const QVector<float>& values) {
        // The size field counts the bytes after itself: five four-byte fields and 28 zeros make
        // 48, and each value adds 4. A program of 16 values gives 48 + 64 = 112, in a file of 120
        // bytes.
        const auto count = std::uint32_t(values.size());
        PresetBytes bytes;
        bytes.text("CcnK")
            .be32(48 + 4 * count)
            .text("FxCk")
            .be32(1)
            .text("DKrs")
            .be32(1)
            .be32(count)
            .zeros(28);
        for (float v : values)
            bytes.f32(v);
        return writeFileBytes(path, bytes.bytes);
    }
};

QTEST_GUILESS_MAIN(TestDatasetReal)
#include "tst_datasetreal.moc"
