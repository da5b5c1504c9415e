/*
 * Reads a dataset folder the way a loader would and compares its metadata.jsonl with dataset.json,
 * programs.jsonl and the preset files. initTestCase first has the batch tool write two shards and
 * merge them into the temporary folder, so the merged folder exists before the table of folders is
 * used. The test then builds the expected columns from dataset.json and walks metadata.jsonl and
 * programs.jsonl side by side, row r against line r. It needs the built batch tool, the fixture
 * plug-in and the stored reference folders.
 */
#include "BatchProcess.h"
#include "FileBytes.h"
#include "JsonLines.h"
#include "TestPaths.h"

#include "preset/PresetContents.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

// metadata.jsonl and dataset.json judged by the rules of Hugging Face's audiofolder loader: each row's
// file_name names an existing file relative to metadata.jsonl, no two rows name the same, every row has the
// same columns, and the values are the programs' own, read from their preset files (for a chunk plug-in,
// which keeps no values in its presets, from programs.jsonl). The folders are real datasets the batch tool
// wrote: the reference folders of tests/data/samebytes and a fresh sharded run merged.

namespace {
const QString kData = sourcePath(QStringLiteral("tests/data/samebytes"));
const BatchProcess kTool;
// Each of these must be a column of metadata.jsonl and must equal the field of the same name in
// programs.jsonl.
const QStringList kMeasures{"peak_dbfs", "loudness_lufs", "finite", "silent", "clipped"};
} // namespace

class TestAudioFolderIndex : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void followsTheLoadersRules_data();
    void followsTheLoadersRules();

private:
    // Holds both shards and the merged dataset; the folder is deleted with the test object, so the
    // paths in the table stay valid for every row.
    QTemporaryDir made;
};

void TestAudioFolderIndex::initTestCase() {
    QVERIFY(made.isValid());
    // Both shards get the same options, as they are two parts of one run. Note 48 differs from the
    // stored folders' 60, so a fixed note in the metadata would be noticed.
    const QStringList options{"--count", "7",        "--seed", "31",     "--lock", "corner", "--note",
                              "48",      "--length", "0.1",    "--tail", "0.05",   "--rate", "16000"};
    QStringList shards;
    for (const QString shard : {"0/2", "1/2"}) {
        // Only the digit before the slash goes into the name: "1/2" becomes shard-1, since a slash
        // would start a subfolder.
        shards << made.filePath("shard-" + shard.left(1));
        const BatchRun r = kTool.run(
            QStringList{"dataset", fixturePlugin("fx_synth"), "-o", shards.last(), "--shard", shard} +
            options);
        QVERIFY2(r.exitCode == 0, r.err.constData());
    }
    // The merge reads the finished shard folders, so it can only come after the loop.
    const BatchRun merged =
        kTool.run(QStringList{"dataset", "--merge", "-o", made.filePath("merged")} + shards);
    QVERIFY2(merged.exitCode == 0, merged.err.constData());
}

void TestAudioFolderIndex::followsTheLoadersRules_data() {
    QTest::addColumn<QString>("dir");
    QTest::addColumn<bool>("chunk");
    QTest::addColumn<int>("note");
    QTest::newRow("a run") << kData + "/dataset-synth" << false << 60;
    QTest::newRow("a shard") << kData + "/dataset-shard-1" << false << 60;
    QTest::newRow("a chunk plug-in") << kData + "/dataset-debian" << true << 60;
    QTest::newRow("shards merged") << made.filePath("merged") << false << 48;
}

void TestAudioFolderIndex::followsTheLoadersRules() {
    QFETCH(QString, dir);
    QFETCH(bool, chunk);
    QFETCH(int, note);
    const QVector<QJsonObject> rows = jsonLines(dir + "/metadata.jsonl");
    const QVector<QJsonObject> programs = jsonLines(dir + "/programs.jsonl");
    QVERIFY(!rows.isEmpty());
    // Rows are matched to programs by position alone, so both files need the same length and the
    // same order.
    QCOMPARE(rows.size(), programs.size());
    const QJsonObject description = QJsonDocument::fromJson(fileBytes(dir + "/dataset.json")).object();
    const QJsonArray parameters = description.value("parameters").toArray();
    QCOMPARE(description.value("programs").toInt(), rows.size());
    QCOMPARE(description.value("metadata").toString(), QStringLiteral("metadata.jsonl"));

    // The expected columns are four fixed ones, the measures, and one for each parameter in
    // dataset.json.
    QStringList columns{"file_name", "number", "seed", "note"};
    columns << kMeasures;
    for (int i = 0; i < parameters.size(); ++i) {
        const QJsonObject parameter = parameters.at(i).toObject();
        // A parameter's index is its place in the list, which is what lets values.at(i) be
        // compared with parameter i below.
        QCOMPARE(parameter.value("index").toInt(), i);
        QVERIFY(!parameter.value("name").toString().isEmpty());
        columns << parameter.value("column").toString();
    }
    columns.sort();
    // Two parameters with the same name, or one called "seed", must still have columns of their
    // own: in a JSON object equal keys would fall together and lose a value.
    QVERIFY(columns.removeDuplicates() == 0);
    QSet<QString> files;
    for (int r = 0; r < rows.size(); ++r) {
        const QJsonObject& row = rows.at(r);
        QStringList keys = row.keys();
        keys.sort();
        // Both lists are sorted, so this finds a missing column as well as an extra one, whatever
        // their order.
        QCOMPARE(keys, columns);
        const QString file = row.value("file_name").toString();
        // cleanPath resolves the inner steps first: "audio/../../x" becomes "../x", so a path that
        // leaves the folder further along is caught too.
        QVERIFY2(QDir::isRelativePath(file) && !QDir::cleanPath(file).startsWith(".."), qPrintable(file));
        QVERIFY2(QFileInfo(QDir(dir).filePath(file)).isFile(), qPrintable(file));
        QVERIFY2(!files.contains(file), qPrintable(file + " twice"));
        files.insert(file);

        const QJsonObject& program = programs.at(r);
        // Compared as JSON values, so a number turned into a string would fail as well.
        QCOMPARE(row.value("number"), program.value("number"));
        QCOMPARE(row.value("seed"), program.value("seed"));
        QCOMPARE(row.value("note").toInt(), note);
        QCOMPARE(file, program.value("wav").toString());
        for (const QString& measure : kMeasures)
            QCOMPARE(row.value(measure), program.value(measure));
        QVector<float> values = jsonFloats(program.value("values"));
        if (!chunk) {
            PresetContents preset;
            QCOMPARE(PresetContents::parse(fileBytes(QDir(dir).filePath(program.value("preset").toString())),
                                           &preset),
                     PresetContents::Status::Ok);
            // value(0) gives an empty program if the preset holds none, and the size check below
            // then fails instead of an index running out of range.
            values = preset.programs.value(0).values;
        }
        QCOMPARE(values.size(), parameters.size());
        // JSON numbers are doubles and the program's values floats, so each cell is narrowed to
        // float before the two are compared.
        for (int i = 0; i < parameters.size(); ++i)
            QCOMPARE(float(row.value(parameters.at(i).toObject().value("column").toString()).toDouble()),
                     values.at(i));
    }
}

QTEST_GUILESS_MAIN(TestAudioFolderIndex)
#include "tst_audiofolderindex.moc"
