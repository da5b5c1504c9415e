/*
 * Runs the batch tool's render and generate commands on fixture plug-ins and checks what they
 * leave behind: exit code, error text, file list, samples, records and contact sheet. The fixtures
 * make sound predictable, since a program's three values fix its pitch, its level and, through
 * Corner, a fault such as NaN or a crash. The decoded WAVs and records are therefore compared with
 * the values in the preset. initTestCase writes the shared presets first; later tests add files to
 * the same temporary folder, so their names must not collide.
 */
#include "AudioProbe.h"
#include "BatchProcess.h"
#include "FileBytes.h"
#include "JsonLines.h"
#include "SynthChunk.h"
#include "SynthPitch.h"
#include "TestPaths.h"
#include "ValuePreset.h"

#include "preset/FxHeaderStruct.h"
#include "preset/PresetContents.h"
#include "preset/PresetWriter.h"
#include "render/ContactSheet.h"
#include "render/LoudnessMeter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include <sched.h>

// The render command and generate --audition run as real processes; their WAVs, programs.jsonl and sheet
// are decoded here, never taken from the tool's own report.

namespace {

// The rate expected when a command line carries no --rate. It serves the checks only and is not
// handed to the tool.
constexpr int kRate = 48000;
// Together 0.75 s, which is 36000 frames at 48000 and shows as 0.8 s in the one-decimal summary
// line.
const QStringList kShort{"--length", "0.5", "--tail", "0.25"};
const BatchProcess kTool;
// The sanitizer build would catch a crashing fixture's SIGSEGV itself; let it kill the worker.
const BatchProcess kCrashTool({BatchProcess::LeakCheck::On, true, BatchProcess::kDefaultTimeoutMs});
// Freq, Level, Corner: the synth hangs from Corner 0.92 and crashes from 0.96.
const QVector<float> kHangs{0.3f, 0.5f, 0.93f};
const QVector<float> kCrashes{0.3f, 0.5f, 0.97f};

QString synth() {
    return fixturePlugin(QStringLiteral("fx_synth"));
}

// Lines keep their file order, so tests index the result by program number. A lost program has a
// line as well, so the numbering has no gaps.
QVector<QJsonObject> records(const QString& dir) {
    return jsonLines(QDir(dir).filePath(QStringLiteral("programs.jsonl")));
}

// Reads a preset back from disk, so that programs.jsonl is compared with what the file stores and
// not with what a test meant to write.
PresetContents parsed(const QString& path) {
    PresetContents preset;
    PresetContents::parse(fileBytes(path), &preset);
    return preset;
}

// Every thumbnail of the sheet is drawn: none of its pixels keeps the background of the margins.
bool everyCellDrawn(const QString& png, int programs) {
    QImage sheet;
    if (!sheet.load(png, "PNG"))
        return false;
    // This check comes before the cells are visited: thumbnailRect places them for this number of
    // programs, and they match only an image of the matching size.
    if (sheet.size() != ContactSheet::sizeFor(programs))
        return false;
    // The top left corner lies in the margin, so its colour is the background.
    const QRgb background = sheet.pixel(0, 0);
    for (int cell = 0; cell < programs; ++cell) {
        const QRect thumb = ContactSheet::thumbnailRect(cell, programs);
        // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=
        // in both loops.
        for (int y = thumb.top(); y <= thumb.bottom(); ++y) {
            for (int x = thumb.left(); x <= thumb.right(); ++x) {
                // A single pixel in the background colour fails the sheet, so a thumbnail painted
                // only in part is caught too.
                if (sheet.pixel(x, y) == background)
                    return false;
            }
        }
    }
    return true;
}

// Programs count from 0, as the plug-in and --program do.
QStringList wavNames(int count) {
    QStringList names;
    // Padding to four digits, as in 0007.wav, makes the alphabetical order of a folder listing
    // equal the numeric one up to 9999, the last number a run of 10000 programs can reach.
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("%1.wav").arg(i, 4, 10, QLatin1Char('0'));
    return names;
}

} // namespace

// Qt Test calls the slots in the order declared, initTestCase first, and runs a test with a _data
// twin once for each of its rows. One object serves them all, so the temporary folder and what
// earlier tests left in it stay visible to later ones.
class TestRender : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rendersEveryProgramOfAValueBank();
    void sameCommandSameBytes();
    void chunkBankRendersWhatItsChunkSays();
    void generateAuditionsWhatItWrote();
    void crashAndHangCostOnlyTheirPrograms();
    void sameBytesOnAnyNumberOfWorkers_data();
    void sameBytesOnAnyNumberOfWorkers();
    void nothingRenderedIsOneLine_data();
    void nothingRenderedIsOneLine();
    void recipeGenerationIsAuditionedToo();
    void refusals_data();
    void refusals();
    void realSynthBankAndSheet_data();
    void realSynthBankAndSheet();

