/*
 * Runs the window's four preset writers, WriteProgram, WriteBank, WriteProgramChunk and
 * WriteBankChunk, and compares their output with records built separately through PresetBytes. A
 * test describes a plug-in to a MainDialog, fills parameter rows where it needs known values,
 * passes a writer to writeFile and checks the bytes read back. The description comes first because
 * it sets the number of parameter rows and, for a chunk plug-in, loads the library. Tests that
 * look at the plug-in's side clear the fixture log after this setup, so the log holds only what
 * the writer asked for. The refusal test replaces the file with a device that stops accepting
 * bytes at a limit.
 */
#include "FailingDevice.h"
#include "FixtureLog.h"
#include "ForeignLeaks.h"
#include "MainDialogTestAccess.h"
#include "TestPaths.h"
#include "tests/preset/PresetBytes.h"

#include "host/VstPluginHost.h"
#include "params/ParamManager.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

namespace {

using Writer = std::function<bool(MainDialog&, QIODevice*)>;

ParamSetting constant(float value) {
    ParamSetting s;
    s.mode = Constant;
    s.val = value;
    return s;
}

ParamSetting uniform(float min, float max) {
    ParamSetting s;
    s.mode = Uniform;
    s.min = min;
    s.max = max;
    return s;
}

// The constant value given to parameter i in the tests below: exact in binary, distinct per parameter.
float valueOf(int i) {
    // The pattern has a period of eight: i = 0 gives 0.0625, i = 7 gives 0.9375 and i = 8 gives
    // 0.0625 again. Sums of such binary fractions have no rounding error, so they can be compared
    // bit for bit and print as short decimals in the log.
    return 0.125f * float(i % 8) + 0.0625f;
}

// Puts four big-endian bytes together into a word and copies its bits into a float, so 3E 80 00 00
// gives 0.25. The cast to unsigned char matters where char is signed: a byte such as 0x80 would
// otherwise be sign-extended and overwrite the higher bits. At least four bytes must follow
// offset.
float floatAt(const QByteArray& bytes, int offset) {
    std::uint32_t bits = 0;
    for (int k = 0; k < 4; ++k)
        bits = (bits << 8) | static_cast<unsigned char>(bytes.at(offset + k));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// An "FxCk" record as the format describes it, built field by field.
void expectProgram(PresetBytes& out, const char* id, int version, int number, const QVector<float>& values) {
    // The size field counts what follows it: 20 bytes of tags and numbers, 28 of name and 4 per
    // value. Ten values give 48 + 40 = 88 in a record of 96 bytes, because the tag and the size
    // field themselves are left out. Exactly four bytes are read from id, zeros included, so id
    // must point to at least four.
    out.text("CcnK").be32(48 + 4 * values.size()).text("FxCk").be32(1).raw(QByteArray(id, 4)).be32(version);
    out.be32(values.size()).name("OXL " + QByteArray::number(number));
    for (float v : values)
        out.f32(v);
}

// The fixture's own chunk record for one program: index, name length, name, values.
void expectChunkProgram(PresetBytes& out, int index, const QByteArray& name, const QVector<float>& values) {
    // The name is stored with its length and without padding, so records differ in size: with four
    // values, "OXL 1" makes 4 + 4 + 5 + 16 = 33 bytes and an empty name 24.
    out.be32(index).be32(name.size()).raw(name);
    for (float v : values)
        out.f32(v);
}

} // namespace

// Lets a Writer travel through a test data column and QFETCH. The macro specialises a Qt template
// and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Writer)

// The four preset writers of the window, byte for byte, with the plug-in's side of the chunk kinds.
class TestPresetWriters : public QObject {
    Q_OBJECT

    QTemporaryDir workDir;

    // Hands a description to the window through its own signal. The slots get the address of a
    // local copy, which is valid only until emit returns and keeps the caller's description
    // unchanged.
    static void describe(MainDialog& w, const FxHeaderStruct& d) {
        FxHeaderStruct copy = d;
        emit w.validHeader(&copy);
    }

