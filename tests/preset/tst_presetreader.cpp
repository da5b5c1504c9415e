/*
 * Builds small preset files byte by byte and checks the status and header fields that PresetReader
 * gives for them. Helpers make value and chunk files, data tables pair them with expected results,
 * and read() passes each row to the reader from a file on disk and then straight from memory.
 * Further tests cut a file at each length, check where the reader leaves the device, and read back
 * what PresetWriter wrote. In a value bank the expected fields come from its first program, not
 * from the bank's own header.
 */
#include "PresetBytes.h"

#include "preset/PresetReader.h"
#include "preset/PresetWriter.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdint>

using Status = PresetReader::Status;
// QTest stores data columns by metatype, so the status can be a column and be fetched again only
// because its enum is declared here.
Q_DECLARE_METATYPE(PresetReader::Status)

namespace {

// A value program's fields, then a name and two values the reader must not need.
QByteArray valueProgram(const QByteArray& id, const QByteArray& version, std::uint32_t numParams) {
    PresetBytes b;
    // The size field counts what follows the first 8 bytes: 20 bytes of fields, 28 of name and 8
    // for the two floats. numParams is written as given, so a row may claim 200 parameters while
    // two values follow.
    b.text("CcnK").be32(48 + 8).text("FxCk").be32(1).raw(id).raw(version).be32(numParams).name("OXL 1");
    b.f32(0.5f).f32(0.25f);
    return b.bytes;
}

// A value bank whose own header fields differ from its first program's.
QByteArray valueBank(const QByteArray& firstProgram) {
    PresetBytes b;
    // Seven 4-byte fields and 128 zeros put the first program at offset 156. The size leaves out
    // the first 8 bytes, hence 148, plus two programs of 64 bytes each. The 2 is the number of
    // programs and stands where a program has its parameter count.
    b.text("CcnK").be32(148 + 2 * 64).text("FxBk").be32(1).text("ZZZZ").be32(99).be32(2).zeros(128);
    // The second program has its own ID, so a reader that went one program too far would show
    // QQQQ.
    b.raw(firstProgram).raw(valueProgram("QQQQ", QByteArray::fromHex("00000063"), 2));
    return b.bytes;
}

QByteArray chunkProgram() {
    PresetBytes b;
    // 52 is 20 bytes of fields, 28 of name and 4 for the chunk length; the chunk itself adds 3.
    b.text("CcnK").be32(52 + 3).text("FPCh").be32(1).text("ABCD").be32(1).be32(4).name("Oxlumen 1");
    b.be32(3).text("xyz");
    return b.bytes;
}

QByteArray chunkBank() {
    PresetBytes b;
    // As in chunkProgram, but 128 zeros take the place of the 28-byte name: 20 + 128 + 4 = 152.
    b.text("CcnK").be32(152 + 3).text("FBCh").be32(1).text("ABCD").be32(1).be32(4).zeros(128);
    b.be32(3).text("xyz");
    return b.bytes;
}

// 0x3e8 is 1000, stored big-endian like the other numbers.
const QByteArray kVersion1000 = QByteArray::fromHex("000003e8");

} // namespace

class TestPresetReader : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void shortFilesAtEveryCut_data();
    void shortFilesAtEveryCut();
    void readsOnlyTheFieldsItTakes();
    void readsBackWhatTheWriterWrote_data();
    void readsBackWhatTheWriterWrote();
};

