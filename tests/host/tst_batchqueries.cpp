/*
 * Loads fixture and real plug-ins through VstPluginHost and checks both what the host returns and
 * which requests reached the plug-in. FixtureLog supplies the second half: requestsOf empties it,
 * runs one call and takes the lines that call caused. PresetBytes builds the chunks the fixtures
 * restore from, and a few data-driven tests read channel counts and parameter properties. The last
 * test turns to indexes outside the parameter count, for which the log must stay empty.
 */
#include "../preset/PresetBytes.h"
#include "host/VstPluginHost.h"

#include "FixtureLog.h"
#include "TestPaths.h"

#include <QtTest>

#include <functional>

// The host's requests that only the batch tool sends: values read back, labels and displays, chunks
// handed to the plug-in, and the audio facts of the record. The fixtures log every request they receive.
namespace {
// One program record of the chunk fixture: index, name length, name, one float per parameter.
void appendProgram(PresetBytes& out, quint32 index, const QByteArray& name, const QVector<float>& values) {
    // The name has no terminator, so the length before it is what tells a reader where the values
    // start. The record "restored" with five values takes 4 + 4 + 8 + 20 = 36 bytes.
    out.be32(index).be32(quint32(name.size())).raw(name);
    for (float v : values)
        out.f32(v);
}

// The requests a call sent, without the ones loading sent before it.
QStringList requestsOf(FixtureLog& log, const std::function<void()>& call) {
    // Loading has already filled the log; without the clear its lines would be taken for requests
    // of this call.
    log.clear();
    call();
    return log.take();
}
} // namespace

class TestBatchQueries : public QObject {
    Q_OBJECT
private slots:
    void getParameterReadsTheRecord();
    void labelsAndDisplays();
    void programChunkHandedOver();
    void bankChunkHandedOver();
    void audioFacts_data();
    void audioFacts();
    void parameterPropertiesAsAnswered_data();
    void parameterPropertiesAsAnswered();
    void unansweredPropertiesAreNone();
    void indexesOutsideTheCountAreNeverSent_data();
    void indexesOutsideTheCountAreNeverSent();
};

void TestBatchQueries::getParameterReadsTheRecord() {
    FixtureLog log;
    QVERIFY(log.isValid());
    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin("fx_recipe_values")), 0);
    // Starts at a value outside 0 to 1, so a call that left it alone could not pass for an answer.
    float value = -1.0f;
    QCOMPARE(requestsOf(log, [&] { value = host.getParameter(2); }), QStringList{"getParameter 2 -> 0.375"});
    QCOMPARE(value, 0.375f);
    host.setParameter(2, 0.7f);
    QCOMPARE(host.getParameter(2), 0.7f);
}

void TestBatchQueries::labelsAndDisplays() {
    FixtureLog log;
    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin("fx_recipe_values")), 0);
    QString label;
    // A dispatcher line gives the opcode, index, value, whether a pointer was passed, and the
    // float argument. Opcode 6 asks for the label and 7, below, for the display text, both through
    // a buffer the host supplies.
    QCOMPARE(requestsOf(log, [&] { label = host.paramLabel(3); }), QStringList{"dispatcher 6 3 0 ptr 0"});
    QCOMPARE(label, QStringLiteral("L3"));
    QString display;
    QCOMPARE(requestsOf(log, [&] { display = host.paramDisplay(4); }), QStringList{"dispatcher 7 4 0 ptr 0"});
    QCOMPARE(display, QStringLiteral("0.625"));
}