    // setParam counts parameters from 1, while valueOf and the values in the file count from 0,
    // hence i + 1. Call it after describe, which gives the window its parameter rows.
    static void setConstants(MainDialog& w, int count) {
        for (int i = 0; i < count; ++i)
            MainDialogTestAccess(w).params()->setParam(i + 1, constant(valueOf(i)));
    }

    // The values a writer should put out after setConstants with the same count, in file order.
    static QVector<float> constants(int count) {
        QVector<float> values;
        for (int i = 0; i < count; ++i)
            values << valueOf(i);
        return values;
    }

    // Writes through a real file and gives back what landed on disk.
    QByteArray writeFile(MainDialog& w, const Writer& writer, bool* result) {
        // Every call reuses the same path. Truncate empties the file first, so a short result
        // cannot carry the tail of a longer one before it.
        const QString path = QDir(workDir.path()).filePath("out.bin");
        QFile file(path);
        // If the file cannot be opened, *result keeps the caller's value. Callers therefore preset
        // it to the outcome their check rejects: false where the write should succeed, true where
        // it should be refused.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return "could not open";
        *result = writer(w, &file);
        // Closing flushes QFile's buffer, so the second open reads what reached the disk; the same
        // object also cannot be opened again while it is open.
        file.close();
        if (!file.open(QIODevice::ReadOnly))
            return "could not reopen";
        return file.readAll();
    }

    // Matches the fx_chunk fixture, which has four parameters. The version 7 and the count 4 come
    // back as fields in the expected headers below.
    static FxHeaderStruct chunkDescription() {
        return FxHeaderStruct{"OxlChunk", "ChNk", 7, 4, true, fixturePlugin("fx_chunk")};
    }

private slots:
    void initTestCase() {
        Q_INIT_RESOURCE(oxlumen);
        // Relative paths used by the window now lead into the temporary folder, which is deleted
        // together with the test object.
        QVERIFY(QDir::setCurrent(workDir.path()));
    }

    void program_data() {
        QTest::addColumn<QString>("fxId");
        QTest::addColumn<QByteArray>("idBytes");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("number");
        QTest::newRow("10 parameters") << "ABCD" << QByteArray("ABCD") << 1000 << 10 << 1;
        QTest::newRow("one parameter, negative version") << "WxYz" << QByteArray("WxYz") << -1 << 1 << 1;
        // The explicit length keeps the two zeros; built from the literal alone, the QByteArray
        // would end after "AB".
        QTest::newRow("short ID padded with zeros") << "AB" << QByteArray("AB\0\0", 4) << 3 << 3 << 1;
        // The largest 32-bit signed number gives the name "OXL 2147483647", 14 characters, which
        // still fits the 28-byte name field.
        QTest::newRow("large number") << "PaRm" << QByteArray("PaRm") << 2 << 2 << 2147483647;
    }

    void program() {
        QFETCH(QString, fxId);
        QFETCH(QByteArray, idBytes);
        QFETCH(int, version);
        QFETCH(int, count);
        QFETCH(int, number);
        MainDialog w;
        describe(w, FxHeaderStruct{"Named", fxId, version, count, false, QString()});
        // A description without the chunk flag loads no plug-in, so the writer has to work from
        // the description and the parameter rows alone.
        QVERIFY(!MainDialogTestAccess(w).host()->isLoaded());
        setConstants(w, count);

        bool result = false;
        const QByteArray bytes = writeFile(
            w, [number](MainDialog& d, QIODevice* dev) { return d.WriteProgram(dev, number); }, &result);
        QVERIFY(result);
        PresetBytes expected;
        expectProgram(expected, idBytes.constData(), version, number, constants(count));
        QCOMPARE(bytes, expected.bytes);
        // A check of the length that does not rely on PresetBytes: 8 bytes of tag and size, 48 of
        // header and name, then 4 per value.
        QCOMPARE(bytes.size(), 56 + 4 * count);
    }