private:
    QString path(const QString& name) const { return dir.filePath(name); }
    // The folder goes with everything in it when the test object is destroyed.
    QTemporaryDir dir;
    // Normal, normal, NaN, clipping, zeros, below the level floor.
    const QVector<QVector<float>> bank{{0.5f, 0.5f, 0.1f},  {0.2f, 0.9f, 0.5f}, {0.9f, 0.3f, 0.82f},
                                       {0.4f, 0.5f, 0.86f}, {0.6f, 0.5f, 0.9f}, {0.3f, 0.005f, 0.0f}};
};

void TestRender::initTestCase() {
    // When a check in initTestCase fails, Qt Test runs none of the test functions, so they may
    // rely on these files being there.
    QVERIFY(dir.isValid());
    QVERIFY(writeValuePreset(path("bank.fxb"), QStringLiteral("SyNt"), bank));
    // The id is SyNr here because this preset is meant for fx_no_replacing. A preset whose id is
    // not the plug-in's has a refusal of its own, with another message.
    QVERIFY(writeValuePreset(path("noreplacing.fxp"), QStringLiteral("SyNr"), {{0.5f, 0.5f, 0.0f}}));
    // One program more than the 10000 that a run accepts.
    QVERIFY(writeValuePreset(path("huge.fxb"), QStringLiteral("SyNt"),
                             QVector<QVector<float>>(10001, {0.5f, 0.5f, 0.0f})));
    // The length 12 is given because the text holds zero bytes, at which a plain C string would
    // end. The literal is split after \x10 because the F of FxBk is a hex digit and would be read
    // as part of the escape.
    QVERIFY(writeFileBytes(path("damaged.fxb"), QByteArray("CcnK\0\0\0\x10"
                                                           "FxBk",
                                                           12)));
    // No folder can be created beneath a plain file, whatever rights the user has, so this refusal
    // does not depend on permissions.
    QVERIFY(writeFileBytes(path("blocker"), "a file where a folder would go"));
    // The generator writes what a plug-in without chunks hands out: a program around no bytes.
    QCOMPARE(kTool.run({"generate", fixturePlugin("fx_synth_nochunk"), "-o", path("nochunk.fxp")}).exitCode,
             0);
    // The refusal of an empty chunk is tested with this file, so the chunk must really be empty.
    QVERIFY(parsed(path("nochunk.fxp")).chunk.isEmpty());
}

