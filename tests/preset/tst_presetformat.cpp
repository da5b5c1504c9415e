/*
 * Pins down, byte for byte, the four kinds of record PresetWriter produces: a program or a bank,
 * holding either single values or an opaque chunk. The writer gets a device and a description,
 * asks a callable for each parameter value, and writes to a temporary file or to a FailingDevice
 * that counts writes and can stop accepting bytes. Expected bytes are built separately with
 * PresetBytes or spelled out in hex. The remaining tests cover what must not happen: output for a
 * record that can't be represented, or further writes after a failed one.
 */
#include "Descriptions.h"
#include "FailingDevice.h"
#include "PresetBytes.h"

#include "preset/PresetWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QVector>
#include <QtTest>

#include <cstdint>
#include <limits>

namespace {

// Gives the k-th value drawn over the whole file, k + 0.25, and records the parameter indices asked for.
struct SequenceDraw {
    // Read by the tests after writing, so the writer has to call the caller's object and not a
    // copy of it.
    QVector<int> indices;
    float operator()(int index) {
        indices.append(index);
        // The index was appended just before, so size minus one is the zero-based k: the first
        // call gives 0.25 and the third 2.25. Such values are exact in a float while k is below
        // 2^22, far above the 100000 draws of the largest bank here.
        return static_cast<float>(indices.size() - 1) + 0.25f;
    }
};

// One "FxCk" record whose values continue the sequence at first.
QByteArray expectedProgram(int fxVersion, int numParams, int number, int first) {
    PresetBytes b;
    // The size field counts what follows the first eight bytes. A record takes 28 bytes of fields,
    // 28 of name and 4 per value, so 10 parameters give 96 bytes and a field of 88.
    b.text("CcnK").be32(std::uint32_t(48 + 4 * numParams)).text("FxCk").be32(1).text("ABCD");
    // The cast keeps the two's complement pattern of a negative version: -3 is stored as fffffffd.
    b.be32(std::uint32_t(fxVersion)).be32(std::uint32_t(numParams)).name("OXL " + QByteArray::number(number));
    for (int i = 0; i < numParams; ++i)
        b.f32(static_cast<float>(first + i) + 0.25f);
    return b.bytes;
}

// Gives an empty array when the file can't be opened, which the callers' size checks then report,
// as no record is that short.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Near the end of the data mid() returns fewer bytes than asked for, so a truncated record shows
// up as a shorter string and not as a read out of bounds.
QByteArray hex(const QByteArray& bytes, int offset, int size) {
    return bytes.mid(offset, size).toHex();
}

} // namespace

class TestPresetFormat : public QObject {
    Q_OBJECT
private slots:
    void floatField_data();
    void floatField();
    void intField_data();
    void intField();
    void idField_data();
    void idField();
    void programLiteral();
    void program_data();
    void program();
    void bank_data();
    void bank();
    void bankHandsOverOneRecordAtATime();
    void chunk_data();
    void chunk();
    void refusesUnrepresentableRecords_data();
    void refusesUnrepresentableRecords();
    void failingDeviceStopsAtEveryCut_data();
    void failingDeviceStopsAtEveryCut();
};

void TestPresetFormat::floatField_data() {
    QTest::addColumn<float>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("0.25") << 0.25f << QByteArray("3e800000");
    QTest::newRow("0.5") << 0.5f << QByteArray("3f000000");
    QTest::newRow("1.0") << 1.0f << QByteArray("3f800000");
    QTest::newRow("-2.0") << -2.0f << QByteArray("c0000000");
    QTest::newRow("+0") << 0.0f << QByteArray("00000000");
    // The test compares bytes because -0.0f == 0.0f holds for floats; only the pattern shows that
    // the sign bit survived.
    QTest::newRow("-0") << -0.0f << QByteArray("80000000");
    // Would come out as 00000000 if subnormal values were flushed to zero on the way.
    QTest::newRow("smallest subnormal") << std::numeric_limits<float>::denorm_min() << QByteArray("00000001");
}

void TestPresetFormat::floatField() {
    QFETCH(float, value);
    QFETCH(QByteArray, bytes);
    char out[4];
    PresetFormat::writeFloatBE(out, value);
    QCOMPARE(QByteArray(out, 4).toHex(), bytes);
}