    void programOfTenParametersIs96Bytes() {
        MainDialog w;
        describe(w, FxHeaderStruct{"Named", "ABCD", 1, 10, false, QString()});
        // Only the first parameter is set, so only the first value is compared below; the other
        // nine count towards the size alone.
        MainDialogTestAccess(w).params()->setParam(1, constant(0.25f));
        bool result = false;
        const QByteArray bytes = writeFile(
            w, [](MainDialog& d, QIODevice* dev) { return d.WriteProgram(dev, 1); }, &result);
        QVERIFY(result);
        QCOMPARE(bytes.size(), 96);
        // 0x58 is 88, the 96 bytes of the file less the tag and the size field.
        QCOMPARE(bytes.mid(4, 4), QByteArray("\x00\x00\x00\x58", 4));
        // Five characters and 23 zeros fill the 28 bytes of the name.
        QCOMPARE(bytes.mid(28, 28), QByteArray("OXL 1").append(QByteArray(23, '\0')));
        // 0.25 as a big-endian IEEE 754 float, the first value after the 56 bytes of header and
        // name.
        QCOMPARE(bytes.mid(56, 4), QByteArray("\x3E\x80\x00\x00", 4));
    }

    void bankOfConstants() {
        MainDialog w;
        describe(w, FxHeaderStruct{"Named", "BnKs", 42, 3, false, QString()});
        setConstants(w, 3);
        bool result = false;
        const QByteArray bytes = writeFile(
            w, [](MainDialog& d, QIODevice* dev) { return d.WriteBank(dev, 4); }, &result);
        QVERIFY(result);
        PresetBytes expected;
        // The bank header takes 156 bytes, of which 148 follow the size field. Each of the four
        // programs adds 56 + 12 = 68, so the field holds 148 + 272 = 420 and the file has 428
        // bytes.
        expected.text("CcnK").be32(148 + 4 * (56 + 12)).text("FxBk").be32(1).text("BnKs").be32(42).be32(4);
        expected.zeros(128);
        // Programs in a bank are numbered from 0, so their names run from "OXL 0" to "OXL 3".
        for (int p = 0; p < 4; ++p)
            expectProgram(expected, "BnKs", 42, p, constants(3));
        QCOMPARE(bytes, expected.bytes);
    }

    // Ten programs of ten parameters: constant rows repeat, uniform rows are drawn anew in every program.
    void bankDrawsEveryProgramAnew() {
        MainDialog w;
        describe(w, FxHeaderStruct{"Named", "ABCD", 1000, 10, false, QString()});
        ParamManager* params = MainDialogTestAccess(w).params();
        params->setParam(1, constant(0.25f));
        // The ranges differ from row to row: i = 1 covers 0 to 0.55 and i = 9 about 0.089 to 0.95.
        // Each is at least 0.55 wide, which leaves room for plenty of distinct floats.
        for (int i = 1; i < 10; ++i)
            params->setParam(i + 1, uniform(0.1f * float(i - 1) / 9.0f, 0.5f + 0.05f * float(i)));
        bool result = false;
        const QByteArray bytes = writeFile(
            w, [](MainDialog& d, QIODevice* dev) { return d.WriteBank(dev, 10); }, &result);
        QVERIFY(result);
        // 156 bytes of bank header and ten programs of 96 each. The size field below holds 0x454 =
        // 1108, which is 8 less.
        QCOMPARE(bytes.size(), 1116);
        QCOMPARE(bytes.left(28), PresetBytes()
                                     .text("CcnK")
                                     .raw(QByteArray("\x00\x00\x04\x54", 4))
                                     .text("FxBk")
                                     .be32(1)
                                     .text("ABCD")
                                     .be32(1000)
                                     .be32(10)
                                     .bytes);
        QCOMPARE(bytes.mid(28, 128), QByteArray(128, '\0'));

        QSet<quint32> seen;
        for (int p = 0; p < 10; ++p) {
            // Program p starts after the bank header and p records of 96 bytes: program 2 at 156 +
            // 192 = 348. Its values begin 56 bytes further on.
            const int start = 156 + p * 96;
            PresetBytes head;
            head.text("CcnK").be32(88).text("FxCk").be32(1).text("ABCD").be32(1000).be32(10);
            head.name("OXL " + QByteArray::number(p));
            QCOMPARE(bytes.mid(start, 56), head.bytes);
            QCOMPARE(bytes.mid(start + 56, 4), QByteArray("\x3E\x80\x00\x00", 4));
            for (int i = 1; i < 10; ++i) {
                const ParamSetting s = params->param(i + 1);
                const float v = floatAt(bytes, start + 56 + 4 * i);
                QVERIFY2(v >= s.min && v <= s.max,
                         qPrintable(QString("program %1 parameter %2").arg(p).arg(i)));
                // Collects the raw bits instead of the float, so two draws count as one only when
                // their four bytes are equal.
                seen.insert(qFromBigEndian<quint32>(bytes.constData() + start + 56 + 4 * i));
            }
        }
        // 90 independent draws from wide ranges: a writer that reused one draw would give at most 9.
        QVERIFY2(seen.size() > 60, qPrintable(QString::number(seen.size())));
    }

