/*
 * Renders presets through small fixture plug-ins and checks both the audio that comes out and the
 * requests the plug-in logged on the way. The usual path is to load a plug-in into a host, start a
 * Renderer on it, put a program in with setProgram and then call render, which fills the audio and
 * moves the position on. start only prepares the plug-in; it is resumed for its first program and
 * then keeps running from one render to the next until a new program or the renderer's end stops
 * it. One test goes without a plug-in and asks hostCallback directly, using bare records entered
 * in ProcessingRegistry.
 */
#include "host/ProcessingRegistry.h"
#include "host/Vst2Abi.h"
#include "host/VstPluginHost.h"
#include "render/Measures.h"
#include "render/Renderer.h"

#include "AudioProbe.h"
#include "FixtureLog.h"
#include "SynthChunk.h"
#include "SynthPitch.h"
#include "TestPaths.h"

#include <QtTest>

#include <cmath>

namespace {

// The rate a render comes out at when a test leaves the rate in RenderSettings alone, which
// sineFollowsFreqAndLevel checks.
constexpr int kRate = 48000;

// Builds a preset of plain parameter values: a single program becomes a Program, any other number
// a Bank. numParams stays 3 even when a program holds fewer values, which
// refusesAPresetOfOtherCounts uses.
PresetContents valueBank(const QString& id, const QVector<QVector<float>>& programs) {
    PresetContents preset;
    preset.kind = programs.size() == 1 ? PresetContents::Kind::Program : PresetContents::Kind::Bank;
    preset.fxId = id;
    preset.numParams = 3;
    preset.numPrograms = programs.size();
    for (int i = 0; i < programs.size(); ++i)
        preset.programs.append({QStringLiteral("P%1").arg(i), programs.at(i)});
    return preset;
}

// Held for 24000 frames and followed by a tail of 12000, so 36000 frames a program at 48000 Hz.
RenderSettings shortSettings() {
    RenderSettings settings;
    settings.length = 0.5;
    settings.tail = 0.25;
    return settings;
}

// Whether values read back equal those set, to the float.
bool sameValues(const QVector<float>& a, const QVector<float>& b) {
    // There is no tolerance here: values must come back from the plug-in exactly as they went in,
    // and in the same number.
    return a == b;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills a
// table, and the slot of the same name without the ending then runs once for each row. Tests that
// load a plug-in do so into a host of their own, so no parameter values carry over between them.
class TestRenderer : public QObject {
    Q_OBJECT
private slots:
    void sineFollowsFreqAndLevel_data();
    void sineFollowsFreqAndLevel();
    void cornersGiveTheirFlags_data();
    void cornersGiveTheirFlags();
    void notesArriveAtTheirFrames();
    void startAndStopRequestsAndAnswers();
    void threeProgramsFromOpenToClose_data();
    void threeProgramsFromOpenToClose();
    void callbackAnswersOnlyRecordsBeingRendered();
    void programChunkRendersWhatItSays();
    void bankChunkGoesInOnceThenPrograms();
    void effectGetsItsInput_data();
    void effectGetsItsInput();
    void refusesWithoutReplacing();
    void refusesAPresetOfOtherCounts();
};

void TestRenderer::sineFollowsFreqAndLevel_data() {
    QTest::addColumn<float>("freq");
    QTest::addColumn<float>("level");
    QTest::newRow("lowest, full scale") << 0.0f << 1.0f;
    QTest::newRow("middle, half") << 0.5f << 0.5f;
    QTest::newRow("quarter, 0.8") << 0.25f << 0.8f;
    QTest::newRow("highest, quarter") << 1.0f << 0.25f;
}

// Checks pitch, level and length of a render against the values that were set. The frequency may
// be off by 0.5 % and the peak by 1 %, but the tail has to be exactly zero.
void TestRenderer::sineFollowsFreqAndLevel() {
    QFETCH(float, freq);
    QFETCH(float, level);
    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin(QStringLiteral("fx_synth"))), 0);
    const RenderSettings settings = shortSettings();
    Renderer renderer(host, settings);
    QString error;
    QVERIFY2(renderer.start(&error), qPrintable(error));
    const QVector<float> values{freq, level, 0.0f};
    QVERIFY(renderer.setProgram(valueBank(QStringLiteral("SyNt"), {values}), 0, &error));
    QVERIFY(sameValues(renderer.currentValues(), values));

