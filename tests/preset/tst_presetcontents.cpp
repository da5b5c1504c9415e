/*
 * Checks that PresetContents::parse reads four kinds of preset record completely and refuses bytes
 * that are damaged or of another kind. The helpers assemble records field by field with
 * PresetBytes, and take some counts and lengths separately from the data so that a record can
 * contradict itself. One test parses well-formed records into a single result object. The other
 * runs a table of broken inputs, expecting a particular status and an untouched result for each.
 */
#include "PresetBytes.h"

#include "preset/PresetContents.h"

#include <QtTest>

using Kind = PresetContents::Kind;
using Status = PresetContents::Status;
// Needed for the Status column of the refusal table, which travels through QVariant.
Q_DECLARE_METATYPE(PresetContents::Status)

namespace {

// The size field leaves out the first eight bytes, magic and size itself. The 48 is five four-byte
// fields plus a 28-byte name; two values make it 56, in a record of 64 bytes.
QByteArray valueProgram(const char* name, const QVector<float>& values) {
    PresetBytes b;
    b.text("CcnK").be32(48 + 4 * values.size()).text("FxCk").be32(1).text("ABCD").be32(1000);
    b.be32(values.size()).name(name);
    for (float v : values)
        b.f32(v);
    return b.bytes;
}

// count is written as given and not derived from programs, so a row can declare more programs than
// follow. The size field always matches the real data: 148 is five four-byte fields plus 128 zero
// bytes.
QByteArray valueBank(const QVector<QByteArray>& programs, int count) {
    PresetBytes b;
    int size = 148;
    for (const QByteArray& p : programs)
        size += p.size();
    b.text("CcnK").be32(size).text("FxBk").be32(1).text("ABCD").be32(1000).be32(count).zeros(128);
    for (const QByteArray& p : programs)
        b.raw(p);
    return b.bytes;
}

// declared fills the chunk's own length field, while the outer size follows the real chunk, so the
// two can disagree. The 52 is the 48 of a value program plus that length field.
QByteArray chunkProgram(const QByteArray& chunk, int declared) {
    PresetBytes b;
    b.text("CcnK")
        .be32(52 + chunk.size())
        .text("FPCh")
        .be32(1)
        .text("ChNk")
        .be32(7)
        .be32(4)
        .name("Oxlumen 3");
    b.be32(declared).raw(chunk);
    return b.bytes;
}

QByteArray chunkBank(const QByteArray& chunk, int declared) {
    PresetBytes b;
    b.text("CcnK").be32(152 + chunk.size()).text("FBCh").be32(1).text("ChNk").be32(7).be32(16).zeros(128);
    b.be32(declared).raw(chunk);
    return b.bytes;
}

} // namespace

class TestPresetContents : public QObject {
    Q_OBJECT
private slots:
    void readsEveryKindWhole();
    void refusesWhatIsNotWhole_data();
    void refusesWhatIsNotWhole();
};