    void largestBankSize() {
        MainDialog w;
        describe(w, FxHeaderStruct{"Named", "ABCD", 1, 100, false, QString()});
        bool result = false;
        const QByteArray bytes = writeFile(
            w, [](MainDialog& d, QIODevice* dev) { return d.WriteBank(dev, 1000); }, &result);
        QVERIFY(result);
        // 100 parameters make a program of 56 + 400 = 456 bytes, and 1000 of them after the
        // 156-byte header give 456156. The size field 0x6F5D4 is 456148, again 8 less.
        QCOMPARE(bytes.size(), 456156);
        QCOMPARE(bytes.mid(4, 4), QByteArray("\x00\x06\xF5\xD4", 4));
        // Steps back one whole program from the end and 28 bytes into it, to the name. The eighth
        // byte shows that the name ends after the three digits.
        QCOMPARE(bytes.mid(bytes.size() - 456 + 28, 8), QByteArray("OXL 999\0", 8));
    }

    void programChunk() {
        FixtureLog log;
        MainDialog w;
        describe(w, chunkDescription());
        QVERIFY(MainDialogTestAccess(w).host()->isLoaded());
        setConstants(w, 4);
        // Drops what loading and setup logged, so the comparison at the end sees the writer's
        // requests only.
        log.clear();

        bool result = false;
        const QByteArray bytes = writeFile(
            w, [](MainDialog& d, QIODevice* dev) { return d.WriteProgramChunk(dev, 1); }, &result);
        QVERIFY(result);
        PresetBytes chunk;
        chunk.text("OxPC");
        expectChunkProgram(chunk, 1, "OXL 1", constants(4));
        PresetBytes expected;
        // After the size field come 20 bytes of tags and numbers, 28 of name and 4 of chunk
        // length, together 52. The chunk here has 4 + 33 = 37 bytes, so the field holds 89 and the
        // file 97 bytes.
        expected.text("CcnK").be32(52 + chunk.bytes.size()).text("FPCh").be32(1).text("ChNk").be32(7).be32(4);
        // The file header carries the name "Oxlumen 1", while the program inside the chunk is
        // named "OXL 1".
        expected.name("Oxlumen 1").be32(chunk.bytes.size()).raw(chunk.bytes);
        QCOMPARE(bytes, expected.bytes);

        // Program 1 is made current, as a bank makes each of its programs, filled and named.
        QCOMPARE(log.lines(),
                 QStringList({"dispatcher 2 0 1 null 0", "setParameter 0 0.0625", "setParameter 1 0.1875",
                              "setParameter 2 0.3125", "setParameter 3 0.4375",
                              "dispatcher 4 1 0 \"OXL 1\" 0", "dispatcher 23 1 0 ptr 0"}));
    }