    RenderedAudio audio;
    renderer.render(&audio);
    QCOMPARE(audio.rate, kRate);
    QCOMPARE(audio.channels.size(), 2);
    QCOMPARE(audio.frames(), settings.totalFrames());
    // The note-off falls at this frame. The 500 frames checked before it are about 10 ms, a full
    // cycle of any tone from 96 Hz up, so a sounding tone shows its peak there.
    const int held = settings.heldFrames();
    for (const QVector<float>& channel : audio.channels) {
        const double hz = AudioProbe::peakFrequency(channel, kRate);
        QVERIFY2(std::fabs(hz - sineHz(freq)) < sineHz(freq) * 0.005, qPrintable(QString::number(hz)));
        QVERIFY(std::fabs(AudioProbe::peak(channel, 0, held) - level) < level * 0.01f);
        // Sounding up to the note-off, silent from it on.
        QVERIFY(AudioProbe::peak(channel, held - 500, held) > level * 0.5f);
        QCOMPARE(AudioProbe::peak(channel, held), 0.0f);
    }
}

// The third parameter, corner, makes the fixture misbehave at certain values, and each row names
// the flags Measures::take must then give.
void TestRenderer::cornersGiveTheirFlags_data() {
    QTest::addColumn<float>("level");
    QTest::addColumn<float>("corner");
    QTest::addColumn<bool>("finite");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("clipped");
    QTest::newRow("normal") << 0.5f << 0.5f << true << false << false;
    QTest::newRow("full scale is no clip") << 1.0f << 0.0f << true << false << false;
    // Not finite and silent go together here: once the bad samples are replaced by zero, nothing
    // loud enough is left to be heard.
    QTest::newRow("NaN corner") << 0.5f << 0.82f << false << true << false;
    QTest::newRow("clipping corner") << 0.5f << 0.86f << true << false << true;
    QTest::newRow("zero corner") << 0.5f << 0.9f << true << true << false;
    // A sine of 0.009 would peak at about -41 dBFS, far above the -59 dBFS that tst_measures.cpp
    // still counts as heard. Silence in this row therefore comes from the plug-in, which stops
    // sounding below 0.01.
    QTest::newRow("level below 0.01") << 0.009f << 0.0f << true << true << false;
    QTest::newRow("level just above 0.01") << 0.011f << 0.0f << true << false << false;
}

void TestRenderer::cornersGiveTheirFlags() {
    QFETCH(float, level);
    QFETCH(float, corner);
    QFETCH(bool, finite);
    QFETCH(bool, silent);
    QFETCH(bool, clipped);
    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin(QStringLiteral("fx_synth"))), 0);
    Renderer renderer(host, shortSettings());
    QString error;
    QVERIFY(renderer.start(&error));
    QVERIFY(renderer.setProgram(valueBank(QStringLiteral("SyNt"), {{0.5f, level, corner}}), 0, &error));
    RenderedAudio audio;
    renderer.render(&audio);
    // take has to run before the loop below, because it is the step that replaces non-finite
    // samples in audio.
    const Measures measures = Measures::take(&audio);
    QCOMPARE(measures.finite, finite);
    QCOMPARE(measures.silent, silent);
    QCOMPARE(measures.clipped, clipped);
    // Non-finite samples are written as silence.
    for (const QVector<float>& channel : audio.channels) {
        for (float sample : channel)
            QVERIFY(std::isfinite(sample));
    }
}

// Checks that events land on the exact frame, counted from the renderer's start and not from the
// start of each program or block.
void TestRenderer::notesArriveAtTheirFrames() {
    FixtureLog log;
    QVERIFY(log.isValid());
    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin(QStringLiteral("fx_synth"))), 0);
    RenderSettings settings;
    settings.note = 64;
    settings.velocity = 90;
    settings.length = 0.3; // 14400 frames: block 28 starts at 14336, so the note-off has delta 64
    settings.tail = 0.2;   // 24000 frames per program
    Renderer renderer(host, settings);
    QString error;
    QVERIFY(renderer.start(&error));
    RenderedAudio audio;
    renderer.render(&audio);
    // With no setProgram in between, the position simply runs on: the second note starts at 24000
    // + 512 = 24512, ends 14400 frames later at 38912, and its all-notes-off comes at 24512 +
    // 24000 = 48512.
    renderer.render(&audio);
    QStringList events;
    // Only note and controller lines are kept, in the order they were logged, so a missing, extra
    // or late event fails the comparison.
    for (const QString& line : log.lines()) {
        if (line.startsWith(QLatin1String("note-")) || line.startsWith(QLatin1String("cc ")))
            events << line;
    }
    // The flush after the first program lasts one block: the synth is silent at once after all-notes-off.
    const QStringList expected{QStringLiteral("note-on 64 90 0"),   QStringLiteral("note-off 64 14400"),
                               QStringLiteral("cc 123 0 24000"),    QStringLiteral("note-on 64 90 24512"),
                               QStringLiteral("note-off 64 38912"), QStringLiteral("cc 123 0 48512")};
    QCOMPARE(events, expected);
}