// Renders the six programs of bank, one for each kind of result the summary counts, and checks
// each WAV against the program's values and its record against the WAV.
void TestRender::rendersEveryProgramOfAValueBank() {
    const QString out = path("value");
    const BatchRun r =
        kTool.run(QStringList{"render", fixturePlugin("fx_synth"), path("bank.fxb"), "-o", out} + kShort);
    QCOMPARE(r.exitCode, 0);
    // The listing is sorted by name, digits before letters, so the WAVs come first. Comparing the
    // whole list also rejects a leftover temporary file.
    const QStringList expectedFiles =
        wavNames(6) + QStringList{QStringLiteral("index.html"), QStringLiteral("programs.jsonl"),
                                  QStringLiteral("run.json"), QStringLiteral("sheet.png")};
    QCOMPARE(QDir(out).entryList(QDir::Files), expectedFiles);
    // Only the elapsed time varies from run to run and is matched by pattern. Silent is 3 because
    // the NaN program counts as silent too, beside the one of zeros and the one below the level
    // floor.
    QVERIFY2(
        QRegularExpression(QStringLiteral("^rendered 6 programs, 0.8 s of audio each, in [0-9]+\\.[0-9] s; "
                                          "3 silent, 1 not finite, 1 clipped; 0 crashed, 0 timed out\\n$"))
            .match(QString::fromUtf8(r.err))
            .hasMatch(),
        r.err.constData());

    const PresetContents preset = parsed(path("bank.fxb"));
    const QVector<QJsonObject> lines = records(out);
    QCOMPARE(lines.size(), 6);
    for (int i = 0; i < 6; ++i) {
        const QJsonObject& line = lines[i];
        QCOMPARE(line.value("number").toInt(), i);
        QCOMPARE(line.value("name").toString(), preset.programs[i].name);
        QCOMPARE(jsonFloats(line.value("values")), preset.programs[i].values);
        QCOMPARE(line.value("wav").toString(), wavNames(6)[i]);

        AudioProbe::WavFacts wav;
        QVERIFY(AudioProbe::readWav(QDir(out).filePath(line.value("wav").toString()), &wav));
        QCOMPARE(wav.audio.rate, kRate);
        QCOMPARE(wav.audio.channels.size(), 2);
        QCOMPARE(wav.audio.frames(), 36000);
        const float peak = AudioProbe::peak(wav.audio.channels[0]);
        const QVector<float>& v = bank[i];
        // Corner selects the fault by ranges: NaN from 0.8, clipping from 0.84, zeros from 0.88 up
        // to 0.92. A Level below 0.01 is silent whatever Corner says, as in the last program with
        // 0.005.
        const bool nan = v[2] >= 0.8f && v[2] < 0.84f;
        const bool clips = v[2] >= 0.84f && v[2] < 0.88f;
        const bool zeros = (v[2] >= 0.88f && v[2] < 0.92f) || v[1] < 0.01f;
        QCOMPARE(line.value("finite").toBool(), !nan);
        QCOMPARE(line.value("clipped").toBool(), clips);
        // A NaN program is both not finite and silent, since its samples reach the file as zeros.
        QCOMPARE(line.value("silent").toBool(), nan || zeros);
        if (nan || zeros) {
            QCOMPARE(peak, 0.0f); // NaN samples are written as zeros
            // The logarithm of a zero peak is minus infinity, which JSON cannot hold, so both
            // measures are null. The checks after the continue need a sound and would be
            // meaningless here.
            QVERIFY(line.value("peak_dbfs").isNull());
            QVERIFY(line.value("loudness_lufs").isNull());
            continue;
        }
        // The clipping program has Level 0.5 and plays at four times that, so its peak must be
        // 2.0. The WAV has to keep samples beyond full scale for this to hold.
        const float level = v[1] * (clips ? 4.0f : 1.0f);
        QVERIFY2(std::fabs(peak - level) < level * 0.01f, qPrintable(QString::number(peak)));
        // The peak was taken from channel 0 and the pitch comes from channel 1, so a render that
        // fills only one of them fails.
        QVERIFY(std::fabs(AudioProbe::peakFrequency(wav.audio.channels[1], kRate) - sineHz(v[0])) <
                sineHz(v[0]) * 0.005);
        // Compared with the measured peak and not with Level, so the record has to describe the
        // samples in the file. A peak of 0.5 gives about -6.02.
        QVERIFY(std::fabs(line.value("peak_dbfs").toDouble() - 20.0 * std::log10(peak)) < 1e-4);
        // An upper bound only, with a margin of 1: for a level of 0.5 the loudness must stay below
        // about -5.02. The exact value is checked next.
        QVERIFY(line.value("loudness_lufs").toDouble() < 0.0 + 20.0 * std::log10(level) + 1.0);
        // What the meter gives of the samples themselves, to the last digit.
        QVERIFY(line.value("loudness_lufs").isDouble());
        // QCOMPARE on two doubles allows a small difference. Seventeen significant digits tell any
        // two doubles apart, so comparing the texts demands the very same value.
        QCOMPARE(QString::number(line.value("loudness_lufs").toDouble(), 'g', 17),
                 QString::number(LoudnessMeter::of(wav.audio), 'g', 17));
    }
    // Silent and NaN programs are included: their thumbnails have to be painted as well.
    QVERIFY(everyCellDrawn(QDir(out).filePath("sheet.png"), 6));
}

