/*
 * Tests the host from both sides: what it sends to a plug-in, and what it answers when a plug-in
 * calls back. Most tests load a fixture library, make calls and compare the fixture's log line by
 * line, so the order and the arguments of requests count as much as the results. Callback tests go
 * further down, calling the host's function directly or giving it a hand-made effect record whose
 * dispatcher notes what arrives. Helpers build the expected identifiers, names and chunk bytes
 * independently of the host. Functions ending in _data supply the rows for the test of the same
 * name.
 */
#include "host/Vst2Abi.h"
#include "host/VstPluginHost.h"

#include "FixtureLog.h"
#include "TestPaths.h"

#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

// Logged requests read as opcode, index, value, pointer and float. These two are opening and
// closing, the pair that brackets a loaded plug-in's life.
const QString kOpen = QStringLiteral("dispatcher 0 0 0 null 0");
const QString kClose = QStringLiteral("dispatcher 1 0 0 null 0");

// Packs four characters with the first in the highest byte: "PaRm" becomes 0x5061526D. The step
// through quint8 keeps a character above 127 from spreading its sign bit over the others.
int idOf(const char* text) {
    return static_cast<int>((quint32(quint8(text[0])) << 24) | (quint32(quint8(text[1])) << 16) |
                            (quint32(quint8(text[2])) << 8) | quint32(quint8(text[3])));
}

// Each cast to char keeps the low eight bits of the shifted value, so 5 is written as 00 00 00 05
// on a machine of either byte order.
void appendBE(QByteArray& out, quint32 value) {
    out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

void appendFloatBE(QByteArray& out, float value) {
    quint32 bits = 0;
    // Copies the bit pattern instead of converting the number: 0.5f gives 0x3F000000, written as
    // 3F 00 00 00.
    std::memcpy(&bits, &value, sizeof bits);
    appendBE(out, bits);
}

// The name pattern of the long-name fixtures: "é" then letters, cut to length bytes.
QByteArray patternName(int length) {
    // "é" takes two bytes in UTF-8, so the letters start at position 2 with 'c'. A length of 64
    // therefore means 64 bytes but only 63 characters, which tells a limit in bytes from one in
    // characters.
    QByteArray name("\xC3\xA9");
    while (name.size() < length)
        name.append(char('a' + name.size() % 26));
    return name.left(length);
}

// Records what a hand-made effect record receives, for the callback's own tests.
struct Received {
    int opcode;
    int index;
    qint64 value;
    // Only whether a pointer came is kept, since what it points to may be gone when the test
    // looks.
    bool ptr;
    float opt;
};
// Shared by the dispatcher below and the test, because a plain function pointer carries no
// context. A test must empty it before use.
QVector<Received> received;

vst2::VstIntPtr recordingDispatcher(vst2::AEffect*, std::int32_t opcode, std::int32_t index,
                                    vst2::VstIntPtr value, void* ptr, float opt) {
    received.append({opcode, index, static_cast<qint64>(value), ptr != nullptr, opt});
    // A value the callback has no reason to return: were it to pass on the dispatcher's answer,
    // the test would see 99 instead of 0.
    return 99;
}

} // namespace

class TestVstPluginHost : public QObject {
    Q_OBJECT
private slots:
    void loadCodes_data();
    void loadCodes();
    void entryPoints_data();
    void entryPoints();
    void identity_data();
    void identity();
    void requestSequence();
    void emptyHostSendsNothing();
    void chunksOnlyOnceOpened();
    void chunkContents();
    void names_data();
    void names();
    void callbackAnswers_data();
    void callbackAnswers();
    void callbackSetsRateAndBlockOnItsArgument();
    void pluginAsksRateAndBlock();
    void pluginAsksCanDo();
    void pluginCallsHostFromEntryPoint();
};