void TestRenderer::startAndStopRequestsAndAnswers() {
    FixtureLog log;
    QVERIFY(log.isValid());
    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin(QStringLiteral("fx_synth"))), 0);
    // Drops what was logged while loading, so that the first take below holds only what start
    // caused.
    log.clear();
    RenderSettings settings = shortSettings();
    // Neither the rate nor the block is the default, so a default passed on to the plug-in by
    // mistake would show in the log.
    settings.rate = 44100;
    settings.block = 256;
    // A dispatcher line gives the opcode, index, value, pointer and float argument in that order.
    // The rate therefore stands in the last field of the first line and the block size in the
    // value field of the second.
    const QStringList prepared{QStringLiteral("dispatcher 10 0 0 null 44100"),
                               QStringLiteral("dispatcher 11 0 256 null 0")};
    // A host line gives the opcode the plug-in asked with, its pointer argument and the answer.
    // They are the rendering answers that callbackAnswersOnlyRecordsBeingRendered asks for
    // directly.
    const QStringList resumedAndAnswered{
        QStringLiteral("dispatcher 12 0 1 null 0"),     QStringLiteral("dispatcher 71 0 0 null 0"),
        QStringLiteral("host 1 null -> 2400"),          QStringLiteral("host 23 null -> 4"),
        QStringLiteral("host 16 null -> 44100"),        QStringLiteral("host 17 null -> 256"),
        QStringLiteral("host 37 sendVstEvents -> 1"),   QStringLiteral("host 37 sendVstMidiEvent -> 1"),
        QStringLiteral("host 37 sendVstTimeInfo -> 1"), QStringLiteral("host 37 offline -> 1"),
        QStringLiteral("host 37 supplyIdle -> 1"),      QStringLiteral("host 37 receiveVstEvents -> 0")};
    {
        // The renderer lives in a scope of its own because its destructor sends the two stop
        // requests checked right after the closing brace.
        Renderer renderer(host, settings);
        QString error;
        QVERIFY(renderer.start(&error));
        // Prepared but still suspended: it resumes for its first program.
        QCOMPARE(log.take(), prepared);
        RenderedAudio audio;
        renderer.render(&audio);
        const QStringList first = log.take();
        // Only the head of the log is compared in order, since the lines of the render itself
        // follow it.
        QCOMPARE(first.mid(0, resumedAndAnswered.size()), resumedAndAnswered);
        QVERIFY(first.contains(QStringLiteral("time 0 44100 11778")));
        renderer.render(&audio);
        // Still running; the time record follows the position: one program and one flush block later.
        const QStringList second = log.take();
        QVERIFY(second.filter(QStringLiteral("dispatcher")).isEmpty());
        // At 44100 Hz a program lasts 22050 + 11025 = 33075 frames, so the second one starts at
        // 33075 + 256 = 33331.
        QVERIFY(second.contains(QStringLiteral("time %1 44100 11778").arg(settings.totalFrames() + 256)));
    }
    QCOMPARE(log.take(), (QStringList{QStringLiteral("dispatcher 72 0 0 null 0"),
                                      QStringLiteral("dispatcher 12 0 0 null 0")}));

    // Loaded the window's way, the plug-in gets the rendering answers again only while a renderer runs.
    Renderer again(host, settings);
    QString error;
    QVERIFY(again.start(&error));
    RenderedAudio audio;
    again.render(&audio);
    // Nothing was taken after start this time, so the preparing lines and those of the first
    // program stand together in one log.
    QCOMPARE(log.take().mid(0, prepared.size() + resumedAndAnswered.size()), prepared + resumedAndAnswered);
}

