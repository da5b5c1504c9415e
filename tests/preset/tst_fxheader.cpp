/*
 * Checks how a plug-in description is judged and stored, and how four-byte fields convert to and
 * from integers and text. A description goes in through receiveParameters, which replaces the
 * stored current value and emits headerIsValid; the static isValid must give the same verdict
 * without an object. Qt Test runs each _data function first and then its partner once per row,
 * fetching the columns by name, so a QFETCH name and type must match its addColumn. The conversion
 * tests compare raw bytes, because zero and high-bit bytes are the cases that matter there.
 */
#include "Descriptions.h"
#include "preset/FxHeader.h"
#include "preset/FxHeaderStruct.h"

#include <QSignalSpy>
#include <QtTest>

#include <climits>
#include <cstring>

// Lets the struct travel through QVariant, which addColumn and QFETCH rely on. The macro
// specialises a template, so it has to stay at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(FxHeaderStruct)

namespace {

// Takes unsigned values so that 0xFF can stand in the braces without a narrowing error, and
// appends them one at a time so that zero bytes are kept and counted.
QByteArray bytes(std::initializer_list<unsigned char> values) {
    QByteArray result;
    for (unsigned char value : values)
        result.append(static_cast<char>(value));
    return result;
}

} // namespace

class TestFxHeader : public QObject {
    Q_OBJECT
private slots:
    void startsEmpty();
    void validity_data();
    void validity();
    void copiesEveryField();
    void emitsOnEveryDescription();
    void idToCharsBytes_data();
    void idToCharsBytes();
    void fxIdFromBytesText_data();
    void fxIdFromBytesText();
    void readInt32BEValues_data();
    void readInt32BEValues();
};

void TestFxHeader::startsEmpty() {
    FxHeader header;
    QVERIFY(header.current.name.isEmpty());
    QVERIFY(header.current.fxId.isEmpty());
    QCOMPARE(header.current.fxVersion, 0);
    QCOMPARE(header.current.numParams, 0);
    QVERIFY(!header.current.isChunk);
    QVERIFY(header.current.fxPath.isEmpty());
    QVERIFY(!FxHeader::isValid(emptyDescription));
}

void TestFxHeader::validity_data() {
    QTest::addColumn<FxHeaderStruct>("dat");
    QTest::addColumn<bool>("valid");

    QTest::newRow("no parameters") << valueDescription("Synth", "ABCD", 0, 0) << false;
    QTest::newRow("one parameter") << valueDescription("Synth", "ABCD", 0, 1) << true;
    QTest::newRow("no ID") << valueDescription("Synth", "", 0, 1) << false;
    QTest::newRow("no name") << valueDescription("", "ABCD", 0, 1) << false;
    // The string is six characters long and so not empty, yet it is refused: a leading zero
    // character counts as having no name. The same holds for the ID below.
    QTest::newRow("name starting with zero")
        << valueDescription(QString(QChar(0)) + "Synth", "ABCD", 0, 1) << false;
    QTest::newRow("ID starting with zero")
        << valueDescription("Synth", QString(QChar(0)) + "BCD", 0, 1) << false;
    // The literal is split because a hex escape takes as many hex digits as follow it, and the c
    // of "cho" would become part of \x89.
    QTest::newRow("accented name") << valueDescription(QString::fromUtf8("\xC3\x89"
                                                                         "cho"),
                                                       "AB", 0, 3)
                                   << true;
    // The accepted range is 1 to kMaxParameterCount inclusive. The rows below try both sides of
    // the upper bound and both ends of int.
    QTest::newRow("negative count") << valueDescription("Synth", "ABCD", 0, -1) << false;
    QTest::newRow("most negative count") << valueDescription("Synth", "ABCD", 0, INT_MIN) << false;
    QTest::newRow("largest count") << valueDescription("Synth", "ABCD", 0, kMaxParameterCount) << true;
    QTest::newRow("one too many") << valueDescription("Synth", "ABCD", 0, kMaxParameterCount + 1) << false;
    QTest::newRow("most positive count") << valueDescription("Synth", "ABCD", 0, INT_MAX) << false;

    FxHeaderStruct chunkWithoutPath = valueDescription("Synth", "ABCD", 0, 4);
    chunkWithoutPath.isChunk = true;
    // The chunk flag alone does not make a path necessary.
    QTest::newRow("chunk without path") << chunkWithoutPath << true;
    FxHeaderStruct missingPath = chunkWithoutPath;
    // The verdict depends neither on the path naming an existing file nor on the sign of the
    // version.
    missingPath.fxPath = QStringLiteral("/nowhere/at/all.so");
    missingPath.fxVersion = -5;
    QTest::newRow("missing path, negative version") << missingPath << true;
}

void TestFxHeader::validity() {
    QFETCH(FxHeaderStruct, dat);
    QFETCH(bool, valid);
    FxHeader header;
    // The spy must be connected before the description is handed over, since it records only later
    // emissions.
    QSignalSpy spy(&header, SIGNAL(headerIsValid(bool)));
    header.receiveParameters(&dat);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), valid);
    QCOMPARE(FxHeader::isValid(dat), valid);
}

