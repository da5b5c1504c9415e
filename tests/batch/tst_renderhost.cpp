/*
 * Checks, through the samples written, when the tool tells a plug-in its rate, block size and
 * state, and whether each output reaches the WAV. Fixtures turn a mistake in the order of calls
 * into something measurable: a click at the wrong frame, a wrong tone or a crash. initTestCase
 * writes one preset per fixture. The table-driven tests send their commands through runInto, which
 * gives each run a new folder, then walk the records and decode the WAV that each names.
 */
#include "AudioProbe.h"
#include "BatchProcess.h"
#include "JsonLines.h"
#include "SynthChunk.h"
#include "SynthPitch.h"
#include "TestPaths.h"
#include "ValuePreset.h"

#include "preset/FxHeaderStruct.h"
#include "preset/PresetWriter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

// The batch tool renders as a real host plays: the plug-in knows the rate and block from its first callback
// on, takes each program's state while suspended, and every one of its outputs is written. Every road that
// renders is run as a real process; its WAVs and programs.jsonl are decoded here.

namespace {

// In all 0.25 s, long enough to hold the click that the rate fixtures play at 0.05 s.
const QStringList kShort{"--length", "0.2", "--tail", "0.05"};
const BatchProcess kTool;
// Today's faults crash the tool inside a fixture; let them kill it as they would in a normal build.
const BatchProcess kCrashingTool(BatchProcess::Options{BatchProcess::LeakCheck::On, true,
                                                       BatchProcess::kDefaultTimeoutMs});
// The rate fixtures click this long after each note-on, at the rate they were opened at.
constexpr double kClickSeconds = 0.05;
// A Level below this is expected to give silence instead of a click, which can happen with
// generated values.
constexpr float kSilentLevel = 0.01f;

QVector<QJsonObject> records(const QString& dir) {
    return jsonLines(QDir(dir).filePath(QStringLiteral("programs.jsonl")));
}

bool readWav(const QString& dir, const QJsonObject& record, AudioProbe::WavFacts* wav) {
    return AudioProbe::readWav(QDir(dir).filePath(record.value("wav").toString()), wav);
}

// Why a rate fixture's WAV is not one click of its Level at the frame of the rate asked, on every output.
QString clickProblem(const AudioProbe::WavFacts& wav, const QVector<float>& values, int rate) {
    // The sizes are checked first because values[1] and the samples are read by index below.
    if (wav.audio.rate != rate || wav.audio.channels.size() != 2 || values.size() != 3)
        return QStringLiteral("rate %1, %2 channels").arg(wav.audio.rate).arg(wav.audio.channels.size());
    // The click belongs at frame 2205 for 44100, 2400 for 48000 and 4800 for 96000. Rounding
    // guards against a product that falls just below the whole number. A plug-in opened at 44100
    // and rendered at 96000 would click at 2205 and not at 4800.
    const int at = int(std::lround(kClickSeconds * rate));
    const float level = values[1] < kSilentLevel ? 0.0f : values[1];
    for (const QVector<float>& channel : wav.audio.channels) {
        // The length test stands first so that channel[at] is not read past the end. The sample
        // must equal Level exactly, and the ranges before and after it must be pure zeros, so a
        // second click fails as well.
        if (channel.size() <= at || channel[at] != level || AudioProbe::peak(channel, 0, at) != 0.0f ||
            AudioProbe::peak(channel, at + 1) != 0.0f) {
            // For the message only: finds where sound really starts. If the channel is silent
            // throughout, this ends as its length.
            int first = 0;
            while (first < channel.size() && channel[first] == 0.0f)
                ++first;
            return QStringLiteral("expected %1 at frame %2; the first sound is at frame %3")
                .arg(double(level))
                .arg(at)
                .arg(first);
        }
    }
    return QString();
}

// Writes a chunk preset for the plug-in with the id SySu: a bank when bankPrograms is above 0, a
// single program when it is 0. The file is closed by its destructor on return, so the tool can
// read it afterwards.
bool writeChunkPreset(const QString& path, const QByteArray& chunk, int bankPrograms) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    FxHeaderStruct description;
    description.fxId = QStringLiteral("SySu");
    description.fxVersion = 1;
    description.numParams = 3;
    description.isChunk = true;
    PresetWriter writer(&file, description);
    return bankPrograms > 0 ? writer.writeBankChunk(bankPrograms, chunk.constData(), chunk.size())
                            : writer.writeProgramChunk(1, chunk.constData(), chunk.size());
}

} // namespace