// The two fixtures differ in when they ask the host for rate and block: inside the entry point,
// before the open request, or while that request is being handled.
void TestRenderer::threeProgramsFromOpenToClose_data() {
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QStringList>("opening");
    const QStringList asked{QStringLiteral("host 16 null -> 96000"), QStringLiteral("host 17 null -> 256")};
    const QString open = QStringLiteral("dispatcher 0 0 0 null 0");
    QTest::newRow("asked inside the entry point")
        << QStringLiteral("fx_rate_entry")
        << QStringList{QStringLiteral("entry")} + asked + QStringList{open};
    QTest::newRow("asked at effOpen")
        << QStringLiteral("fx_rate_open") << QStringList{QStringLiteral("entry"), open} + asked;
}

// Follows a plug-in through its whole life and compares the complete log, so one request too many
// or out of order fails as surely as a missing one.
void TestRenderer::threeProgramsFromOpenToClose() {
    QFETCH(QString, plugin);
    QFETCH(QStringList, opening);
    FixtureLog log;
    QVERIFY(log.isValid());
    RenderSettings settings;
    settings.rate = 96000;
    settings.block = 256;
    settings.length = 0.1; // 9600 frames: the note-off falls at delta 128 of block 37
    settings.tail = 0.05;  // 14400 frames per program, then one flush block
    const QVector<QVector<float>> programs{{0.5f, 0.25f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.5f, 0.75f, 0.0f}};
    PresetContents bank = valueBank(QStringLiteral("RtEn"), programs);
    {
        // Host and renderer live in an inner scope so that both are gone before the log is read.
        // The renderer, declared last, is destroyed first: its stop requests come before the host
        // closes the plug-in.
        VstPluginHost host;
        // Rate and block are given at load because these fixtures ask for them before any renderer
        // exists to tell them.
        QCOMPARE(host.loadForRendering(fixturePlugin(plugin), settings.rate, settings.block), 0);
        Renderer renderer(host, settings);
        QString error;
        QVERIFY(renderer.start(&error));
        RenderedAudio audio;
        for (int p = 0; p < programs.size(); ++p) {
            QVERIFY(renderer.setProgram(bank, p, &error));
            renderer.render(&audio);
            // The rate it was opened at puts the click 0.05 s in.
            QCOMPARE(audio.channels[1][4800], programs[p][1]);
            // The end of a range is not part of it, so these two checks leave out frame 4800
            // alone: the click is a single sample. A plug-in that believed it ran at 48000 Hz
            // would have put it at frame 2400.
            QCOMPARE(AudioProbe::peak(audio.channels[1], 0, 4800), 0.0f);
            QCOMPARE(AudioProbe::peak(audio.channels[1], 4801), 0.0f);
        }
    }
    QStringList expected = opening;
    expected << QStringLiteral("dispatcher 10 0 0 null 96000")
             << QStringLiteral("dispatcher 11 0 256 null 0");
    for (int p = 0; p < programs.size(); ++p) {
        // Each program starts one program and one flush block after the last.
        const int start = p * (14400 + 256);
        // From the second program on the plug-in is running, and setProgram stops and suspends it
        // before writing the values. The first program finds it still suspended after start, so
        // nothing has to be stopped.
        if (p > 0)
            expected << QStringLiteral("dispatcher 72 0 0 null 0")
                     << QStringLiteral("dispatcher 12 0 0 null 0");
        for (int i = 0; i < 3; ++i)
            expected << QStringLiteral("setParameter %1 %2").arg(i).arg(double(programs[p][i]));
        // Values are written before the plug-in resumes, and the note-on follows the resume. The
        // starts are 0, 14656 and 29312, which puts the note-offs at 9600, 24256 and 38912.
        expected << QStringLiteral("dispatcher 12 0 1 null 0") << QStringLiteral("dispatcher 71 0 0 null 0")
                 << QStringLiteral("note-on 60 100 %1").arg(start)
                 << QStringLiteral("time %1 96000 11778").arg(start)
                 << QStringLiteral("note-off 60 %1").arg(start + 9600)
                 << QStringLiteral("cc 123 0 %1").arg(start + 14400);
    }
    // The first two lines come from the renderer's destructor, the last from the host closing the
    // plug-in.
    expected << QStringLiteral("dispatcher 72 0 0 null 0") << QStringLiteral("dispatcher 12 0 0 null 0")
             << QStringLiteral("dispatcher 1 0 0 null 0");
    QCOMPARE(log.lines(), expected);
}