// Renders the same bank twice into different folders and compares the results byte by byte, so
// neither the folder name nor the scheduling may reach the compared files.
void TestRender::sameCommandSameBytes() {
    const QStringList base = QStringList{"render", fixturePlugin("fx_synth"), path("bank.fxb")} + kShort;
    QCOMPARE(kTool.run(base + QStringList{"-o", path("same-a")}).exitCode, 0);
    // Again on one processor, where the worker measures the loudness as it renders instead of the command.
    cpu_set_t before;
    cpu_set_t one;
    CPU_ZERO(&one);
    // The processor this thread is running on is surely one it may use, whereas a fixed number
    // such as 0 might be outside the allowed set.
    CPU_SET(sched_getcpu(), &one);
    // The old mask must be read before it is replaced; && keeps that order and skips the change
    // when the reading fails.
    QVERIFY(sched_getaffinity(0, sizeof before, &before) == 0 && sched_setaffinity(0, sizeof one, &one) == 0);
    // A child process inherits the mask, so the tool and its workers share the one processor. The
    // exit code is only stored here, because a failing QCOMPARE would leave the function before
    // the mask is put back and slow down the tests that follow.
    const int status = kTool.run(base + QStringList{"-o", path("same-b")}).exitCode;
    QVERIFY(sched_setaffinity(0, sizeof before, &before) == 0);
    QCOMPARE(status, 0);
    for (const QString& name : wavNames(6) + QStringList{"programs.jsonl", "sheet.png"}) {
        const QByteArray a = fileBytes(QDir(path("same-a")).filePath(name));
        // Two empty files would compare as equal, so that case is ruled out first.
        QVERIFY(!a.isEmpty());
        QVERIFY2(a == fileBytes(QDir(path("same-b")).filePath(name)), qPrintable(name));
    }
}