    void programChunkLoadsBack_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<float>("tolerance");
        // A plug-in that ignores new names and loads the chunk of its unnamed start-up program wrong.
        QTest::newRow("factory fixture") << fixturePlugin("fx_chunk_factory") << 0.0f;
        // amsynth keeps a value as text with six digits in its chunk.
        QTest::newRow("amsynth") << realPlugin("amsynth_vst.so") << 1e-5f;
        // One program: none is selected or named.
        QTest::newRow("ZynAddSubFX") << realPlugin("ZynAddSubFX.so") << 0.0f;
    }

    // The chunk written loads into a fresh instance with every value the plug-in reported after the push.
    void programChunkLoadsBack() {
        QFETCH(QString, library);
        QFETCH(float, tolerance);
        OXL_REQUIRE_REAL_PLUGIN(library);
        // Declared ahead of the window and both hosts, so it is destroyed after them. The optional
        // gives it function scope although it is filled only for libraries outside the fixture
        // folder.
        std::optional<ForeignLeaks> ignored;
        if (!library.startsWith(OXL_PLUGIN_DIR "/"))
            ignored.emplace();
        // amsynth keeps its files under the home folder; a fresh one keeps the test off the real one.
        QVERIFY(QDir(workDir.path()).mkpath(".local/share"));
        // Set before the first load, since a plug-in may look up its home folder as soon as it
        // starts.
        qputenv("HOME", workDir.path().toLocal8Bit());
        MainDialog w;
        MainDialogTestAccess access(w);
        // Loads the library once just to read its ID and parameter count, so that the description
        // fits whichever plug-in is tested. Both are read before unload.
        VstPluginHost probe;
        QCOMPARE(probe.load(library), 0);
        // Four characters and a terminating zero, which fromLatin1 needs to find the end.
        char id[5];
        idToChars(probe.uniqueId(), id);
        const FxHeaderStruct d{"any", QString::fromLatin1(id), 0, probe.numParams(), true, library};
        probe.unload();
        describe(w, d);
        VstPluginHost* host = access.host();
        QVERIFY(host->isLoaded());
        for (int i = 0; i < d.numParams; ++i)
            access.params()->setParam(i + 1, uniform(0.1f, 0.9f));

        bool result = false;
        const QByteArray bytes = writeFile(
            w, [](MainDialog& dialog, QIODevice* dev) { return dialog.WriteProgramChunk(dev, 1); }, &result);
        QVERIFY(result);
        // Takes the values the plug-in reports after the write, not those drawn: a plug-in may
        // round what it is given, and its chunk can only hold what it kept.
        QVector<float> reported(d.numParams);
        for (int i = 0; i < d.numParams; ++i)
            reported[i] = host->getParameter(i);

        // The chunk length stands at offset 56, after 28 bytes of header and 28 of name; the chunk
        // itself starts at 60.
        const qint32 size = qFromBigEndian<qint32>(bytes.constData() + 56);
        QCOMPARE(bytes.size(), 60 + size);
        VstPluginHost fresh;
        QCOMPARE(fresh.load(library), 0);
        fresh.setProgramChunk(bytes.constData() + 60, size);
        for (int i = 0; i < d.numParams; ++i)
            QVERIFY2(std::fabs(fresh.getParameter(i) - reported.at(i)) <= tolerance,
                     qPrintable(QStringLiteral("parameter %1: %2 loaded, %3 pushed")
                                    .arg(i)
                                    .arg(fresh.getParameter(i))
                                    .arg(reported.at(i))));
    }

    void bankChunk_data() {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("generated");
        // Asking for 1000 programs has to yield 16, in the header as well as in the plug-in's log.
        QTest::newRow("limited to the plug-in's 16 programs") << 1000 << 16;
        QTest::newRow("fewer than the plug-in has") << 3 << 3;
    }