namespace {
// Kept outside the test because a dispatcher is a plain function pointer and cannot capture a
// local. It keeps its contents until cleared, so the test empties it before use.
QVector<int> dispatched;
vst2::VstIntPtr countingDispatcher(vst2::AEffect*, std::int32_t opcode, std::int32_t, vst2::VstIntPtr, void*,
                                   float) {
    dispatched.append(opcode);
    return 0;
}
} // namespace

// Asks hostCallback the same questions for a record that is being rendered, for one that is not,
// and for the first again after it has left the registry.
void TestRenderer::callbackAnswersOnlyRecordsBeingRendered() {
    vst2::AEffect record{};
    record.magic = vst2::kVstMagic;
    record.dispatcher = &countingDispatcher;
    // A copy with equal contents, so only its address tells it from record. That it still gets the
    // window's answers below shows that the registry goes by the pointer.
    vst2::AEffect other = record;
    dispatched.clear();
    // A writable array, because the callback takes a plain void pointer, to which a string literal
    // does not convert.
    char offline[] = "offline";
    ProcessingRegistry::enter(&record, 96000.0, 128);
    ProcessingRegistry::setPosition(&record, 4800);
    QCOMPARE(qint64(hostCallback(&record, vst2::kHostVersion, 0, 0, nullptr, 0.0f)), qint64(2400));
    QCOMPARE(qint64(hostCallback(&record, vst2::kHostGetSampleRate, 0, 0, nullptr, 0.0f)), qint64(96000));
    QCOMPARE(qint64(hostCallback(&record, vst2::kHostGetBlockSize, 0, 0, nullptr, 0.0f)), qint64(128));
    QCOMPARE(qint64(hostCallback(&record, vst2::kHostGetCurrentProcessLevel, 0, 0, nullptr, 0.0f)),
             qint64(4));
    QCOMPARE(qint64(hostCallback(&record, vst2::kHostCanDo, 0, 0, offline, 0.0f)), qint64(1));
    // The time record comes back as a pointer carried in the integer return value, so it has to be
    // cast before its fields can be read.
    const auto* time = reinterpret_cast<const vst2::TimeInfo*>(
        hostCallback(&record, vst2::kHostGetTime, 0, 0, nullptr, 0.0f));
    QVERIFY(time != nullptr);
    QCOMPARE(time->samplePos, 4800.0);
    QCOMPARE(time->sampleRate, 96000.0);
    QCOMPARE(time->tempo, 120.0);
    QCOMPARE(time->ppqPos, 0.1); // 0.05 s at two beats a second
    QCOMPARE(time->timeSigNumerator, 4);
    // While rendering, rate and block are answered, never set back on the plug-in.
    QVERIFY(dispatched.isEmpty());

    // Another record, and this one once it has left, get the window's answers.
    QCOMPARE(qint64(hostCallback(&other, vst2::kHostVersion, 0, 0, nullptr, 0.0f)), qint64(2));
    QCOMPARE(qint64(hostCallback(&other, vst2::kHostCanDo, 0, 0, offline, 0.0f)), qint64(0));
    ProcessingRegistry::leave(&record);
    QCOMPARE(qint64(hostCallback(&record, vst2::kHostVersion, 0, 0, nullptr, 0.0f)), qint64(2));
    QCOMPARE(qint64(hostCallback(&record, vst2::kHostGetTime, 0, 0, nullptr, 0.0f)), qint64(0));
    QCOMPARE(qint64(hostCallback(&record, vst2::kHostGetCurrentProcessLevel, 0, 0, nullptr, 0.0f)),
             qint64(0));
    // Outside rendering this question is answered with 0 and makes the host set the rate on the
    // plug-in. The single entry compared below shows that none of the other questions dispatched
    // anything.
    QCOMPARE(qint64(hostCallback(&record, vst2::kHostGetSampleRate, 0, 0, nullptr, 0.0f)), qint64(0));
    QCOMPARE(dispatched, QVector<int>{vst2::kEffSetSampleRate});
}