// Renders a bank whose programs exist only inside an opaque chunk, so names, values and sound can
// be right only if the plug-in itself was given the chunk.
void TestRender::chunkBankRendersWhatItsChunkSays() {
    QVector<QVector<float>> programs;
    for (int i = 0; i < 8; ++i)
        programs.append({0.1f + i / 10.0f, 0.1f + i / 10.0f, 0.0f});
    // Frequency and level rise together from 0.1 to 0.8, so a program rendered in the place of
    // another is wrong in both pitch and peak.
    const QByteArray chunk = synthBankChunk(programs);
    QFile file(path("chunk.fxb"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    FxHeaderStruct description;
    description.fxId = QStringLiteral("SyNc");
    description.fxVersion = 1;
    description.numParams = 3;
    description.isChunk = true;
    QVERIFY(PresetWriter(&file, description).writeBankChunk(8, chunk.constData(), chunk.size()));
    // Closing writes out what QFile still buffers; the tool, being another process, would
    // otherwise read a short file.
    file.close();

    const QString out = path("chunk");
    const BatchRun r = kTool.run(
        QStringList{"render", fixturePlugin("fx_synth_chunk"), path("chunk.fxb"), "-o", out} + kShort);
    QCOMPARE(r.exitCode, 0);
    const QVector<QJsonObject> lines = records(out);
    QCOMPARE(lines.size(), 8);
    for (int i = 0; i < 8; ++i) {
        // These names come from the chunk and count from 1, while the WAV names count from 0:
        // program 0 is Chunk 1 in 0000.wav.
        QCOMPARE(lines[i].value("name").toString(), QStringLiteral("Chunk %1").arg(i + 1));
        QCOMPARE(jsonFloats(lines[i].value("values")), programs[i]);
        AudioProbe::WavFacts wav;
        QVERIFY(AudioProbe::readWav(QDir(out).filePath(wavNames(8)[i]), &wav));
        QVERIFY(std::fabs(AudioProbe::peak(wav.audio.channels[0]) - programs[i][1]) < 0.01f);
        QVERIFY(std::fabs(AudioProbe::peakFrequency(wav.audio.channels[0], kRate) - sineHz(programs[i][0])) <
                sineHz(programs[i][0]) * 0.005);
    }
}

// Generates a bank and renders it in one command, then checks that the preset file, the records
// and the sound agree on the same values.
void TestRender::generateAuditionsWhatItWrote() {
    const QString out = path("audition");
    const BatchRun r = kTool.run(QStringList{"generate", fixturePlugin("fx_synth"), "--bank", "4", "--method",
                                             "normal", "--seed", "7", "-o", path("auditioned.fxb"),
                                             "--audition", out, "--rate", "44100"} +
                                 kShort);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains("auditioned.fxb"));
    // trimmed() drops the final newline, which would otherwise give split a third, empty line.
    const QList<QByteArray> errLines = r.err.trimmed().split('\n');
    QCOMPARE(errLines.size(), 2);
    QCOMPARE(errLines[0], QByteArray("seed: 7"));
    // The seed and the summary go to the error stream, while the path of the written preset goes
    // to standard output.
    QVERIFY(errLines[1].startsWith("rendered 4 programs, 0.8 s of audio each, in "));
    QVERIFY(errLines[1].endsWith("; 0 silent, 0 not finite, 0 clipped; 0 crashed, 0 timed out"));

    const PresetContents preset = parsed(path("auditioned.fxb"));
    QCOMPARE(preset.programs.size(), 4);
    const QVector<QJsonObject> lines = records(out);
    QCOMPARE(lines.size(), 4);
    for (int i = 0; i < 4; ++i) {
        // One numbering: the WAV, the line and the program's own name count from 0.
        QCOMPARE(lines[i].value("number").toInt(), i);
        QCOMPARE(lines[i].value("name").toString(), QStringLiteral("OXL %1").arg(i));
        QCOMPARE(lines[i].value("wav").toString(), wavNames(4)[i]);
        QCOMPARE(preset.programs[i].name, QStringLiteral("OXL %1").arg(i));
        QCOMPARE(jsonFloats(lines[i].value("values")), preset.programs[i].values);
        AudioProbe::WavFacts wav;
        QVERIFY(AudioProbe::readWav(QDir(out).filePath(wavNames(4)[i]), &wav));
        QCOMPARE(wav.audio.rate, 44100);
        // The expected pitch is taken from the preset file, so the audition must have played what
        // was saved. Reading at 44100 also ties the pitch to the rate asked for.
        QVERIFY(std::fabs(AudioProbe::peakFrequency(wav.audio.channels[0], 44100) -
                          sineHz(preset.programs[i].values[0])) <
                sineHz(preset.programs[i].values[0]) * 0.005);
    }
    QVERIFY(everyCellDrawn(QDir(out).filePath("sheet.png"), 4));
}

// Puts a crashing and a hanging program between good ones and checks that each loss is reported,
// recorded and kept away from its neighbours.
void TestRender::crashAndHangCostOnlyTheirPrograms() {
    const QVector<QVector<float>> programs{
        {0.2f, 0.4f, 0.1f}, kCrashes, {0.4f, 0.6f, 0.2f}, kHangs, {0.6f, 0.8f, 0.3f}};
    QVERIFY(writeValuePreset(path("losses.fxb"), QStringLiteral("SyNt"), programs));
    const QString out = path("losses");
    const BatchRun r = kCrashTool.run(
        QStringList{"render", synth(), path("losses.fxb"), "-o", out, "--timeout", "1"} + kShort);
    // Losses do not fail the command as long as something was rendered; when nothing is, the exit
    // code is 1.
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.contains("program 1: crashed (SIGSEGV)\n"), r.err.constData());
    QVERIFY2(r.err.contains("program 3: timeout (no answer within 1.0 s; worker killed)\n"),
             r.err.constData());
    QVERIFY2(QRegularExpression(QStringLiteral("\nrendered 3 programs, 0.8 s of audio each, in [0-9.]+ s; 0 "
                                               "silent, 0 not finite, 0 clipped; 1 crashed, 1 timed out\n$"))
                 .match(QString::fromUtf8(r.err))
                 .hasMatch(),
             r.err.constData());
    // The numbers of the lost programs are left out and not reused, so a WAV's name still tells
    // its place in the bank.
    QCOMPARE(QDir(out).entryList({"*.wav"}, QDir::Files), (QStringList{"0000.wav", "0002.wav", "0004.wav"}));
    const QVector<QJsonObject> lines = records(out);
    QCOMPARE(lines.size(), 5);
    // The whole object is compared, so a lost program's record may hold no values and no measures
    // beside these four entries.
    QCOMPARE(lines[1],
             (QJsonObject{{"number", 1}, {"name", "OXL 1"}, {"crashed", "SIGSEGV"}, {"wav", QJsonValue()}}));
    QCOMPARE(lines[3],
             (QJsonObject{{"number", 3}, {"name", "OXL 3"}, {"timed_out", true}, {"wav", QJsonValue()}}));
    for (int i : {0, 2, 4}) {
        QCOMPARE(lines[i].value("number").toInt(), i);
        QCOMPARE(jsonFloats(lines[i].value("values")), programs[i]);
        // The programs after a loss play on a fresh instance: still their own tone at their own level.
        AudioProbe::WavFacts wav;
        QVERIFY(AudioProbe::readWav(QDir(out).filePath(wavNames(5)[i]), &wav));
        QVERIFY(std::fabs(AudioProbe::peak(wav.audio.channels[0]) - programs[i][1]) < 0.01f);
        QVERIFY(std::fabs(AudioProbe::peakFrequency(wav.audio.channels[0], kRate) - sineHz(programs[i][0])) <
                sineHz(programs[i][0]) * 0.005);
    }
    // The sheet has five cells, not three: a lost program keeps its place and its cell is painted
    // too.
    QVERIFY(everyCellDrawn(QDir(out).filePath("sheet.png"), 5));
}