    void bankChunk() {
        QFETCH(int, asked);
        QFETCH(int, generated);
        FixtureLog log;
        MainDialog w;
        MainDialogTestAccess access(w);
        describe(w, chunkDescription());
        setConstants(w, 4);
        log.clear();

        bool result = false;
        const QByteArray bytes = writeFile(
            w, [asked](MainDialog& d, QIODevice* dev) { return d.WriteBankChunk(dev, asked); }, &result);
        QVERIFY(result);

        // The bank chunk covers all 16 programs; those beyond the count keep their empty names and zeros.
        PresetBytes chunk;
        // The last field is the program left current. The writer selects the programs in turn, so
        // it is 15 after 16 programs and 2 after 3.
        chunk.text("OxBC").be32(16).be32(generated - 1);
        for (int p = 0; p < 16; ++p) {
            if (p < generated)
                expectChunkProgram(chunk, p, "OXL " + QByteArray::number(p), constants(4));
            else
                expectChunkProgram(chunk, p, QByteArray(), QVector<float>(4, 0.0f));
        }
        PresetBytes expected;
        // 20 bytes of tags and numbers, 128 zeros and the 4-byte chunk length follow the size
        // field, 152 in all. With three programs the chunk has 12 + 3 * 33 + 13 * 24 = 423 bytes,
        // so the field holds 575.
        expected.text("CcnK").be32(152 + chunk.bytes.size()).text("FBCh").be32(1).text("ChNk").be32(7);
        // The header gives the number of programs generated, even though the chunk holds all 16.
        expected.be32(generated).zeros(128).be32(chunk.bytes.size()).raw(chunk.bytes);
        QCOMPARE(bytes, expected.bytes);

        QStringList requests;
        // Each program is selected, filled and then named before the next one is selected: six
        // requests per program, 96 for 16 programs.
        for (int p = 0; p < generated; ++p) {
            requests << QString("dispatcher 2 0 %1 null 0").arg(p);
            for (int i = 0; i < 4; ++i)
                requests << QString("setParameter %1 %2").arg(i).arg(double(valueOf(i)));
            requests << QString("dispatcher 4 %1 0 \"OXL %1\" 0").arg(p);
        }
        // The chunk is requested once, after the last program is filled, so that it contains them
        // all. Its first argument is 0 here and 1 in the program chunk test.
        requests << "dispatcher 23 0 0 ptr 0";
        QCOMPARE(log.lines(), requests);

        QCOMPARE(access.progressBar()->minimum(), 0);
        // One step per program and one more: 17 for 16 programs. The bar has to end at its
        // maximum.
        QCOMPARE(access.progressBar()->maximum(), generated + 1);
        QCOMPARE(access.progressBar()->value(), generated + 1);
    }

    void bankChunkWithoutPrograms_data() {
        QTest::addColumn<QString>("library");
        QTest::newRow("plug-in without programs") << fixturePlugin("fx_chunk_noprog");
        QTest::newRow("no plug-in loaded") << QDir(workDir.path()).filePath("missing.so");
    }

    void bankChunkWithoutPrograms() {
        QFETCH(QString, library);
        FixtureLog log;
        MainDialog w;
        MainDialogTestAccess access(w);
        describe(w, FxHeaderStruct{"OxlChunkNoProg", "ChN0", 1, 4, true, library});
        log.clear();
        // Marker values: a writer that touched the progress bar before refusing would change the
        // 50 or the 20 checked below.
        access.progressBar()->setRange(0, 50);
        access.progressBar()->setValue(20);

        bool result = true;
        const QByteArray bytes = writeFile(
            w, [](MainDialog& d, QIODevice* dev) { return d.WriteBankChunk(dev, 10); }, &result);
        QVERIFY(!result);
        QCOMPARE(bytes, QByteArray());
        // The refusal comes before any request to the plug-in, just as it comes before the first
        // byte of the file.
        QCOMPARE(log.lines(), QStringList());
        QCOMPARE(access.progressBar()->maximum(), 50);
        QCOMPARE(access.progressBar()->value(), 20);
    }