// Each row gives the load code and the log after loading and after unloading. The log shows how
// far loading got: codes 1 and 2 stop before the entry point runs, 3 and 4 after it has run but
// before the plug-in is opened. Since only the opened plug-in gets a close request, the failed
// rows have the same log before and after.
void TestVstPluginHost::loadCodes_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("afterLoad");
    QTest::addColumn<QStringList>("afterUnload");

    const QString entry = QStringLiteral("entry main");
    QTest::newRow("loaded") << fixturePlugin("fx_params") << 0 << QStringList{entry, kOpen}
                            << QStringList{entry, kOpen, kClose};
    QTest::newRow("missing file") << QStringLiteral("missing") << 1 << QStringList{} << QStringList{};
    QTest::newRow("not a library") << QStringLiteral("text") << 1 << QStringList{} << QStringList{};
    QTest::newRow("no entry point") << fixturePlugin("fx_no_entry") << 2 << QStringList{} << QStringList{};
    QTest::newRow("null record") << fixturePlugin("fx_null_entry") << 3 << QStringList{entry}
                                 << QStringList{entry};
    QTest::newRow("wrong magic") << fixturePlugin("fx_wrong_magic") << 4 << QStringList{entry}
                                 << QStringList{entry};
}

void TestVstPluginHost::loadCodes() {
    QFETCH(QString, file);
    QFETCH(int, code);
    QFETCH(QStringList, afterLoad);
    QFETCH(QStringList, afterUnload);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // "missing" and "text" are markers rather than paths. They become files in the temporary
    // directory here, which does not exist yet when the rows are made.
    if (file == QLatin1String("missing"))
        file = dir.filePath(QStringLiteral("missing.so"));
    if (file == QLatin1String("text")) {
        file = dir.filePath(QStringLiteral("text.so"));
        QFile text(file);
        QVERIFY(text.open(QIODevice::WriteOnly));
        QVERIFY(text.write("not a shared library\n") > 0);
        text.close();
    }

    FixtureLog log;
    QVERIFY(log.isValid());
    VstPluginHost host;
    QCOMPARE(host.load(file), code);
    QCOMPARE(host.isLoaded(), code == 0);
    QCOMPARE(log.lines(), afterLoad);

    if (code != 0) {
        // A half-loaded host answers like an empty one and sends nothing.
        QCOMPARE(host.uniqueId(), 0);
        QCOMPARE(host.numParams(), 0);
        // A null string means that there is no plug-in to ask; a loaded plug-in that writes no
        // name gives an empty string that is not null, as the names test requires.
        QVERIFY(host.effectName().isNull());
        QCOMPARE(host.vendorVersion(), 0);
        host.setParameter(0, 0.5f);
        QCOMPARE(log.lines(), afterLoad);
    }

    host.unload();
    QVERIFY(!host.isLoaded());
    QCOMPARE(log.lines(), afterUnload);
    // The file name stays known after unloading, even when the load failed.
    QVERIFY(!host.fileName().isEmpty());

    // A second unload must not send another close.
    host.unload();
    QCOMPARE(log.lines(), afterUnload);
}

void TestVstPluginHost::entryPoints_data() {
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QString>("entry");
    QTest::newRow("main only") << QStringLiteral("fx_params") << QStringLiteral("entry main");
    // This library exports both names, and exactly one entry may run: the log has to show main and
    // no second entry line.
    QTest::newRow("both, main first") << QStringLiteral("fx_both_entries") << QStringLiteral("entry main");
    QTest::newRow("VSTPluginMain only")
        << QStringLiteral("fx_plugin_main") << QStringLiteral("entry VSTPluginMain");
}

void TestVstPluginHost::entryPoints() {
    QFETCH(QString, plugin);
    QFETCH(QString, entry);
    FixtureLog log;
    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin(plugin)), 0);
    QVERIFY(host.isLoaded());
    QCOMPARE(log.lines(), (QStringList{entry, kOpen}));
}

void TestVstPluginHost::identity_data() {
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("params");
    QTest::addColumn<int>("programs");
    QTest::addColumn<bool>("chunks");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("name");

    QTest::newRow("parameters") << "fx_params" << idOf("PaRm") << 3 << 0 << false << 1234 << "OxlParams";
    // Version, counts and chunk flag differ between the rows, so an answer fixed in the host or
    // taken from the wrong field fails in at least one of them.
    QTest::newRow("chunks") << "fx_chunk" << idOf("ChNk") << 4 << 16 << true << 7 << "OxlChunk";
    QTest::newRow("chunks, no programs")
        << "fx_chunk_noprog" << idOf("ChN0") << 4 << 0 << true << 1 << "OxlChunkNoProg";
    QTest::newRow("1000 parameters") << "fx_chunk_1000" << idOf("C1k0") << 1000 << 1000 << true << 1
                                     << "OxlChunk1000";
}