void TestBatchQueries::programChunkHandedOver() {
    FixtureLog log;
    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin("fx_recipe_chunk")), 0);
    // Selected before requestsOf clears the log, so that the chunk is the one request counted. The
    // record below carries index 0 although program 2 is current, which shows that the values go
    // to the current program and not to the one named in the chunk.
    host.setProgram(2);
    PresetBytes bytes;
    appendProgram(bytes.text("OxPC"), 0, "restored", {0.9f, 0.8f, 0.7f, 0.6f, 0.5f});
    const QByteArray chunk = bytes.bytes;
    std::intptr_t answer = 0;
    // Opcode 24 hands over a chunk: index 1 stands for a single program, 0 for a bank, and the
    // value is the size in bytes.
    QCOMPARE(requestsOf(log, [&] { answer = host.setProgramChunk(chunk.constData(), chunk.size()); }),
             QStringList{QStringLiteral("dispatcher 24 1 %1 ptr 0").arg(chunk.size())});
    QCOMPARE(answer, std::intptr_t(1));
    // Into the current program only.
    QCOMPARE(host.getParameter(0), 0.9f);
    QCOMPARE(host.getParameter(4), 0.5f);
    // Program 1 still has its starting value; a chunk applied to the whole bank would have changed
    // it to 0.9.
    host.setProgram(1);
    QCOMPARE(host.getParameter(0), 0.125f);
}

void TestBatchQueries::bankChunkHandedOver() {
    FixtureLog log;
    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin("fx_recipe_chunk")), 0);
    PresetBytes bytes;
    // Four programs follow, and number 3 is the current one. Program p holds 0.1 * (p + 1) in all
    // five parameters, so reading 0.4 without a setProgram call proves that program 3 became
    // current, and 0.2 belongs to program 1.
    bytes.text("OxBC").be32(4).be32(3);
    for (quint32 p = 0; p < 4; ++p)
        appendProgram(bytes, p, "B" + QByteArray::number(p), QVector<float>(5, 0.1f * float(p + 1)));
    const QByteArray chunk = bytes.bytes;
    std::intptr_t answer = 0;
    QCOMPARE(requestsOf(log, [&] { answer = host.setBankChunk(chunk.constData(), chunk.size()); }),
             QStringList{QStringLiteral("dispatcher 24 0 %1 ptr 0").arg(chunk.size())});
    QCOMPARE(answer, std::intptr_t(1));
    // The bank's current program comes back current; every program holds its own values.
    QCOMPARE(host.getParameter(1), 0.4f);
    host.setProgram(1);
    QCOMPARE(host.getParameter(1), 0.2f);
    // A chunk cut short changes nothing.
    QCOMPARE(host.setBankChunk(chunk.constData(), chunk.size() - 1), std::intptr_t(0));
    QCOMPARE(host.getParameter(1), 0.2f);
}

void TestBatchQueries::audioFacts_data() {
    QTest::addColumn<QString>("library");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<int>("outputs");
    QTest::addColumn<bool>("synth");
    QTest::newRow("effect fixture") << fixturePlugin("fx_params") << 1 << 3 << false;
    QTest::newRow("synth fixture") << fixturePlugin("fx_chunk") << 0 << 2 << true;
    QTest::newRow("3 Band EQ") << realPlugin("3BandEQ-vst.so") << 2 << 2 << false;
    QTest::newRow("Kars, a mono synth") << realPlugin("Kars-vst.so") << 0 << 1 << true;
}

void TestBatchQueries::audioFacts() {
    QFETCH(QString, library);
    // Fixtures lie below OXL_PLUGIN_DIR and are used as they are; a path elsewhere is a real
    // plug-in and goes through the requirement first.
    if (!library.startsWith(QStringLiteral(OXL_PLUGIN_DIR "/")))
        OXL_REQUIRE_REAL_PLUGIN(library);
    VstPluginHost host;
    QCOMPARE(host.load(library), 0);
    QTEST(host.numInputs(), "inputs");
    QTEST(host.numOutputs(), "outputs");
    QTEST(host.isSynth(), "synth");
    host.unload();
    // The facts belong to the loaded plug-in: after unloading, a synth must no longer be reported
    // as one.
    QCOMPARE(host.numInputs(), 0);
    QCOMPARE(host.isSynth(), false);
}