    // A stored description that claims more parameters than the loaded plug-in has (6 against 4): the chunk
    // writers push values only into the plug-in's own parameters.
    void chunkWritersStayWithinThePluginsParameters_data() {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<int>("programs");
        QTest::newRow("program chunk")
            << Writer([](MainDialog& d, QIODevice* dev) { return d.WriteProgramChunk(dev, 1); }) << 1;
        QTest::newRow("bank chunk") << Writer([](MainDialog& d, QIODevice* dev) {
            return d.WriteBankChunk(dev, 10);
        }) << 10;
    }

    void chunkWritersStayWithinThePluginsParameters() {
        QFETCH(Writer, writer);
        QFETCH(int, programs);
        FixtureLog log;
        MainDialog w;
        FxHeaderStruct stale = chunkDescription();
        stale.numParams = 6;
        describe(w, stale);
        // Shows that the window did take over the count of 6. With only four rows there would be
        // no surplus values to hold back, and the test would prove nothing.
        QCOMPARE(MainDialogTestAccess(w).params()->rowCount(), 6);
        setConstants(w, 6);
        log.clear();
        bool result = false;
        writeFile(w, writer, &result);
        QVERIFY(result);
        QStringList expected;
        // p only repeats the block: four lines for the single program, 40 for the bank of ten.
        for (int p = 0; p < programs; ++p)
            for (int i = 0; i < 4; ++i)
                expected << QStringLiteral("setParameter %1 %2").arg(i).arg(double(valueOf(i)));
        QCOMPARE(log.lines().filter(QRegularExpression("^setParameter ")), expected);
    }

    void refusedWrites_data() {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<bool>("chunk");
        QTest::addColumn<qint64>("limit");
        // Stored as Writer because a data column accepts only its declared type; a bare lambda has
        // a type of its own.
        const Writer program = [](MainDialog& d, QIODevice* dev) { return d.WriteProgram(dev, 1); };
        const Writer bank = [](MainDialog& d, QIODevice* dev) { return d.WriteBank(dev, 10); };
        const Writer programChunk = [](MainDialog& d, QIODevice* dev) { return d.WriteProgramChunk(dev, 1); };
        const Writer bankChunk = [](MainDialog& d, QIODevice* dev) { return d.WriteBankChunk(dev, 10); };
        // With four parameters a program has 72 bytes. A limit of 30 cuts inside the name and 59
        // inside the first value, or inside the chunk length in the chunk variant.
        for (qint64 limit : {qint64(0), qint64(30), qint64(59)}) {
            QTest::addRow("program, %lld bytes", limit) << program << false << limit;
            QTest::addRow("program chunk, %lld bytes", limit) << programChunk << true << limit;
        }
        // 100 falls in the zeros of the bank header and 156 right at its end. 500 is 156 + 4 * 72
        // + 56, the point in the fifth program where its values begin.
        for (qint64 limit : {qint64(0), qint64(100), qint64(156), qint64(500)})
            QTest::addRow("bank, %lld bytes", limit) << bank << false << limit;
        // 156 stops just before the chunk length, and 200 lies within the chunk, which starts at
        // 160.
        for (qint64 limit : {qint64(0), qint64(156), qint64(200)})
            QTest::addRow("bank chunk, %lld bytes", limit) << bankChunk << true << limit;
    }

    void refusedWrites() {
        QFETCH(Writer, writer);
        QFETCH(bool, chunk);
        QFETCH(qint64, limit);
        MainDialog w;
        if (chunk)
            describe(w, chunkDescription());
        else
            describe(w, FxHeaderStruct{"Named", "ABCD", 1, 4, false, QString()});
        FailingDevice device(limit);
        QVERIFY(!writer(w, &device));
        // Everything up to the limit must have arrived, so a writer that gives up early fails too.
        QCOMPARE(device.accepted().size(), int(limit));
        // The first refusal ends the file: nothing more is handed over after it.
        QCOMPARE(device.failedWrites(), 1);
    }
};

QTEST_MAIN(TestPresetWriters)
#include "tst_presetwriters.moc"