// The preset carries no parameter values of its own, only a chunk. Values, program name and sound
// must all come from the plug-in having read it.
void TestRenderer::programChunkRendersWhatItSays() {
    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin(QStringLiteral("fx_synth_chunk"))), 0);
    PresetContents preset;
    preset.kind = PresetContents::Kind::ProgramChunk;
    preset.fxId = QStringLiteral("SyNc");
    const QVector<float> values{0.75f, 0.4f, 0.1f};
    PresetBytes chunk;
    // A program chunk is its tag followed by one record of a name and the values.
    appendSynthRecord(chunk.text("SyPC"), "Bright", values);
    preset.chunk = chunk.bytes;
    Renderer renderer(host, shortSettings());
    QString error;
    QVERIFY(renderer.start(&error));
    QVERIFY(renderer.setProgram(preset, 0, &error));
    QVERIFY(sameValues(renderer.currentValues(), values));
    QCOMPARE(host.programName(), QStringLiteral("Bright"));
    RenderedAudio audio;
    renderer.render(&audio);
    QVERIFY(std::fabs(AudioProbe::peakFrequency(audio.channels[1], kRate) - sineHz(0.75f)) < 10.0);
    QVERIFY(std::fabs(AudioProbe::peak(audio.channels[1]) - 0.4f) < 0.004f);
}

// Checks that a bank chunk is handed to the plug-in a single time, after which changing programs
// only selects within it.
void TestRenderer::bankChunkGoesInOnceThenPrograms() {
    FixtureLog log;
    QVERIFY(log.isValid());
    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin(QStringLiteral("fx_synth_chunk"))), 0);
    PresetContents preset;
    preset.kind = PresetContents::Kind::BankChunk;
    preset.fxId = QStringLiteral("SyNc");
    preset.numPrograms = 8;
    PresetBytes chunk;
    chunk.text("SyBC").be32(8);
    QVector<QVector<float>> programs;
    for (int i = 0; i < 8; ++i) {
        // Each program gets its own frequency and level, so a wrong selection shows: program 3 has
        // 0.375 and 0.35, program 7 has 0.875 and 0.55.
        programs.append({i / 8.0f, 0.2f + i / 20.0f, 0.0f});
        appendSynthRecord(chunk, "Bank " + QByteArray::number(i), programs.last());
    }
    preset.chunk = chunk.bytes;
    Renderer renderer(host, shortSettings());
    QString error;
    QVERIFY(renderer.start(&error));
    RenderedAudio audio;
    // Out of order and going back once, so a renderer that merely stepped to the next program
    // would fail.
    for (int i : {3, 0, 7}) {
        QVERIFY(renderer.setProgram(preset, i, &error));
        QVERIFY(sameValues(renderer.currentValues(), programs[i]));
        QCOMPARE(host.programName(), QStringLiteral("Bank %1").arg(i));
        renderer.render(&audio);
        QVERIFY(std::fabs(AudioProbe::peakFrequency(audio.channels[0], kRate) - sineHz(programs[i][0])) <
                sineHz(programs[i][0]) * 0.005);
    }
    const QStringList lines = log.lines();
    // The request has the chunk's size in the value field and its data behind the pointer.
    const QString bankRequest = QStringLiteral("dispatcher 24 0 %1 ptr 0").arg(preset.chunk.size());
    QCOMPARE(lines.count(bankRequest), 1);
    // The chunk has to arrive before program 3 is selected, or the selection would fall on the
    // plug-in's old bank.
    QVERIFY(lines.indexOf(bankRequest) < lines.indexOf(QStringLiteral("dispatcher 2 0 3 null 0")));
    QVERIFY(lines.contains(QStringLiteral("dispatcher 2 0 7 null 0")));
    // Index 8 is one past the last of the 8 programs, so it is refused with a message.
    QVERIFY(!renderer.setProgram(preset, 8, &error));
    QVERIFY(!error.isEmpty());
}

void TestRenderer::effectGetsItsInput_data() {
    QTest::addColumn<int>("input");
    // The inputs go through the table as ints, which need no registered metatype, and the test
    // casts them back.
    QTest::newRow("impulse") << int(RenderSettings::Input::Impulse);
    QTest::newRow("noise") << int(RenderSettings::Input::Noise);
    QTest::newRow("sweep") << int(RenderSettings::Input::Sweep);
    QTest::newRow("silence") << int(RenderSettings::Input::Silence);
}