void TestBatchQueries::parameterPropertiesAsAnswered_data() {
    QTest::addColumn<QString>("library");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("isSwitch");
    QTest::addColumn<bool>("integers");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");
    QTest::addColumn<int>("step");
    QTest::newRow("a switch") << fixturePlugin("fx_switch") << 0 << true << true << false << 0 << 0 << 0;
    // The numbers after the flags are lowest, highest and step: -12 to 12 in steps of 1.
    QTest::newRow("whole numbers") << fixturePlugin("fx_transpose_props") << 0 << true << false << true << -12
                                   << 12 << 1;
    // With answered false the test stops before the remaining columns, which are mere fillers.
    QTest::newRow("a continuous one, answered 0")
        << fixturePlugin("fx_switch") << 1 << false << false << false << 0 << 0 << 0;
    // An integer range from 0 to 24 without an integer step; the test reads a missing step as 0.
    QTest::newRow("ZamTube's Tone Stack Mode")
        << realPlugin("ZamTube-vst.so") << 4 << true << false << true << 0 << 24 << 0;
    QTest::newRow("ZamTube's Insane Boost")
        << realPlugin("ZamTube-vst.so") << 6 << true << true << false << 0 << 0 << 0;
}

// effGetParameterProperties as the plug-ins answer it, read from the record at its offsets.
void TestBatchQueries::parameterPropertiesAsAnswered() {
    QFETCH(QString, library);
    QFETCH(int, index);
    QFETCH(bool, answered);
    if (!library.startsWith(QStringLiteral(OXL_PLUGIN_DIR "/")))
        OXL_REQUIRE_REAL_PLUGIN(library);
    VstPluginHost host;
    QCOMPARE(host.load(library), 0);
    const std::optional<ParamProperties> properties = host.paramProperties(index);
    QCOMPARE(properties.has_value(), answered);
    // Nothing may be read from an empty optional, so the row ends here.
    if (!answered)
        return;
    QTEST(properties->isSwitch, "isSwitch");
    QTEST(properties->usesIntegerRange, "integers");
    // The limits mean something only when the plug-in says it uses an integer range; the rows for
    // switches fill them with 0.
    if (properties->usesIntegerRange) {
        QTEST(properties->minInteger, "lowest");
        QTEST(properties->maxInteger, "highest");
    }
    QTEST(properties->usesIntegerStep ? properties->stepInteger : 0, "step");
}

// The request goes out with the index and a record; a plug-in that answers 0 has answered nothing.
void TestBatchQueries::unansweredPropertiesAreNone() {
    FixtureLog log;
    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin("fx_recipe_values")), 0);
    std::optional<ParamProperties> properties;
    QCOMPARE(requestsOf(log, [&] { properties = host.paramProperties(3); }),
             QStringList{"dispatcher 56 3 0 ptr 0"});
    QVERIFY(!properties.has_value());
}

void TestBatchQueries::indexesOutsideTheCountAreNeverSent_data() {
    QTest::addColumn<int>("index");
    QTest::newRow("-1") << -1;
    // Five parameters have the indexes 0 to 4, so 5 is the first one past the end.
    QTest::newRow("the count") << 5;
    QTest::newRow("far beyond") << (1 << 30);
}

void TestBatchQueries::indexesOutsideTheCountAreNeverSent() {
    QFETCH(int, index);
    FixtureLog log;
    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin("fx_recipe_values")), 0);
    // A failing check in the lambda returns from the lambda alone. The failure is still recorded,
    // and the log is examined afterwards.
    const QStringList sent = requestsOf(log, [&] {
        QCOMPARE(host.getParameter(index), 0.0f);
        QVERIFY(host.paramLabel(index).isEmpty());
        QVERIFY(host.paramDisplay(index).isEmpty());
        QVERIFY(!host.paramProperties(index).has_value());
    });
    // Joins the lines for the message, so a failure shows which requests got through.
    QVERIFY2(sent.isEmpty(), qPrintable(sent.join('|')));
}

QTEST_GUILESS_MAIN(TestBatchQueries)
#include "tst_batchqueries.moc"