void TestVstPluginHost::identity() {
    QFETCH(QString, plugin);
    QFETCH(int, id);
    QFETCH(int, params);
    QFETCH(int, programs);
    QFETCH(bool, chunks);
    QFETCH(int, version);
    QFETCH(QString, name);

    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin(plugin)), 0);
    QCOMPARE(host.fileName(), fixturePlugin(plugin));
    QCOMPARE(host.uniqueId(), id);
    QCOMPARE(host.numParams(), params);
    QCOMPARE(host.numPrograms(), programs);
    QCOMPARE(host.programsAreChunks(), chunks);
    QCOMPARE(host.vendorVersion(), version);
    QCOMPARE(host.effectName(), name);
    QCOMPARE(host.paramName(0), QStringLiteral("p0"));
    // The last valid index: p2 for three parameters, p999 for a thousand.
    QCOMPARE(host.paramName(params - 1), QStringLiteral("p%1").arg(params - 1));
}

void TestVstPluginHost::requestSequence() {
    FixtureLog log;
    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin("fx_chunk")), 0);
    // Taking the lines also empties the log, so the check after the next group of calls covers
    // those calls alone.
    QCOMPARE(log.take(), (QStringList{QStringLiteral("entry main"), kOpen}));

    // Read straight from the record: nothing is sent.
    QCOMPARE(host.uniqueId(), idOf("ChNk"));
    QCOMPARE(host.numParams(), 4);
    QCOMPARE(host.numPrograms(), 16);
    QVERIFY(host.programsAreChunks());
    QVERIFY(host.isLoaded());
    QCOMPARE(log.lines(), QStringList{});

    host.vendorVersion();
    host.effectName();
    host.paramName(2);
    host.setParameter(1, 0.25f);
    void* data = nullptr;
    // The two chunk calls share opcode 23 and differ only in the index: 1 for the program, 0 for
    // the bank.
    host.getProgramChunk(&data);
    host.getBankChunk(&data);
    // The number goes in as the index for a name but as the value for a program change, hence "4 3
    // 0" and "2 0 5" in the log.
    host.setProgramName("OXL 3", 3);
    host.setProgram(5);
    // Indexes outside the plug-in's own counts (4 parameters, 16 programs) are never sent.
    QVERIFY(host.paramName(4).isNull());
    QVERIFY(host.paramName(-1).isNull());
    // Sixteen programs are numbered 0 to 15, so 16 is the first to be refused, as 4 is for the
    // four parameters.
    host.setProgramName("OXL 16", 16);
    host.setProgramName("OXL -1", -1);
    host.setProgram(16);
    host.setProgram(-1);
    host.unload();
    // The whole list is compared in order, which shows that the calls above sent one request each
    // and the refused ones sent none.
    QCOMPARE(log.lines(), (QStringList{
                              QStringLiteral("dispatcher 49 0 0 null 0"),
                              QStringLiteral("dispatcher 45 0 0 ptr 0"),
                              QStringLiteral("dispatcher 8 2 0 ptr 0"),
                              QStringLiteral("setParameter 1 0.25"),
                              QStringLiteral("dispatcher 23 1 0 ptr 0"),
                              QStringLiteral("dispatcher 23 0 0 ptr 0"),
                              QStringLiteral("dispatcher 4 3 0 \"OXL 3\" 0"),
                              QStringLiteral("dispatcher 2 0 5 null 0"),
                              kClose,
                          }));
}

void TestVstPluginHost::emptyHostSendsNothing() {
    FixtureLog log;
    VstPluginHost fresh;
    QVERIFY(fresh.fileName().isEmpty());

    // An unloaded host must behave like one that was never loaded, so both go through the same
    // loop.
    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin("fx_chunk")), 0);
    host.unload();
    // Drops the lines of the load and the unload, so the empty log at the end speaks for the loop
    // alone.
    log.clear();

    for (VstPluginHost* empty : {&fresh, &host}) {
        QVERIFY(!empty->isLoaded());
        QCOMPARE(empty->uniqueId(), 0);
        QCOMPARE(empty->numParams(), 0);
        QCOMPARE(empty->numPrograms(), 0);
        QVERIFY(!empty->programsAreChunks());
        QCOMPARE(empty->vendorVersion(), 0);
        QVERIFY(empty->effectName().isNull());
        QVERIFY(empty->paramName(0).isNull());
        int marker = 0;
        // Starts at a real address rather than null, so that a host which merely cleared the
        // pointer would be noticed as well.
        void* data = &marker;
        QCOMPARE(empty->getProgramChunk(&data), std::intptr_t(0));
        QCOMPARE(empty->getBankChunk(&data), std::intptr_t(0));
        QCOMPARE(data, static_cast<void*>(&marker));
        empty->setParameter(0, 1.0f);
        empty->setProgramName("OXL 1", 1);
        empty->setProgram(1);
        empty->unload();
    }
    // The library's name survives the unload.
    QCOMPARE(host.fileName(), fixturePlugin("fx_chunk"));
    QCOMPARE(log.lines(), QStringList{});
}