void TestPresetFormat::intField_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("1") << 1 << QByteArray("00000001");
    // 1108 is 4 * 256 + 84, hence 04 54. The same value is the size field of the 10 x 10 bank
    // below.
    QTest::newRow("1108") << 1108 << QByteArray("00000454");
    QTest::newRow("-1") << -1 << QByteArray("ffffffff");
    QTest::newRow("min") << std::numeric_limits<int>::min() << QByteArray("80000000");
    QTest::newRow("mixed bytes") << 0x12345678 << QByteArray("12345678");
}

void TestPresetFormat::intField() {
    QFETCH(int, value);
    QFETCH(QByteArray, bytes);
    char out[4];
    PresetFormat::writeInt32BE(out, value);
    QCOMPARE(QByteArray(out, 4).toHex(), bytes);
    QCOMPARE(readInt32BE(out), value);
}

void TestPresetFormat::idField_data() {
    QTest::addColumn<QString>("fxId");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readsBack");
    QTest::newRow("four letters") << QStringLiteral("ABCD") << QByteArray("41424344") << true;
    QTest::newRow("short") << QStringLiteral("AB") << QByteArray("41420000") << true;
    QTest::newRow("empty") << QString() << QByteArray("00000000") << true;
    // The field holds four bytes, so the rest is cut and reading back yields "ABCD", which differs
    // from the ID given.
    QTest::newRow("too long") << QStringLiteral("ABCDEF") << QByteArray("41424344") << false;
    // The accented letter takes two bytes, making three in total. One zero pads the field, and
    // reading stops there.
    QTest::newRow("two-byte character") << QStringLiteral("x\u00e9") << QByteArray("78c3a900") << true;
    // Five bytes in UTF-8. The cut falls after c3, and that lone lead byte no longer decodes to
    // the original letter.
    QTest::newRow("cut inside a character") << QStringLiteral("abc\u00e9") << QByteArray("616263c3") << false;
}

void TestPresetFormat::idField() {
    QFETCH(QString, fxId);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readsBack);
    // Each record kind has the ID at offset 16, so one loop checks all four through the same
    // column.
    for (int kind = 0; kind < 4; ++kind) {
        FailingDevice device;
        PresetWriter writer(&device, valueDescription(QStringLiteral("Fixture"), fxId, 1, 1));
        const char chunk[] = "c";
        bool written = false;
        switch (kind) {
        case 0:
            written = writer.writeProgram(1, [](int) { return 0.0f; });
            break;
        case 1:
            written = writer.writeBank(1, [](int) { return 0.0f; });
            break;
        case 2:
            written = writer.writeProgramChunk(1, chunk, 1);
            break;
        default:
            written = writer.writeBankChunk(1, chunk, 1);
            break;
        }
        QVERIFY(written);
        QCOMPARE(hex(device.accepted(), 16, 4), bytes);
        // A value bank repeats the ID in each program. The first program starts after the 156-byte
        // bank header.
        if (kind == 1)
            QCOMPARE(hex(device.accepted(), 156 + 16, 4), bytes);
    }
    // Exactly four bytes with no room for a terminator, which also checks that a full field can be
    // read back without one.
    char field[4];
    PresetFormat::writeFxId(field, fxId);
    QCOMPARE(fxIdFromBytes(field) == fxId, readsBack);
}

void TestPresetFormat::programLiteral() {
    FailingDevice device;
    PresetWriter writer(&device,
                        valueDescription(QStringLiteral("Fixture"), QStringLiteral("ABCD"), 1000, 2));
    const float values[] = {0.25f, 0.5f};
    QVERIFY(writer.writeProgram(1, [&](int i) { return values[i]; }));
    // Spelled out in full so that this test doesn't depend on PresetBytes. The size 0x38 is 48 + 2
    // * 4, the version 0x3e8 is 1000, and the five bytes of "OXL 1" need 23 zeros to fill the
    // 28-byte name.
    const QByteArray expected = QByteArray::fromHex("43636e4b"
                                                    "00000038"
                                                    "4678436b"
                                                    "00000001"
                                                    "41424344"
                                                    "000003e8"
                                                    "00000002"
                                                    "4f584c2031") +
                                QByteArray(23, '\0') +
                                QByteArray::fromHex("3e800000"
                                                    "3f000000");
    QCOMPARE(device.accepted().toHex(), expected.toHex());
}