// An effect gets an input signal where a synth gets notes. The fixture scales that input by its
// level, so each case can work out what must come out.
void TestRenderer::effectGetsItsInput() {
    QFETCH(int, input);
    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin(QStringLiteral("fx_synth_effect"))), 0);
    QVERIFY(!host.isSynth());
    RenderSettings settings;
    settings.input = RenderSettings::Input(input);
    Renderer renderer(host, settings);
    QString error;
    QVERIFY(renderer.start(&error));
    const float level = 0.5f;
    QVERIFY(renderer.setProgram(valueBank(QStringLiteral("SyFx"), {{0.5f, level, 0.0f}}), 0, &error));
    RenderedAudio audio, again;
    renderer.render(&audio);
    renderer.render(&again);
    // Every program gets the same signal, noise included.
    QCOMPARE(audio.channels, again.channels);
    const int held = settings.heldFrames();
    const QVector<float>& out = audio.channels[0];
    // The input stops where a note would be released, so the tail is exactly zero whatever the
    // input.
    QCOMPARE(AudioProbe::peak(out, held), 0.0f);
    // -12 dB is a factor of about 0.251, which at level 0.5 leaves a peak of about 0.126 for noise
    // and sweep.
    const float minus12 = float(std::pow(10.0, -12.0 / 20.0)) * level;
    switch (RenderSettings::Input(input)) {
    case RenderSettings::Input::Impulse: {
        // One full-scale sample every half second.
        QCOMPARE(out[0], level);
        QCOMPARE(out[kRate / 2], level);
        QCOMPARE(AudioProbe::peak(out, 1, kRate / 2), 0.0f);
        QCOMPARE(AudioProbe::peak(out, kRate / 2 + 1, held), 0.0f);
        break;
    }
    case RenderSettings::Input::Noise:
        // The upper limit leaves room for float rounding only. The lower one asks the noise to
        // come within 1 % of its full amplitude.
        QVERIFY(AudioProbe::peak(out) <= minus12 * 1.0001f);
        QVERIFY(AudioProbe::peak(out) > minus12 * 0.99f);
        QVERIFY(out[100] != out[101]);
        break;
    case RenderSettings::Input::Sweep: {
        QVERIFY(AudioProbe::peak(out) <= minus12 * 1.0001f);
        // Rising: the last stretch of the held second sits far above the first.
        const double early = AudioProbe::peakFrequency(out, kRate, 0);
        // Measured from 16384 frames, about a third of a second, before the input ends, so the
        // silent tail stays out of the measurement's start.
        const double late = AudioProbe::peakFrequency(out, kRate, held - 16384);
        QVERIFY2(early < 100.0 && late > 5000.0, qPrintable(QStringLiteral("%1 %2").arg(early).arg(late)));
        break;
    }
    case RenderSettings::Input::Silence:
        QCOMPARE(AudioProbe::peak(out), 0.0f);
        break;
    }
}

void TestRenderer::refusesWithoutReplacing() {
    FixtureLog log;
    VstPluginHost host;
    // Loading succeeds, so the refusal has to come from start.
    QCOMPARE(host.load(fixturePlugin(QStringLiteral("fx_no_replacing"))), 0);
    Renderer renderer(host, shortSettings());
    QString error;
    QVERIFY(!renderer.start(&error));
    QVERIFY2(error.contains(QLatin1String("processReplacing")), qPrintable(error));
    QVERIFY(!error.contains(QLatin1Char('\n')));
    // Nothing was prepared on a plug-in that cannot render.
    for (const QString& line : log.lines()) {
        // These are the requests that prepare and resume a plug-in in the other tests.
        for (const char* opcode : {"10", "11", "12", "71"})
            QVERIFY2(!line.startsWith(QStringLiteral("dispatcher %1 ").arg(QLatin1String(opcode))),
                     qPrintable(line));
    }
}

void TestRenderer::refusesAPresetOfOtherCounts() {
    FixtureLog log;
    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin(QStringLiteral("fx_synth"))), 0);
    Renderer renderer(host, shortSettings());
    QString error;
    QVERIFY(renderer.start(&error));
    // Cleared after start, so the last check sees only what the two refused calls sent.
    log.clear();
    // The preset still claims 3 parameters, so the message naming 2 shows that the values
    // themselves are counted.
    QVERIFY(!renderer.setProgram(valueBank(QStringLiteral("SyNt"), {{0.1f, 0.2f}}), 0, &error));
    QVERIFY(error.contains(QLatin1String("2 parameters")));
    QVERIFY(!renderer.setProgram(valueBank(QStringLiteral("SyNt"), {{0.1f, 0.2f, 0.3f}}), 1, &error));
    // Both refusals come before the first value is sent, so a refused preset does not leave the
    // plug-in with half its parameters changed.
    QVERIFY(log.lines().filter(QStringLiteral("setParameter")).isEmpty());
}

QTEST_GUILESS_MAIN(TestRenderer)
#include "tst_renderer.moc"