class TestRenderHost : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rateAndBlockFromTheFirstCallback_data();
    void rateAndBlockFromTheFirstCallback();
    void stateArrivesWhileSuspended_data();
    void stateArrivesWhileSuspended();
    void everyOutputIsWritten_data();
    void everyOutputIsWritten();
    void refusesMoreOutputsThanAWavHolds();

private:
    QString path(const QString& name) const { return dir.filePath(name); }
    // Runs the tool with the short lengths, OUT standing for a fresh folder, which out names.
    BatchRun runInto(const BatchProcess& tool, QStringList arguments, QString* out);
    QTemporaryDir dir;
    // Counts across all tests and rows, so out-0, out-1 and so on are not used twice and old
    // records cannot be mistaken for new ones.
    int runs = 0;
    const QVector<QVector<float>> bank{{0.2f, 0.3f, 0.0f}, {0.5f, 0.6f, 0.0f}, {0.8f, 0.9f, 0.0f}};
};

void TestRenderHost::initTestCase() {
    QVERIFY(dir.isValid());
    QVERIFY(writeValuePreset(path("entry.fxp"), QStringLiteral("RtEn"), {{0.5f, 0.5f, 0.0f}}));
    QVERIFY(writeValuePreset(path("open.fxp"), QStringLiteral("RtOp"), {{0.5f, 0.5f, 0.0f}}));
    QVERIFY(writeValuePreset(path("suspended.fxb"), QStringLiteral("SySu"), bank));
    // With Level 1.0 the quietest of the 98 outputs still has a peak of 1/98, about 0.0102.
    QVERIFY(writeValuePreset(path("98.fxp"), QStringLiteral("Sy98"), {{0.5f, 1.0f, 0.0f}}));
    QVERIFY(writeValuePreset(path("1025.fxp"), QStringLiteral("Sy1k"), {{0.5f, 1.0f, 0.0f}}));
    // A program chunk starts with the text SyPC and goes on with one record, here named Alone and
    // holding the values of bank[1].
    PresetBytes program;
    appendSynthRecord(program.text("SyPC"), "Alone", bank[1]);
    QVERIFY(writeChunkPreset(path("suspended-program.fxp"), program.bytes, 0));
    QVector<QVector<float>> eight;
    // Freq and Level both run from 0.1 to 0.8, so each of the eight programs has its own pitch and
    // peak.
    for (int i = 0; i < 8; ++i)
        eight.append({0.1f * float(i + 1), 0.1f * float(i + 1), 0.0f});
    QVERIFY(writeChunkPreset(path("suspended-bank.fxb"), synthBankChunk(eight), 8));
}

BatchRun TestRenderHost::runInto(const BatchProcess& tool, QStringList arguments, QString* out) {
    *out = path(QStringLiteral("out-%1").arg(runs++));
    // The anchors limit the replacement to an argument that is exactly OUT; a path that merely
    // contains these letters stays as it is. The list was passed by value, so the row's own copy
    // is not changed.
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^OUT$")), *out);
    return tool.run(arguments + kShort);
}

