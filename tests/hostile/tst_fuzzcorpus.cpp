#include "TestPaths.h"

#include "fuzz/ReaderChecks.h"

#include "preset/PresetReader.h"
#include "vstlist/OxlListFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool same(const FxHeaderStruct& a, const FxHeaderStruct& b) {
    return a.name == b.name && a.fxId == b.fxId && a.fxVersion == b.fxVersion && a.numParams == b.numParams &&
           a.isChunk == b.isChunk && a.fxPath == b.fxPath;
}

FxHeaderStruct named(const QString& name) {
    FxHeaderStruct e;
    e.name = name;
    e.fxId = name;
    e.fxPath = name;
    return e;
}

} // namespace

// Replays the inputs the fuzzers once crashed on, and the checks they make, without clang: every kept
// case must still be handled, every list the reader accepts must survive a save and a reopen, and the
// batch tool's readers must refuse or read whole what they are given.
class TestFuzzCorpus : public QObject {
    Q_OBJECT

    static void addCases(const QString& kind) {
        QTest::addColumn<QString>("path");
        const QDir dir(sourcePath("fuzz/corpus/" + kind));
        const QStringList files = dir.entryList(QDir::Files, QDir::Name);
        QVERIFY2(!files.isEmpty(), qPrintable("no kept cases in " + dir.path()));
        for (const QString& file : files)
            QTest::newRow(qPrintable(file)) << dir.filePath(file);
    }

    static QByteArray contents(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    // The list fuzzer's check: what the reader took, written and read again, is the same list.
    static void checkListRoundTrip(const QByteArray& bytes) {
        OxlListFile::ParseResult first = OxlListFile::parse(bytes);
        if (first.status != OxlListFile::Status::Ok)
            return;
        QList<FxHeaderStruct*> entries;
        for (FxHeaderStruct& entry : first.entries)
            entries.append(&entry);
        const OxlListFile::ParseResult again = OxlListFile::parse(OxlListFile::serialize(entries));
        QCOMPARE(again.status, OxlListFile::Status::Ok);
        QVERIFY(!again.foreignNodes);
        QCOMPARE(again.entries.size(), first.entries.size());
        for (int i = 0; i < first.entries.size(); ++i)
            QVERIFY2(same(first.entries.at(i), again.entries.at(i)),
                     qPrintable("entry " + QString::number(i)));
    }

private slots:
    void presetCases_data() { addCases("preset"); }
    void presetCases() {
        QFETCH(QString, path);
        const PresetReader::Result result = PresetReader::read(contents(path));
        if (result.status == PresetReader::Status::Ok)
            QVERIFY(result.fxId.size() <= 4);
    }

    void listCases_data() { addCases("list"); }
    void listCases() {
        QFETCH(QString, path);
        const QByteArray bytes = contents(path);
        QVERIFY(!bytes.isEmpty());
        checkListRoundTrip(bytes);
    }

    // Dataset directories (run.json, a NUL, programs.jsonl) read by --merge and resume, among them the
    // real runs that seed the fuzzer.
    void datasetCases_data() { addCases("dataset"); }
    void datasetCases() {
        QFETCH(QString, path);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        QCOMPARE(ReaderChecks::dataset(contents(path), scratch.path()), QString());
    }

    // Files the WAV reader is handed to draw contact sheets of earlier runs.
    void wavCases_data() { addCases("wav"); }
    void wavCases() {
        QFETCH(QString, path);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        QCOMPARE(ReaderChecks::wav(contents(path), scratch.filePath("input.wav")), QString());
    }

    // The same files handed to match as targets, through the reader of every format.
    void targetCases_data() { addCases("wav"); }
    void targetCases() {
        QFETCH(QString, path);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        QCOMPARE(ReaderChecks::target(contents(path), scratch.filePath("input.sound")), QString());
    }

    // The first crash: U+FFFF (which the XML reader also makes of "&#x10FFFF;") written raw made the
    // saved list unreadable. Such code units, and broken surrogate pairs, are written as references.
    void charactersXmlCannotCarryAreWrittenAsReferences_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("U+FFFF") << QString(QChar(0xFFFF)) << QByteArray("&#65535;");
        QTest::newRow("U+FFFE") << QString(QChar(0xFFFE)) << QByteArray("&#65534;");
        QTest::newRow("lone high surrogate") << QString(QChar(0xD800)) + "x" << QByteArray("&#55296;x");
        QTest::newRow("lone low surrogate") << QString(QChar(0xDC00)) << QByteArray("&#56320;");
        QTest::newRow("pair kept") << QString::fromUtf8("\xf0\x9f\x98\x80") << QByteArray("\xf0\x9f\x98\x80");
        QTest::newRow("U+FFFD kept") << QString(QChar(0xFFFD)) << QByteArray("\xef\xbf\xbd");
    }
    void charactersXmlCannotCarryAreWrittenAsReferences() {
        QFETCH(QString, value);
        QFETCH(QByteArray, written);
        FxHeaderStruct e = named(value);
        const QByteArray expected = "<oxl_vst_list>\n <vst name=\"" + written + "\" fx_id=\"" + written +
                                    "\" fx_version=\"0\" nb_param=\"0\" chunk=\"0\" fx_path=\"" + written +
                                    "\"/>\n</oxl_vst_list>\n";
        const QByteArray bytes = OxlListFile::serialize({&e});
        QCOMPARE(bytes, expected);
        const OxlListFile::ParseResult back = OxlListFile::parse(bytes);
        QCOMPARE(back.status, OxlListFile::Status::Ok);
        QCOMPARE(back.entries.size(), 1);
        QVERIFY(same(back.entries.first(), e));
    }
};

// A merge draws contact sheets, whose text needs a QGuiApplication.
QTEST_MAIN(TestFuzzCorpus)
#include "tst_fuzzcorpus.moc"