void TestPresetReader::read_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("fxId");
    QTest::addColumn<int>("fxVersion");
    QTest::addColumn<int>("numParams");

    const QByteArray program = valueProgram("ABCD", kVersion1000, 200);
    QTest::newRow("value program") << program << Status::Ok << "ABCD" << 1000 << 200;
    // 0x180 is 256 + 128 = 384. ZZZZ, 99 or 2 in the result would mean that the bank's header was
    // read instead.
    QTest::newRow("value bank: first program's fields")
        << valueBank(valueProgram("WXYZ", QByteArray::fromHex("00000180"), 7)) << Status::Ok << "WXYZ" << 384
        << 7;
    // The version is a signed 32-bit number, so all bits set reads as -1.
    QTest::newRow("version -1") << valueProgram("ABCD", QByteArray::fromHex("ffffffff"), 1) << Status::Ok
                                << "ABCD" << -1 << 1;
    // 0xfffffffe is -2 in two's complement. The reader hands the count on as it stands and still
    // reports Ok, so range checks fall to its callers.
    QTest::newRow("parameter count -2")
        << valueProgram("ABCD", kVersion1000, 0xfffffffe) << Status::Ok << "ABCD" << 1000 << -2;
    // The bytes are A, B, zero, C; what follows the zero is dropped.
    QTest::newRow("ID cut at its zero byte")
        << valueProgram(QByteArray::fromHex("41420043"), kVersion1000, 3) << Status::Ok << "AB" << 1000 << 3;
    // An empty ID is still a successful read, so callers can't take it as a sign of failure.
    QTest::newRow("ID with leading zero")
        << valueProgram(QByteArray::fromHex("00414243"), kVersion1000, 3) << Status::Ok << "" << 1000 << 3;
    // c3 a9 is one character in UTF-8, so three bytes before the zero give a text of two
    // characters.
    QTest::newRow("ID in UTF-8") << valueProgram(QByteArray::fromHex("78c3a900"), kVersion1000, 3)
                                 << Status::Ok << QStringLiteral("x\u00e9") << 1000 << 3;
    // The bytes do hold ABCD, version 1 and count 4, yet the result has an empty ID and zeros:
    // fields are filled in for Status::Ok alone.
    QTest::newRow("chunk program") << chunkProgram() << Status::ChunkKind << "" << 0 << 0;
    QTest::newRow("chunk bank") << chunkBank() << Status::ChunkKind << "" << 0 << 0;

    QByteArray foreign = program;
    foreign.replace(8, 4, "FxXX");
    QTest::newRow("foreign format magic") << foreign << Status::ForeignKind << "" << 0 << 0;
    QByteArray lower = program;
    lower.replace(8, 4, "fxck");
    QTest::newRow("magic in the wrong case") << lower << Status::ForeignKind << "" << 0 << 0;
    // Ten bytes hold just two of the four magic bytes. With the kind still unknown, the file
    // counts as foreign, not as truncated.
    QTest::newRow("incomplete format magic") << program.left(10) << Status::ForeignKind << "" << 0 << 0;
    QTest::newRow("CcnK alone") << QByteArray("CcnK") << Status::ForeignKind << "" << 0 << 0;

    QByteArray notCcnK = program;
    notCcnK[0] = 'X';
    QTest::newRow("not CcnK") << notCcnK << Status::NotPreset << "" << 0 << 0;
    QTest::newRow("chunk magic in the wrong case")
        << QByteArray("ccnk").append(program.mid(4)) << Status::NotPreset << "" << 0 << 0;
    QTest::newRow("empty file") << QByteArray() << Status::NotPreset << "" << 0 << 0;
    QTest::newRow("three bytes") << QByteArray("Ccn") << Status::NotPreset << "" << 0 << 0;
    // The ID takes bytes 16 to 19, so 18 bytes cut it in half after a complete magic.
    QTest::newRow("ends in the ID") << program.left(18) << Status::Truncated << "" << 0 << 0;
    // Byte 100 lies in the zeros between 28 and 156, so running out while skipping has to be
    // noticed too.
    QTest::newRow("bank ends in the skipped bytes")
        << valueBank(program).left(100) << Status::Truncated << "" << 0 << 0;
}