void TestRender::sameBytesOnAnyNumberOfWorkers_data() {
    QTest::addColumn<QString>("jobs");
    QTest::newRow("2 workers") << "2";
    // Five workers are more than the three runs the bank splits into.
    QTest::newRow("5 workers") << "5";
}

// A bank of three runs of 32 programs, one crashing and one hanging, on one worker and on several: the same
// files, and each run's first program sounds as the first program of a bank does.
void TestRender::sameBytesOnAnyNumberOfWorkers() {
    QFETCH(QString, jobs);
    constexpr int kPrograms = 70;
    // The first program of the second run; 70 programs split into 0 to 31, 32 to 63 and 64 to 69.
    constexpr int kRunStart = 32;
    QVector<QVector<float>> programs;
    // Freq stays within 0.1 to 0.79, Level within 0.3 to 0.645 and Corner within 0.05 to 0.062,
    // far from the ranges that cause faults, so only the two programs set below are lost.
    for (int i = 0; i < kPrograms; ++i)
        programs.append({0.1f + 0.01f * float(i), 0.3f + 0.005f * float(i), 0.05f + 0.002f * float(i % 7)});
    // Both losses fall into the second run, after its first program, so that one is still rendered
    // and can be compared at the end.
    programs[40] = kCrashes;
    programs[45] = kHangs;
    QVERIFY(writeValuePreset(path("runs.fxb"), QStringLiteral("SyNt"), programs));
    QVERIFY(writeValuePreset(path("runstart.fxp"), QStringLiteral("SyNt"), {programs[kRunStart]}));
    // Short sounds at a low rate, 2400 frames each, keep three renders per row cheap. The timeout
    // of 1 s bounds the wait for the hanging program.
    const QStringList quick{"--length", "0.1", "--tail", "0.05", "--rate", "16000", "--timeout", "1"};
    // The folder names carry the number of jobs, so the two rows do not write into each other's
    // results.
    const QString one = path("runs-1-" + jobs);
    const QString several = path("runs-" + jobs);
    const QString alone = path("runstart-" + jobs);
    QCOMPARE(
        kCrashTool.run(QStringList{"render", synth(), path("runs.fxb"), "-o", one, "--jobs", "1"} + quick)
            .exitCode,
        0);
    const BatchRun r = kCrashTool.run(
        QStringList{"render", synth(), path("runs.fxb"), "-o", several, "--jobs", jobs} + quick);
    QCOMPARE(r.exitCode, 0);
    // The two reports must stand next to each other in program order, even if another worker
    // finishes its own programs in between.
    QVERIFY2(r.err.contains("program 40: crashed (SIGSEGV)\nprogram 45: timeout"), r.err.constData());
    QCOMPARE(kTool.run(QStringList{"render", synth(), path("runstart.fxp"), "-o", alone} + quick).exitCode,
             0);
    const QStringList files = QDir(one).entryList(QDir::Files, QDir::Name);
    // A WAV for every program rendered, programs.jsonl, run.json, sheet.png and index.html.
    QCOMPARE(files.size(), kPrograms - 2 + 4);
    // The lists are compared before the contents, since the loop below visits only the names found
    // in the first folder.
    QCOMPARE(QDir(several).entryList(QDir::Files, QDir::Name), files);
    for (const QString& name : files)
        QVERIFY2(fileBytes(QDir(one).filePath(name)) == fileBytes(QDir(several).filePath(name)),
                 qPrintable(name));
    // Compares 0032.wav of the bank with the same program rendered from a preset of its own.
    // Anything left over from programs 0 to 31 would change the bytes.
    QCOMPARE(fileBytes(QDir(several).filePath(wavNames(kPrograms)[kRunStart])),
             fileBytes(QDir(alone).filePath("0000.wav")));
}

// One lost program is named together with its cause, while a bank lost as a whole is summed up
// with counts.
void TestRender::nothingRenderedIsOneLine_data() {
    QTest::addColumn<QVector<QVector<float>>>("programs");
    QTest::addColumn<QString>("message");
    QTest::newRow("a crashing program") << QVector<QVector<float>>{kCrashes}
                                        << "nothing rendered: the plug-in crashed (SIGSEGV) on program 0";
    QTest::newRow("a hanging program")
        << QVector<QVector<float>>{kHangs}
        << "nothing rendered: the plug-in hung on program 0 (no answer within 1.0 s)";
    QTest::newRow("a bank of losses")
        << QVector<QVector<float>>{kCrashes, kHangs, kCrashes}
        << "nothing rendered: the plug-in crashed or hung on every program (2 crashed, 1 timed out)";
}