void TestRenderHost::rateAndBlockFromTheFirstCallback_data() {
    QTest::addColumn<QStringList>("arguments"); // OUT stands for the output folder
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("programs");

    const QString entry = fixturePlugin("fx_rate_entry");
    const QString open = fixturePlugin("fx_rate_open");
    // Two fixtures at three rates give six rows. They differ in the moment they ask for the rate:
    // already in the entry point, or later at effOpen.
    for (int rate : {44100, 48000, 96000}) {
        const QStringList at{"--rate", QString::number(rate)};
        QTest::addRow("render, asked in the entry point, %d", rate)
            << QStringList{"render", entry, path("entry.fxp"), "-o", "OUT"} + at << rate << 1;
        QTest::addRow("render, asked at effOpen, %d", rate)
            << QStringList{"render", open, path("open.fxp"), "-o", "OUT"} + at << rate << 1;
    }
    // The fixtures serve no block beyond the one they were told.
    QTest::newRow("render, block 64")
        << QStringList{"render", open, path("open.fxp"), "-o", "OUT", "--block", "64"} << 48000 << 1;
    QTest::newRow("render, block 4096")
        << QStringList{"render", entry, path("entry.fxp"), "-o", "OUT", "--block", "4096", "--rate", "96000"}
        << 96000 << 1;
    // Corner stays at 0: its other corners hang or crash on purpose.
    QTest::newRow("generate --audition")
        << QStringList{"generate",   entry,    "--bank", "3",    "--lock",
                       "Corner",     "--seed", "4",      "-o",   path("auditioned.fxb"),
                       "--audition", "OUT",    "--rate", "96000"}
        << 96000 << 3;
    QTest::newRow("dataset") << QStringList{"dataset", open,     "-o",      "OUT",    "--count",
                                            "3",       "--seed", "2",       "--lock", "Corner",
                                            "--rate",  "44100",  "--block", "256"}
                             << 44100 << 3;
}