void TestPresetFormat::program_data() {
    QTest::addColumn<int>("numParams");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("sizeField");
    QTest::newRow("10 params") << 10 << 1 << 96 << QByteArray("00000058");
    // FxHeader::isValid refuses a description with no parameters, but the writer accepts it and
    // produces a bare 56-byte record.
    QTest::newRow("no params") << 0 << 1 << 56 << QByteArray("00000030");
    QTest::newRow("number 0") << 3 << 0 << 68 << QByteArray("0000003c");
    // The longest non-negative number has ten digits, so the name takes 14 of its 28 bytes and is
    // still padded with zeros.
    QTest::newRow("largest number") << 1 << std::numeric_limits<int>::max() << 60 << QByteArray("00000034");
}

void TestPresetFormat::program() {
    QFETCH(int, numParams);
    QFETCH(int, number);
    QFETCH(int, size);
    QFETCH(QByteArray, sizeField);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.fxp"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    SequenceDraw draw;
    QVERIFY(
        PresetWriter(&file, valueDescription(QStringLiteral("Fixture"), QStringLiteral("ABCD"), 7, numParams))
            .writeProgram(number, draw));
    // QFile buffers its output; closing it flushes the data before the path is opened again for
    // reading.
    file.close();

    const QByteArray bytes = fileBytes(path);
    QCOMPARE(bytes.size(), size);
    QCOMPARE(hex(bytes, 4, 4), sizeField);
    const QByteArray name = "OXL " + QByteArray::number(number);
    // Seven four-byte fields come first, which puts the name at offset 28. The text in it is made
    // from the program number, not from the description's name.
    QCOMPARE(bytes.mid(28, 28), name + QByteArray(28 - name.size(), '\0'));
    QCOMPARE(bytes.toHex(), expectedProgram(7, numParams, number, 0).toHex());
    // One draw per parameter, in ascending order. An extra or repeated call would shift the later
    // values of the sequence.
    QCOMPARE(draw.indices.size(), numParams);
    for (int i = 0; i < numParams; ++i)
        QCOMPARE(draw.indices.at(i), i);
}

void TestPresetFormat::bank_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("numParams");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("sizeField");
    // 156 bytes of header and 10 programs of 96 make 1116; the size field is 8 less, 1108 or
    // 0x454.
    QTest::newRow("10 x 10") << 10 << 10 << 1116 << QByteArray("00000454");
    QTest::newRow("1000 x 100") << 1000 << 100 << 456156 << QByteArray("0006f5d4");
    // An empty bank is valid and consists of the header alone.
    QTest::newRow("no programs") << 0 << 5 << 156 << QByteArray("00000094");
    QTest::newRow("no params") << 3 << 0 << 324 << QByteArray("0000013c");
}

void TestPresetFormat::bank() {
    QFETCH(int, count);
    QFETCH(int, numParams);
    QFETCH(int, size);
    QFETCH(QByteArray, sizeField);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.fxb"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    SequenceDraw draw;
    QVERIFY(PresetWriter(&file,
                         valueDescription(QStringLiteral("Fixture"), QStringLiteral("ABCD"), -3, numParams))
                .writeBank(count, draw));
    file.close();

    const QByteArray bytes = fileBytes(path);
    QCOMPARE(bytes.size(), size);
    QCOMPARE(hex(bytes, 4, 4), sizeField);
    // The rest of the bank header, from offset 28 up to the first program at 156, is zero.
    QCOMPARE(bytes.mid(28, 128), QByteArray(128, '\0'));

    PresetBytes expected;
    expected.text("CcnK").be32(std::uint32_t(size - 8)).text("FxBk").be32(1).text("ABCD");
    expected.be32(std::uint32_t(-3)).be32(std::uint32_t(count)).zeros(128);
    // Programs in a bank are numbered from 0, and the value sequence runs on across them: with 10
    // parameters, program 3 starts at 30.25.
    for (int p = 0; p < count; ++p)
        expected.raw(expectedProgram(-3, numParams, p, p * numParams));
    QCOMPARE(bytes.size(), expected.bytes.size());
    QCOMPARE(bytes, expected.bytes);

    QCOMPARE(draw.indices.size(), count * numParams);
    // Indices restart for each program: with 10 parameters, draw 23 is parameter 3 of program 2.
    // With no parameters the check above has established that there are no draws, so the remainder
    // by zero is never evaluated.
    for (int k = 0; k < draw.indices.size(); ++k)
        QCOMPARE(draw.indices.at(k), k % numParams);
}