void TestPresetContents::readsEveryKindWhole() {
    // One object serves all four parses, so each successful parse has to replace what the one
    // before left in the fields checked.
    PresetContents c;
    QCOMPARE(PresetContents::parse(valueProgram("OXL 1", {0.5f, -0.0f, 1.0f}), &c), Status::Ok);
    QCOMPARE(c.kind, Kind::Program);
    QCOMPARE(c.fxId, QStringLiteral("ABCD"));
    QCOMPARE(c.fxVersion, 1000);
    QCOMPARE(c.numParams, 3);
    QCOMPARE(c.programs.size(), 1);
    QCOMPARE(c.programs[0].name, QStringLiteral("OXL 1"));
    QCOMPARE(c.programs[0].values, (QVector<float>{0.5f, -0.0f, 1.0f}));
    // -0.0f compares equal to 0.0f, so the comparison above cannot notice a lost sign.
    QVERIFY(std::signbit(c.programs[0].values[1]));

    // The second name fills its 28-byte field to the last byte and leaves no room for a
    // terminating zero, so reading must stop at the field's end.
    const QByteArray bank = valueBank(
        {valueProgram("first", {0.25f, 0.75f}), valueProgram("a name of twenty-eight bytes", {1, 0})}, 2);
    QCOMPARE(PresetContents::parse(bank, &c), Status::Ok);
    QCOMPARE(c.kind, Kind::Bank);
    QVERIFY(c.isBank() && !c.isChunk());
    QCOMPARE(c.numPrograms, 2);
    QCOMPARE(c.numParams, 2);
    QCOMPARE(c.programs[0].values, (QVector<float>{0.25f, 0.75f}));
    QCOMPARE(c.programs[1].name, QStringLiteral("a name of twenty-eight bytes"));
    QCOMPARE(c.programs[1].values, (QVector<float>{1.0f, 0.0f}));

    // The explicit length keeps the zero byte and the w behind it: chunks are binary data, not
    // text.
    QCOMPARE(PresetContents::parse(chunkProgram(QByteArray("xyz\0w", 5), 5), &c), Status::Ok);
    QCOMPARE(c.kind, Kind::ProgramChunk);
    QCOMPARE(c.fxId, QStringLiteral("ChNk"));
    QCOMPARE(c.numParams, 4);
    QCOMPARE(c.chunk, QByteArray("xyz\0w", 5));
    QCOMPARE(c.programs.size(), 1);
    QCOMPARE(c.programs[0].name, QStringLiteral("Oxlumen 3"));
    QVERIFY(c.programs[0].values.isEmpty());

    QCOMPARE(PresetContents::parse(chunkBank("bank", 4), &c), Status::Ok);
    QCOMPARE(c.kind, Kind::BankChunk);
    QVERIFY(c.isBank() && c.isChunk());
    QCOMPARE(c.numPrograms, 16);
    QCOMPARE(c.chunk, QByteArray("bank"));
}

void TestPresetContents::refusesWhatIsNotWhole_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Status>("status");
    const QByteArray program = valueProgram("p", {0.1f, 0.2f});
    QTest::newRow("empty") << QByteArray() << Status::NotPreset;
    QTest::newRow("other magic") << QByteArray("RIFF....FxCk") << Status::NotPreset;
    // Once the magic matches, input that ends too early counts as Damaged; NotPreset is for a
    // wrong or absent magic.
    QTest::newRow("magic only") << QByteArray("CcnK") << Status::Damaged;
    QTest::newRow("other kind") << QByteArray("CcnK\0\0\0\0FxXX", 12) << Status::ForeignKind;
    QTest::newRow("program cut in its values") << program.left(program.size() - 1) << Status::Damaged;
    QTest::newRow("program cut in its name") << program.left(40) << Status::Damaged;
    QTest::newRow("bank with a program missing") << valueBank({program}, 2) << Status::Damaged;
    QTest::newRow("bank with a negative count") << valueBank({program}, -1) << Status::Damaged;
    // Only one 64-byte program follows. Multiplying this count by the program size does not fit in
    // 32 bits, so a check done in int could overflow.
    QTest::newRow("bank with a huge count") << valueBank({program}, 0x7fffffff) << Status::Damaged;
    QTest::newRow("bank whose programs differ in size")
        << valueBank({program, valueProgram("q", {0.3f})}, 2) << Status::Damaged;
    QTest::newRow("bank holding another record") << valueBank({chunkProgram("xy", 2)}, 1) << Status::Damaged;
    QTest::newRow("program chunk longer than the file") << chunkProgram("xyz", 4) << Status::Damaged;
    QTest::newRow("program chunk of negative size") << chunkProgram("xyz", -1) << Status::Damaged;
    QTest::newRow("bank chunk longer than the file") << chunkBank("xyz", 400) << Status::Damaged;
    // The chunk's length field occupies bytes 156 to 159, so a cut at 158 leaves half of it.
    QTest::newRow("bank chunk cut before its size") << chunkBank("", 0).left(158) << Status::Damaged;
}

void TestPresetContents::refusesWhatIsNotWhole() {
    QFETCH(QByteArray, bytes);
    QFETCH(Status, status);
    PresetContents c;
    // The marker shows that a refused parse leaves the caller's object as it was.
    c.fxId = QStringLiteral("kept");
    QCOMPARE(PresetContents::parse(bytes, &c), status);
    QCOMPARE(c.fxId, QStringLiteral("kept"));
}

QTEST_GUILESS_MAIN(TestPresetContents)
#include "tst_presetcontents.moc"