// Checks that a render with no result at all fails with a single message and leaves no output
// folder.
void TestRender::nothingRenderedIsOneLine() {
    QFETCH(QVector<QVector<float>>, programs);
    QFETCH(QString, message);
    QVERIFY(writeValuePreset(path("lost.fxb"), QStringLiteral("SyNt"), programs));
    const QString out = path("lost");
    const BatchRun r = kCrashTool.run(
        QStringList{"render", synth(), path("lost.fxb"), "-o", out, "--timeout", "1"} + kShort);
    QCOMPARE(r.exitCode, 1);
    // The error stream is compared as a whole, so the reports for single programs seen in a partly
    // successful run must not appear here.
    QCOMPARE(r.err, message.toUtf8() + '\n');
    QVERIFY(!QFileInfo::exists(out));
}

// Auditions a bank generated without --method and with one parameter locked, and checks that the
// records still match the preset.
void TestRender::recipeGenerationIsAuditionedToo() {
    const QString out = path("recipeAudition");
    const BatchRun r =
        kTool.run(QStringList{"generate", fixturePlugin("fx_synth"), "--bank", "3", "--lock", "^level$",
                              "--seed", "11", "-o", path("recipe.fxb"), "--audition", out} +
                  kShort);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.err.contains("rendered 3 programs"));
    const PresetContents preset = parsed(path("recipe.fxb"));
    const QVector<QJsonObject> lines = records(out);
    QCOMPARE(lines.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(jsonFloats(lines[i].value("values")), preset.programs[i].values);
        // The locked level is the plug-in's own, in every program.
        QCOMPARE(preset.programs[i].values[1], preset.programs[0].values[1]);
    }
    // Without a difference in Freq, the equal levels above could simply come from three identical
    // programs.
    QVERIFY(preset.programs[0].values[0] != preset.programs[1].values[0]);
    QVERIFY(everyCellDrawn(QDir(out).filePath("sheet.png"), 3));
}

// Each row is a command line that must be refused and a piece of the expected message. @TMP and
// @OUT are replaced by refusals() with the temporary folder and an output folder that must not
// come into being.
void TestRender::refusals_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Hides the function synth() of the same name within this function.
    const QString synth = fixturePlugin("fx_synth");
    const QString bankFile = QStringLiteral("@TMP/bank.fxb");
    QTest::newRow("no processReplacing")
        << QStringList{"render", fixturePlugin("fx_no_replacing"), "@TMP/noreplacing.fxp", "-o", "@OUT"}
        << "has no processReplacing (flag 16)";
    // The bank carries the id SyNt, while the presets rendered with fx_synth_chunk carry SyNc.
    QTest::newRow("preset of another plug-in")
        << QStringList{"render", fixturePlugin("fx_synth_chunk"), bankFile, "-o", "@OUT"}
        << "is a preset of the plug-in 'SyNt'";
    QTest::newRow("unwritable folder") << QStringList{"render", synth, bankFile, "-o", "@TMP/blocker/out"}
                                       << "blocker/out: cannot be created";
    QTest::newRow("plug-in without chunk")
        << QStringList{"render", fixturePlugin("fx_synth_nochunk"), "@TMP/nochunk.fxp", "-o", "@OUT"}
        << "holds an empty chunk";
    QTest::newRow("audition of a preset")
        << QStringList{"generate", bankFile, "-o", "@TMP/fromPreset.fxp", "--audition", "@OUT"}
        << "--audition needs a plug-in library";
    QTest::newRow("audition without processReplacing")
        << QStringList{"generate", fixturePlugin("fx_no_replacing"), "-o", "@TMP/nr.fxp", "--audition",
                       "@OUT"}
        << "has no processReplacing";
    // The bank of 10001 programs written by initTestCase goes just one over the limit quoted in
    // the message.
    QTest::newRow("too many programs") << QStringList{"render", synth, "@TMP/huge.fxb", "-o", "@OUT"}
                                       << "holds 10001 programs; a run renders at most 10000";
    QTest::newRow("missing preset") << QStringList{"render", synth, "@TMP/missing.fxp", "-o", "@OUT"}
                                    << "Cannot read";
    QTest::newRow("damaged preset") << QStringList{"render", synth, "@TMP/damaged.fxb", "-o", "@OUT"}
                                    << "damaged";
    QTest::newRow("no preset") << QStringList{"render", synth, "-o", "@OUT"} << "render LIBRARY PRESET";
    QTest::newRow("no folder") << QStringList{"render", synth, bankFile} << "-o DIR";
    QTest::newRow("rate 0") << QStringList{"render", synth, bankFile, "-o", "@OUT", "--rate", "0"}
                            << "--rate";
    QTest::newRow("block 0") << QStringList{"render", synth, bankFile, "-o", "@OUT", "--block", "0"}
                             << "--block";
    QTest::newRow("negative length") << QStringList{"render", synth, bankFile, "-o", "@OUT", "--length", "-1"}
                                     << "--length";
    QTest::newRow("negative tail") << QStringList{"render", synth, bankFile, "-o", "@OUT", "--tail", "-0.5"}
                                   << "--tail";
    // Both durations are 0 here, so the sound would have no frames. The two rows above cover
    // values below 0.
    QTest::newRow("nothing to render")
        << QStringList{"render", synth, bankFile, "-o", "@OUT", "--length", "0", "--tail", "0"} << "nothing";
    QTest::newRow("velocity 0") << QStringList{"render", synth, bankFile, "-o", "@OUT", "--velocity", "0"}
                                << "--velocity";
    // MIDI notes end at 127, so 128 is the first number out of range.
    QTest::newRow("note 128") << QStringList{"render", synth, bankFile, "-o", "@OUT", "--note", "128"}
                              << "--note";
    QTest::newRow("rate not a number")
        << QStringList{"render", synth, bankFile, "-o", "@OUT", "--rate", "fast"} << "whole number";
    QTest::newRow("unknown input") << QStringList{"render", synth, bankFile, "-o", "@OUT", "--input", "pink"}
                                   << "Unknown input 'pink'";
    // The bad option belongs to the audition, yet the preset must not be written either; the
    // listing in refusals() would show badrate.fxp.
    QTest::newRow("audition, bad rate")
        << QStringList{"generate", synth, "-o", "@TMP/badrate.fxp", "--audition", "@OUT", "--rate", "0"}
        << "--rate";
}