// Without a call to gatherWrites, the header and each of the 25 programs go out in a write of
// their own. A program of 100 parameters is 56 + 400 = 456 bytes, and no write may be larger than
// that.
void TestPresetFormat::bankHandsOverOneRecordAtATime() {
    FailingDevice device;
    QVERIFY(PresetWriter(&device, valueDescription(QStringLiteral("Fixture"), QStringLiteral("ABCD"), 1, 100))
                .writeBank(25, [](int) { return 0.5f; }));
    QCOMPARE(device.accepted().size(), 156 + 25 * 456);
    QCOMPARE(device.writeCalls(), 1 + 25);
    QCOMPARE(device.largestWrite(), qint64(456));
}

void TestPresetFormat::chunk_data() {
    QTest::addColumn<bool>("bank");
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<bool>("nullPointer");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("sizeField");
    // The length is given because the data contains a zero byte, and the literal is split so that
    // the c of "chunk" isn't read as part of \xff.
    const QByteArray bytes("\x01\x00\xfe\xff"
                           "chunk",
                           9);
    for (const bool bank : {false, true}) {
        const char* kind = bank ? "bank" : "program";
        // The size field for an empty chunk: the 160 or 60 bytes before the chunk data, less 8.
        // Nine bytes of data make it 161 (000000a1) for a bank and 61 (0000003d) for a program.
        const int header = bank ? 152 : 52;
        QTest::addRow("%s with chunk", kind) << bank << bytes << false << qint64(bytes.size()) << bytes
                                             << QByteArray::number(header + 9, 16).rightJustified(8, '0');
        QTest::addRow("%s empty", kind) << bank << QByteArray() << false << qint64(0) << QByteArray()
                                        << QByteArray::number(header, 16).rightJustified(8, '0');
        // A null pointer counts as an empty chunk whatever size comes with it, and the write still
        // succeeds.
        QTest::addRow("%s null pointer", kind) << bank << QByteArray() << true << qint64(64) << QByteArray()
                                               << QByteArray::number(header, 16).rightJustified(8, '0');
        // A negative size is treated as zero; it must not reach the size or length fields.
        QTest::addRow("%s negative size", kind) << bank << bytes << false << qint64(-9) << QByteArray()
                                                << QByteArray::number(header, 16).rightJustified(8, '0');
    }
}

void TestPresetFormat::chunk() {
    QFETCH(bool, bank);
    QFETCH(QByteArray, chunk);
    QFETCH(bool, nullPointer);
    QFETCH(qint64, size);
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, sizeField);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.fxb"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    PresetWriter writer(&file, valueDescription(QStringLiteral("Fixture"), QStringLiteral("WXYZ"), 384, 12));
    // constData() of an empty QByteArray is not null, so the empty rows and the null rows take
    // different paths into the writer.
    const char* data = nullPointer ? nullptr : chunk.constData();
    QVERIFY(bank ? writer.writeBankChunk(128, data, size) : writer.writeProgramChunk(1, data, size));
    file.close();

    PresetBytes expected;
    expected.text("CcnK").raw(QByteArray::fromHex(sizeField)).text(bank ? "FBCh" : "FPCh").be32(1);
    expected.text("WXYZ").be32(384);
    // Here the two kinds part: a bank stores its program count and 128 zeros, a program its
    // parameter count and a 28-byte name. That name has a different prefix from the one in a value
    // program.
    if (bank)
        expected.be32(128).zeros(128);
    else
        expected.be32(12).name("Oxlumen 1");
    // The length field holds the bytes really written, so it is 0 in the null and negative rows,
    // not the size passed in.
    expected.be32(std::uint32_t(written.size())).raw(written);
    const QByteArray bytes = fileBytes(path);
    QCOMPARE(bytes.toHex(), expected.bytes.toHex());
    QCOMPARE(bytes.size(), (bank ? 160 : 60) + written.size());
}