void TestPresetReader::read() {
    QFETCH(QByteArray, bytes);
    QFETCH(Status, status);
    QFETCH(QString, fxId);
    QFETCH(int, fxVersion);
    QFETCH(int, numParams);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Bank rows go into this .fxp name as well, so the kind has to come from the bytes.
    QFile file(dir.filePath(QStringLiteral("in.fxp")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));

    const PresetReader::Result result = PresetReader::read(&file);
    QCOMPARE(result.status, status);
    QCOMPARE(result.fxId, fxId);
    QCOMPARE(result.fxVersion, fxVersion);
    QCOMPARE(result.numParams, numParams);

    // The overload for bytes in memory has to agree with the one for devices.
    const PresetReader::Result fromBytes = PresetReader::read(bytes);
    QCOMPARE(fromBytes.status, status);
    QCOMPARE(fromBytes.fxId, fxId);
}

void TestPresetReader::shortFilesAtEveryCut_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("fieldsEnd");
    const QByteArray program = valueProgram("ABCD", kVersion1000, 200);
    // The parameter count ends at byte 28. In a bank the first program starts at 156, which makes
    // it 156 + 28 = 184.
    QTest::newRow("program") << program << 28;
    QTest::newRow("bank") << valueBank(program) << 184;
}

void TestPresetReader::shortFilesAtEveryCut() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, fieldsEnd);
    for (int length = 0; length <= bytes.size(); ++length) {
        const PresetReader::Result result = PresetReader::read(bytes.left(length));
        // The order of the tests matters: under 4 bytes there is no CcnK, under 12 no complete
        // magic, and under fieldsEnd a field is missing. A bank of 100 bytes is thus Truncated,
        // one of 184 Ok.
        const Status expected = length < 4           ? Status::NotPreset
                                : length < 12        ? Status::ForeignKind
                                : length < fieldsEnd ? Status::Truncated
                                                     : Status::Ok;
        QVERIFY2(result.status == expected, qPrintable(QStringLiteral("length %1").arg(length)));
        if (expected == Status::Ok) {
            QCOMPARE(result.fxId, QStringLiteral("ABCD"));
            QCOMPARE(result.fxVersion, 1000);
            QCOMPARE(result.numParams, 200);
        }
    }
}

void TestPresetReader::readsOnlyTheFieldsItTakes() {
    const QByteArray program = valueProgram("ABCD", kVersion1000, 200);
    QBuffer programBuffer;
    // QBuffer ignores setData once it is open, so the data goes in first.
    programBuffer.setData(program);
    QVERIFY(programBuffer.open(QIODevice::ReadOnly));
    QCOMPARE(PresetReader::read(&programBuffer).status, Status::Ok);
    // The device is left right behind the parameter count; the name and the values stay unread.
    QCOMPARE(programBuffer.pos(), qint64(28));

    QBuffer bankBuffer;
    bankBuffer.setData(valueBank(program));
    QVERIFY(bankBuffer.open(QIODevice::ReadOnly));
    QCOMPARE(PresetReader::read(&bankBuffer).status, Status::Ok);
    QCOMPARE(bankBuffer.pos(), qint64(184));
}

void TestPresetReader::readsBackWhatTheWriterWrote_data() {
    QTest::addColumn<bool>("bank");
    QTest::newRow("program") << false;
    QTest::newRow("bank") << true;
}

void TestPresetReader::readsBackWhatTheWriterWrote() {
    QFETCH(bool, bank);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("written.fxb")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    FxHeaderStruct description;
    description.name = QStringLiteral("Fixture");
    description.fxId = QStringLiteral("ABCD");
    description.fxVersion = 1000;
    description.numParams = 200;
    PresetWriter writer(&file, description);
    const auto draw = [](int i) { return static_cast<float>(i) / 200.0f; };
    QVERIFY(bank ? writer.writeBank(10, draw) : writer.writeProgram(1, draw));
    // Closing flushes the buffered bytes, which the second open would otherwise not find on disk.
    file.close();

    QVERIFY(file.open(QIODevice::ReadOnly));
    const PresetReader::Result result = PresetReader::read(&file);
    QCOMPARE(result.status, Status::Ok);
    QCOMPARE(result.fxId, QStringLiteral("ABCD"));
    QCOMPARE(result.fxVersion, 1000);
    QCOMPARE(result.numParams, 200);
}

QTEST_GUILESS_MAIN(TestPresetReader)
#include "tst_presetreader.moc"