void TestVstPluginHost::chunksOnlyOnceOpened() {
    // Straight through the entry point, without the host's effOpen, the plug-in has no chunk yet.
    QLibrary library(fixturePlugin("fx_chunk"));
    QVERIFY(library.load());
    auto entry = reinterpret_cast<vst2::EntryPoint>(library.resolve("main"));
    QVERIFY(entry != nullptr);
    // Takes the record straight from the entry point. The host would send the open request next,
    // and leaving it out is the point of this part.
    vst2::AEffect* raw = entry(&hostCallback);
    QVERIFY(raw != nullptr);
    void* data = nullptr;
    // Without the open request the fixture answers 0 bytes and leaves the pointer null. The host's
    // load further down sends it, and the same question then yields data.
    QCOMPARE(raw->dispatcher(raw, vst2::kEffGetChunk, vst2::kChunkBank, 0, &data, 0.0f), vst2::VstIntPtr(0));
    QVERIFY(data == nullptr);
    // The record was made by hand, so no host object will close it; this must happen before the
    // library goes.
    raw->dispatcher(raw, vst2::kEffClose, 0, 0, nullptr, 0.0f);

    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin("fx_chunk")), 0);
    QVERIFY(host.getBankChunk(&data) > 0);
    QVERIFY(data != nullptr);
    library.unload();
}

void TestVstPluginHost::chunkContents() {
    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin("fx_chunk")), 0);
    // The program is chosen first because setParameter changes the current one. The values and the
    // name then both belong to program 2, while the other fifteen stay untouched.
    host.setProgram(2);
    host.setParameter(0, 0.5f);
    host.setParameter(3, -1.0f);
    host.setProgramName("OXL 2", 2);

    // Tag, program index, name length, name, then the four parameters: 4 + 4 + 4 + 5 + 16 = 33
    // bytes. The -1 shows that a value outside 0 to 1 is passed on unclamped.
    QByteArray program("OxPC");
    appendBE(program, 2);
    appendBE(program, 5);
    program.append("OXL 2");
    for (float value : {0.5f, 0.0f, 0.0f, -1.0f})
        appendFloatBE(program, value);
    void* data = nullptr;
    const std::intptr_t programSize = host.getProgramChunk(&data);
    QVERIFY(data != nullptr);
    QCOMPARE(QByteArray(static_cast<const char*>(data), int(programSize)), program);

    QByteArray bank("OxBC");
    // The bank's header holds the number of programs and then the current one.
    appendBE(bank, 16);
    appendBE(bank, 2);
    for (quint32 p = 0; p < 16; ++p) {
        if (p == 2) {
            // Inside a bank a program has no tag of its own, so the first four bytes are left off
            // and 29 remain.
            bank.append(program.mid(4));
            continue;
        }
        // An untouched program has its index, a name length of 0 and four zeros, 24 bytes. The
        // whole bank is 12 + 15 * 24 + 29 = 401 bytes.
        appendBE(bank, p);
        appendBE(bank, 0);
        for (int i = 0; i < 4; ++i)
            appendFloatBE(bank, 0.0f);
    }
    // Cleared so that the check below speaks for the bank request and not for the pointer left by
    // the program request.
    data = nullptr;
    const std::intptr_t bankSize = host.getBankChunk(&data);
    QVERIFY(data != nullptr);
    QCOMPARE(QByteArray(static_cast<const char*>(data), int(bankSize)), bank);
}

void TestVstPluginHost::names_data() {
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QByteArray>("expected");
    // A name of exactly 64 bytes must survive uncut, and the 200-byte one must end at the same
    // byte, so both rows expect the same text.
    QTest::newRow("64 bytes taken whole") << "fx_name64" << patternName(64);
    QTest::newRow("200 bytes cut to 64") << "fx_name200" << patternName(64);
    QTest::newRow("nothing written") << "fx_silent_names" << QByteArray();
}