void TestFxHeader::copiesEveryField() {
    FxHeaderStruct dat{QStringLiteral("Chunky"),
                       QStringLiteral("ChNk"),
                       7,
                       4,
                       true,
                       QStringLiteral("/usr/lib/vst/chunky.so")};
    FxHeader header;
    header.receiveParameters(&dat);
    // Altering the source after the call shows that the header holds its own copy and not a view
    // of the caller's struct.
    dat.name = QStringLiteral("changed afterwards");
    QCOMPARE(header.current.name, QStringLiteral("Chunky"));
    QCOMPARE(header.current.fxId, QStringLiteral("ChNk"));
    QCOMPARE(header.current.fxVersion, 7);
    QCOMPARE(header.current.numParams, 4);
    QVERIFY(header.current.isChunk);
    QCOMPARE(header.current.fxPath, QStringLiteral("/usr/lib/vst/chunky.so"));

    // An invalid description replaces a valid one completely.
    FxHeaderStruct empty = emptyDescription;
    header.receiveParameters(&empty);
    QVERIFY(header.current.name.isEmpty());
    QVERIFY(header.current.fxPath.isEmpty());
    QVERIFY(!header.current.isChunk);
    QCOMPARE(header.current.numParams, 0);
}

void TestFxHeader::emitsOnEveryDescription() {
    FxHeader header;
    QSignalSpy spy(&header, SIGNAL(headerIsValid(bool)));
    FxHeaderStruct dat = valueDescription("Synth", "ABCD", 0, 2);
    header.receiveParameters(&dat);
    // Sending the same description again must emit again: the signal reports each description
    // received, not a change of verdict.
    header.receiveParameters(&dat);
    FxHeaderStruct empty = emptyDescription;
    header.receiveParameters(&empty);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QCOMPARE(spy.at(1).at(0).toBool(), true);
    QCOMPARE(spy.at(2).at(0).toBool(), false);
}

void TestFxHeader::idToCharsBytes_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("expected");
    // Highest byte first, then a terminating zero: 0x41424344 gives 41 42 43 44 00.
    QTest::newRow("ABCD") << 0x41424344 << bytes({0x41, 0x42, 0x43, 0x44, 0});
    QTest::newRow("-1") << -1 << bytes({0xFF, 0xFF, 0xFF, 0xFF, 0});
    QTest::newRow("0") << 0 << bytes({0, 0, 0, 0, 0});
    QTest::newRow("zero inside") << 0x41420043 << bytes({0x41, 0x42, 0, 0x43, 0});
    QTest::newRow("most negative") << INT_MIN << bytes({0x80, 0, 0, 0, 0});
    QTest::newRow("low byte only") << 0x000000FE << bytes({0, 0, 0, 0xFE, 0});
}

void TestFxHeader::idToCharsBytes() {
    QFETCH(int, id);
    QFETCH(QByteArray, expected);
    char out[5];
    // A non-zero fill exposes any byte that idToChars leaves unwritten. With a cleared buffer, the
    // row for 0 would pass even if nothing were written.
    std::memset(out, 0x55, sizeof out);
    idToChars(id, out);
    // The explicit length keeps the bytes after an embedded zero in the comparison.
    QCOMPARE(QByteArray(out, 5), expected);
}

void TestFxHeader::fxIdFromBytesText_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("four letters") << QByteArray("ABCD") << QStringLiteral("ABCD");
    QTest::newRow("mixed case") << QByteArray("PaRm") << QStringLiteral("PaRm");
    // Text ends at the first zero, so 41 42 00 43 reads as "AB" and the last byte is dropped.
    QTest::newRow("zero inside") << bytes({0x41, 0x42, 0, 0x43}) << QStringLiteral("AB");
    QTest::newRow("zero first") << bytes({0, 0x42, 0x43, 0x44}) << QString();
    QTest::newRow("zero last") << bytes({0x41, 0x42, 0x43, 0}) << QStringLiteral("ABC");
    // C3 A9 is one character in UTF-8, so these four bytes give three characters.
    QTest::newRow("UTF-8") << bytes({0xC3, 0xA9, 0x41, 0x42})
                           << QString::fromUtf8("\xC3\xA9"
                                                "AB");
    // FF can't occur in UTF-8. It becomes one replacement character and decoding carries on with
    // the next byte.
    QTest::newRow("not UTF-8") << bytes({0xFF, 0x41, 0x42, 0x43})
                               << QString(QChar::ReplacementCharacter) + "ABC";
}

void TestFxHeader::fxIdFromBytesText() {
    QFETCH(QByteArray, input);
    QFETCH(QString, expected);
    QCOMPARE(input.size(), 4);
    // Nothing past the fourth byte is read: it is followed by a letter, not a terminator.
    const QByteArray padded = input + "Z";
    QCOMPARE(fxIdFromBytes(padded.constData()), expected);
}

void TestFxHeader::readInt32BEValues_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("expected");
    QTest::newRow("200") << bytes({0, 0, 0, 0xC8}) << 200;
    QTest::newRow("65536") << bytes({0, 1, 0, 0}) << 65536;
    QTest::newRow("-1") << bytes({0xFF, 0xFF, 0xFF, 0xFF}) << -1;
    QTest::newRow("most negative") << bytes({0x80, 0, 0, 0}) << INT_MIN;
    QTest::newRow("most positive") << bytes({0x7F, 0xFF, 0xFF, 0xFF}) << INT_MAX;
    QTest::newRow("byte order") << bytes({0x12, 0x34, 0x56, 0x78}) << 0x12345678;
    // Guards against sign extension. Where char is signed, 0x80 widens to 0xFFFFFF80, and
    // combining that without a mask would spoil the higher bytes.
    QTest::newRow("high bits in every byte") << bytes({0x01, 0x80, 0x80, 0x80}) << 0x01808080;
    QTest::newRow("CcnK") << QByteArray("CcnK") << 0x43636E4B;
}

void TestFxHeader::readInt32BEValues() {
    QFETCH(QByteArray, input);
    QFETCH(int, expected);
    QCOMPARE(readInt32BE(input.constData()), expected);
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestFxHeader)
#include "tst_fxheader.moc"