// Runs one refused command and checks that it gives exactly one line of error, prints nothing else
// and changes nothing on disk.
void TestRender::refusals() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const QString out = path("refused");
    for (QString& argument : arguments)
        argument.replace("@TMP", dir.path()).replace("@OUT", out);
    // Taken after the preparation and before the run, so a preset written ahead of the refusal
    // shows up as a difference in the second listing.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    const BatchRun r = kTool.run(arguments);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.count('\n') == 1, r.err.constData());
    QVERIFY2(r.err.contains(message.toUtf8()), r.err.constData());
    QVERIFY(r.out.isEmpty());
    // The other tests use different folder names, so if this one exists the refused command has
    // made it.
    QVERIFY(!QFileInfo::exists(out));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
}

// The number of programs also selects the kind of preset: more than one makes an .fxb bank, a
// single one an .fxp.
void TestRender::realSynthBankAndSheet_data() {
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<int>("programs");
    QTest::newRow("Kars, a value bank of 16") << realPlugin("Kars-vst.so") << 16;
    QTest::newRow("Nekobi, a program") << realPlugin("Nekobi-vst.so") << 1;
}

void TestRender::realSynthBankAndSheet() {
    QFETCH(QString, plugin);
    QFETCH(int, programs);
    OXL_REQUIRE_REAL_PLUGIN(plugin);
    // The number of programs is part of the name, which keeps the folders of the two rows apart.
    const QString out = path("real-" + QString::number(programs));
    const QString preset = path(programs > 1 ? "real.fxb" : "real.fxp");
    QStringList arguments{"generate", plugin, "-o", preset, "--seed", "5", "--audition", out};
    if (programs > 1)
        arguments << "--bank" << QString::number(programs);
    const BatchRun r = kTool.run(arguments + kShort);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QDir(out).entryList({"*.wav"}, QDir::Files), wavNames(programs));
    const QVector<QJsonObject> lines = records(out);
    QCOMPARE(lines.size(), programs);
    // The pitch and level of a real synth are not predictable from its values here, so the check
    // is limited to finite samples, the file list and the sheet.
    for (const QJsonObject& line : lines)
        QVERIFY(line.value("finite").toBool());
    QVERIFY(everyCellDrawn(QDir(out).filePath("sheet.png"), programs));
}

// No GUI application is needed, as QImage loads and reads pixels without one. The .moc file has to
// be included after it because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestRender)
#include "tst_render.moc"