void TestVstPluginHost::names() {
    QFETCH(QString, plugin);
    QFETCH(QByteArray, expected);
    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin(plugin)), 0);
    const QString effectName = host.effectName();
    const QString paramName = host.paramName(1);
    QCOMPARE(effectName, QString::fromUtf8(expected));
    QCOMPARE(paramName, QString::fromUtf8(expected));
    // Counts bytes after converting back, as the character count is one lower because of the
    // two-byte "é".
    QCOMPARE(effectName.toUtf8().size(), expected.size());
    // QString compares null and empty as equal, so the row with nothing written needs this check
    // of its own.
    QVERIFY(!effectName.isNull());
}

void TestVstPluginHost::callbackAnswers_data() {
    QTest::addColumn<int>("opcode");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("answer");

    QTest::newRow("version") << 1 << QByteArray() << qint64(2);
    QTest::newRow("automate ignored") << 0 << QByteArray() << qint64(0);
    // With no effect record there is nowhere to send the rate or the block size, so both requests
    // just answer 0.
    QTest::newRow("sample rate") << 16 << QByteArray() << qint64(0);
    QTest::newRow("block size") << 17 << QByteArray() << qint64(0);
    QTest::newRow("language") << 38 << QByteArray() << qint64(1);
    QTest::newRow("36") << 36 << QByteArray() << qint64(0);
    QTest::newRow("39") << 39 << QByteArray() << qint64(0);
    QTest::newRow("1000") << 1000 << QByteArray() << qint64(0);
    QTest::newRow("negative") << -1 << QByteArray() << qint64(0);
    // The abilities must match letter for letter: the rows below drop a letter, add one or change
    // the case, which rules out comparing by prefix or ignoring case.
    QTest::newRow("canDo sendVstEvents") << 37 << QByteArray("sendVstEvents") << qint64(1);
    QTest::newRow("canDo sendVstMidiEvent") << 37 << QByteArray("sendVstMidiEvent") << qint64(1);
    QTest::newRow("canDo supplyIdle") << 37 << QByteArray("supplyIdle") << qint64(1);
    QTest::newRow("canDo one letter less") << 37 << QByteArray("sendVstEvent") << qint64(0);
    QTest::newRow("canDo one letter more") << 37 << QByteArray("sendVstEventss") << qint64(0);
    QTest::newRow("canDo other case") << 37 << QByteArray("SendVstEvents") << qint64(0);
    QTest::newRow("canDo midi, one less") << 37 << QByteArray("sendVstMidiEven") << qint64(0);
    QTest::newRow("canDo idle, other case") << 37 << QByteArray("supplyidle") << qint64(0);
    // An empty but non-null array passes a pointer to a terminating zero; the null array in the
    // last row passes a null pointer. Neither may be read as a known ability.
    QTest::newRow("canDo empty") << 37 << QByteArray("") << qint64(0);
    QTest::newRow("canDo other") << 37 << QByteArray("receiveVstEvents") << qint64(0);
    QTest::newRow("canDo no text") << 37 << QByteArray() << qint64(0);
}

void TestVstPluginHost::callbackAnswers() {
    QFETCH(int, opcode);
    QFETCH(QByteArray, text);
    QFETCH(qint64, answer);
    void* ptr = text.isNull() ? nullptr : text.data();
    QCOMPARE(qint64(hostCallback(nullptr, opcode, 0, 0, ptr, 0.0f)), answer);
}