void TestPresetFormat::refusesUnrepresentableRecords_data() {
    QTest::addColumn<int>("numParams");
    QTest::addColumn<int>("count");
    QTest::newRow("negative parameter count") << -1 << 10;
    QTest::newRow("parameter count above the limit") << kMaxParameterCount + 1 << 10;
    QTest::newRow("negative program count") << 10 << -1;
    // The parameter count is at its limit, not above it; the record is refused because 6000 such
    // programs don't fit the size field.
    QTest::newRow("bank beyond the size field") << kMaxParameterCount << 6000;
}

void TestPresetFormat::refusesUnrepresentableRecords() {
    QFETCH(int, numParams);
    QFETCH(int, count);
    FailingDevice device;
    PresetWriter writer(&device,
                        valueDescription(QStringLiteral("Fixture"), QStringLiteral("ABCD"), 1, numParams));
    SequenceDraw draw;
    // writeProgram never sees the program count, so it can be expected to refuse only in the rows
    // where the parameter count is at fault. In the others it would write a record and spoil the
    // count of zero writes below.
    if (count >= 0 && (numParams < 0 || numParams > kMaxParameterCount))
        QVERIFY(!writer.writeProgram(1, draw));
    QVERIFY(!writer.writeBank(count, draw));
    // Refusal has to come before the header goes out and before the first draw, so that the device
    // and the caller's value source are left untouched.
    QCOMPARE(device.writeCalls(), 0);
    QVERIFY(draw.indices.isEmpty());

    // A chunk whose record would outgrow the byte size field is refused before it is read.
    const char one = 0;
    // Both sizes are the smallest that don't fit: 52 more for a program, or 152 more for a bank,
    // gives one above the 32-bit maximum. Only one byte lies behind the pointer, so accepting
    // either would read past it.
    QVERIFY(!writer.writeProgramChunk(1, &one, std::numeric_limits<std::int32_t>::max() - 51));
    QVERIFY(!writer.writeBankChunk(1, &one, std::numeric_limits<std::int32_t>::max() - 151));
    QCOMPARE(device.writeCalls(), 0);
}

void TestPresetFormat::failingDeviceStopsAtEveryCut_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("program") << 0;
    QTest::newRow("bank") << 1;
    QTest::newRow("program chunk") << 2;
    QTest::newRow("bank chunk") << 3;
}

void TestPresetFormat::failingDeviceStopsAtEveryCut() {
    QFETCH(int, kind);
    // Builds a new writer and a new SequenceDraw on each call, so that repeated runs give
    // identical bytes. A shared draw would carry its sequence on into the next run.
    const auto write = [kind](QIODevice* device) {
        PresetWriter writer(device,
                            valueDescription(QStringLiteral("Fixture"), QStringLiteral("ABCD"), 2, 3));
        const char chunk[] = "0123456789";
        SequenceDraw draw;
        switch (kind) {
        case 0:
            return writer.writeProgram(1, draw);
        case 1:
            return writer.writeBank(4, draw);
        case 2:
            return writer.writeProgramChunk(1, chunk, 10);
        default:
            return writer.writeBankChunk(4, chunk, 10);
        }
    };
    FailingDevice whole;
    QVERIFY(write(&whole));
    const QByteArray full = whole.accepted();
    // Makes sure there is something to cut. With empty output the loop below would run zero times
    // and the test would pass without checking anything.
    QVERIFY(full.size() > 60);
    // Tries each length short of the full record, so the cut falls at field borders, inside fields
    // and between the programs of a bank.
    for (int limit = 0; limit < full.size(); ++limit) {
        FailingDevice device(limit);
        QVERIFY2(!write(&device), qPrintable(QStringLiteral("cut at %1").arg(limit)));
        // Exactly one failed write means the writer gave up at once, neither retrying nor going on
        // to the next program.
        QCOMPARE(device.failedWrites(), 1);
        // What did get through must be an unaltered start of the full record: a limit of 100
        // leaves its first 100 bytes.
        QCOMPARE(device.accepted(), full.left(limit));
    }
    // The other side of the boundary: a device with room for exactly the full record must not
    // report a failure.
    FailingDevice exact(full.size());
    QVERIFY(write(&exact));
    QCOMPARE(exact.failedWrites(), 0);
    QCOMPARE(exact.accepted(), full);
}

QTEST_GUILESS_MAIN(TestPresetFormat)
#include "tst_presetformat.moc"