void TestRenderHost::rateAndBlockFromTheFirstCallback() {
    QFETCH(QStringList, arguments);
    QFETCH(int, rate);
    QFETCH(int, programs);
    QString out;
    const BatchRun r = runInto(kTool, arguments, &out);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QVector<QJsonObject> lines = records(out);
    QCOMPARE(lines.size(), programs);
    for (const QJsonObject& line : lines) {
        AudioProbe::WavFacts wav;
        QVERIFY(readWav(out, line, &wav));
        // The Level comes from the record, which lets the same check serve presets written here
        // and programs the tool generated itself.
        const QString problem = clickProblem(wav, jsonFloats(line.value("values")), rate);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
}

// The same fixture receives its state by each route: single values, a program chunk, a bank chunk
// and a generated bank. The number at the end of a row must match the programs in its preset.
void TestRenderHost::stateArrivesWhileSuspended_data() {
    QTest::addColumn<QStringList>("arguments"); // OUT stands for the output folder
    QTest::addColumn<int>("programs");
    const QString suspended = fixturePlugin("fx_suspended");
    QTest::newRow("value bank") << QStringList{"render", suspended, path("suspended.fxb"), "-o", "OUT"} << 3;
    QTest::newRow("program chunk") << QStringList{"render", suspended, path("suspended-program.fxp"), "-o",
                                                  "OUT"}
                                   << 1;
    QTest::newRow("bank chunk") << QStringList{"render", suspended, path("suspended-bank.fxb"), "-o", "OUT"}
                                << 8;
    QTest::newRow("generate --audition")
        << QStringList{"generate",   suspended, "--bank", "3",  "--lock",
                       "Corner",     "--seed",  "9",      "-o", path("suspended-auditioned.fxb"),
                       "--audition", "OUT"}
        << 3;
}

void TestRenderHost::stateArrivesWhileSuspended() {
    QFETCH(QStringList, arguments);
    QFETCH(int, programs);
    QString out;
    const BatchRun r = runInto(kCrashingTool, arguments, &out);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QVector<QJsonObject> lines = records(out);
    QCOMPARE(lines.size(), programs);
    for (const QJsonObject& line : lines) {
        // Each program sounds as its own values say, and nothing of the one before it.
        const QVector<float> values = jsonFloats(line.value("values"));
        // Must come before values[1] is read; a failing QCOMPARE leaves the function.
        QCOMPARE(values.size(), 3);
        AudioProbe::WavFacts wav;
        QVERIFY(readWav(out, line, &wav));
        const QVector<float>& left = wav.audio.channels.at(0);
        // The allowance is 1 percent of Level. For bank[1] the peak must lie between 0.594 and
        // 0.606, far from the 0.3 and 0.9 of its neighbours.
        QVERIFY2(std::fabs(AudioProbe::peak(left) - values[1]) < values[1] * 0.01f,
                 qPrintable(QString::number(double(AudioProbe::peak(left)))));
        QVERIFY(std::fabs(AudioProbe::peakFrequency(left, wav.audio.rate) - sineHz(values[0])) <
                sineHz(values[0]) * 0.005);
    }
}

void TestRenderHost::everyOutputIsWritten_data() {
    QTest::addColumn<QStringList>("arguments"); // OUT stands for the output folder
    QTest::addColumn<int>("programs");
    const QString plugin = fixturePlugin("fx_synth_98");
    QTest::newRow("render") << QStringList{"render", plugin, path("98.fxp"), "-o", "OUT"} << 1;
    // Through the worker's wire form.
    QTest::newRow("dataset") << QStringList{"dataset", plugin,   "-o", "OUT",    "--count",
                                            "2",       "--seed", "3",  "--lock", "Corner"}
                             << 2;
}

void TestRenderHost::everyOutputIsWritten() {
    QFETCH(QStringList, arguments);
    QFETCH(int, programs);
    QString out;
    const BatchRun r = runInto(kTool, arguments, &out);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QVector<QJsonObject> lines = records(out);
    QCOMPARE(lines.size(), programs);
    for (const QJsonObject& line : lines) {
        const QVector<float> values = jsonFloats(line.value("values"));
        QCOMPARE(values.size(), 3);
        AudioProbe::WavFacts wav;
        QVERIFY(readWav(out, line, &wav));
        // Checked before the loop, which indexes the channels up to 97.
        QCOMPARE(wav.audio.channels.size(), 98);
        // Output c carries the sine at Level x (c + 1) / 98.
        for (int c = 0; c < 98; ++c) {
            // At Level 1.0 output 0 peaks at about 0.0102, output 48 at 0.5 and output 97 at 1.0.
            // Even the closest pair, 97/98 and 98/98, differs by slightly more than the 1 percent
            // allowed, so swapped or repeated channels are noticed.
            const float expected = values[1] * float(c + 1) / 98.0f;
            const float peak = AudioProbe::peak(wav.audio.channels[c]);
            QVERIFY2(std::fabs(peak - expected) < expected * 0.01f,
                     qPrintable(QStringLiteral("output %1: %2").arg(c).arg(double(peak))));
        }
        // The last output carries the full Level, which makes it the strongest signal to measure
        // the pitch on.
        QVERIFY(std::fabs(AudioProbe::peakFrequency(wav.audio.channels[97], wav.audio.rate) -
                          sineHz(values[0])) < sineHz(values[0]) * 0.005);
        // The loudness is null for a silent program, so a number here shows that 98 channels were
        // measured as sound.
        QVERIFY(line.value("loudness_lufs").isDouble());
        QVERIFY(!line.value("silent").toBool());
    }
    // Only the render row is asked for a contact sheet; the dataset row is checked by its records
    // and WAVs alone.
    if (arguments.first() == QLatin1String("render"))
        QVERIFY(!QImage(QDir(out).filePath("sheet.png")).isNull());
}

// The fixture has one output more than a WAV may hold, so the command must fail with exactly this
// one line and without creating its folder.
void TestRenderHost::refusesMoreOutputsThanAWavHolds() {
    const QString plugin = fixturePlugin("fx_synth_1025");
    const QString out = path("1025");
    const BatchRun r = kTool.run(QStringList{"render", plugin, path("1025.fxp"), "-o", out} + kShort);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(QString::fromUtf8(r.err),
             QStringLiteral("%1 cannot render: it reports 1025 outputs, and a WAV file holds at most 1024 "
                            "channels.\n")
                 .arg(plugin));
    QVERIFY(!QFile::exists(out));
}

QTEST_GUILESS_MAIN(TestRenderHost)
#include "tst_renderhost.moc"