void TestVstPluginHost::callbackSetsRateAndBlockOnItsArgument() {
    // All fields but the magic and the dispatcher stay zero, so the callback has to manage with
    // these two.
    vst2::AEffect record{};
    record.magic = vst2::kVstMagic;
    record.dispatcher = &recordingDispatcher;
    received.clear();

    // The 3, 4 and 5 are there to be ignored: the requests sent to the record must have their own
    // index, value and float, not copies of the caller's.
    QCOMPARE(hostCallback(&record, vst2::kHostGetSampleRate, 3, 4, nullptr, 5.0f), std::intptr_t(0));
    QCOMPARE(hostCallback(&record, vst2::kHostGetBlockSize, 3, 4, nullptr, 5.0f), std::intptr_t(0));
    // A failed comparison ends the test here, which keeps the element accesses below within range.
    QCOMPARE(received.size(), 2);
    QCOMPARE(received[0].opcode, 10);
    QCOMPARE(received[0].index, 0);
    QCOMPARE(received[0].value, qint64(0));
    QVERIFY(!received[0].ptr);
    // The rate travels in the float argument, the block size below in the value, and the argument
    // not used is 0 in each case.
    QCOMPARE(received[0].opt, 44100.0f);
    QCOMPARE(received[1].opcode, 11);
    QCOMPARE(received[1].index, 0);
    QCOMPARE(received[1].value, qint64(512));
    QVERIFY(!received[1].ptr);
    QCOMPARE(received[1].opt, 0.0f);

    // Other requests send nothing; nor does anything go to a record without the magic.
    hostCallback(&record, vst2::kHostVersion, 0, 0, nullptr, 0.0f);
    // The dispatcher pointer is still valid, so the magic alone must hold the requests back; the
    // count stays at 2.
    record.magic = 0;
    hostCallback(&record, vst2::kHostGetSampleRate, 0, 0, nullptr, 0.0f);
    hostCallback(&record, vst2::kHostGetBlockSize, 0, 0, nullptr, 0.0f);
    QCOMPARE(received.size(), 2);
}

void TestVstPluginHost::pluginAsksRateAndBlock() {
    FixtureLog log;
    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin("fx_rate_query")), 0);
    log.clear();
    // The fixture puts its questions to the host while it handles this request.
    QCOMPARE(host.vendorVersion(), 1);
    // The rate is sent from inside the callback, so its dispatcher line comes before the line with
    // the callback's answer, which the fixture writes once the call has returned. The same holds
    // for the block size.
    QCOMPARE(log.lines(), (QStringList{
                              QStringLiteral("dispatcher 49 0 0 null 0"),
                              QStringLiteral("dispatcher 10 0 0 null 44100"),
                              QStringLiteral("host self 16 0 0 null 0 -> 0"),
                              QStringLiteral("dispatcher 11 0 512 null 0"),
                              QStringLiteral("host self 17 0 0 null 0 -> 0"),
                          }));
}

void TestVstPluginHost::pluginAsksCanDo() {
    FixtureLog log;
    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin("fx_cando")), 0);
    log.clear();
    host.vendorVersion();
    // "host self" marks calls in which the plug-in passes its own record, followed by the ability
    // asked for and the answer. The version request comes first because the questions are asked
    // while it runs.
    QCOMPARE(log.lines(), (QStringList{
                              QStringLiteral("dispatcher 49 0 0 null 0"),
                              QStringLiteral("host self 37 0 0 sendVstEvents 0 -> 1"),
                              QStringLiteral("host self 37 0 0 sendVstMidiEvent 0 -> 1"),
                              QStringLiteral("host self 37 0 0 supplyIdle 0 -> 1"),
                              QStringLiteral("host self 37 0 0 sendVstEvent 0 -> 0"),
                              QStringLiteral("host self 37 0 0 sendVstEventss 0 -> 0"),
                              QStringLiteral("host self 37 0 0 SendVstEvents 0 -> 0"),
                              QStringLiteral("host self 37 0 0 supplyidle 0 -> 0"),
                              QStringLiteral("host self 37 0 0 receiveVstEvents 0 -> 0"),
                          }));
}

void TestVstPluginHost::pluginCallsHostFromEntryPoint() {
    FixtureLog log;
    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin("fx_early_host")), 0);
    // The record does not exist for the host until the entry point returns, so the plug-in passes
    // null. The host must still answer, with no rate or block request in between, and send its
    // open request only after the entry point is done.
    QCOMPARE(log.lines(), (QStringList{
                              QStringLiteral("entry main"),
                              QStringLiteral("host null 1 0 0 null 0 -> 2"),
                              QStringLiteral("host null 16 0 0 null 0 -> 0"),
                              QStringLiteral("host null 17 0 0 null 0 -> 0"),
                              QStringLiteral("host null 37 0 0 supplyIdle 0 -> 1"),
                              QStringLiteral("host null 38 0 0 null 0 -> 1"),
                              kOpen,
                          }));
}

QTEST_GUILESS_MAIN(TestVstPluginHost)
#include "tst_vstpluginhost.moc"
