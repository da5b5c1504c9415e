/*
 * Merges two shards and compares the result byte for byte with a reference folder, then hands the
 * merge incomplete, repeated or mismatched shards and expects a refusal. Before each test row,
 * init copies both shards into a new temporary directory as folders 0 and 1, so a row can edit
 * shard 1 without touching the reference data. The merge writes to the folder out beside them.
 */
#include "FileBytes.h"
#include "TestPaths.h"

#include "dataset/AudioFolderIndex.h"
#include "dataset/ShardMerge.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

// Joining a dataset's shards, judged on the files: the two shards of a five-program run that the batch
// tool wrote (tests/data/samebytes) join into what the tool's own merge of them wrote.
namespace {
const QString kData = sourcePath(QStringLiteral("tests/data/samebytes"));

// A copy of the reference folder name at to.
bool copyFolder(const QString& name, const QString& to) {
    // The copy keeps the paths below the folder. QFile::copy neither creates directories nor
    // overwrites a file, hence the mkpath for each target and the need for a destination without
    // these files.
    const QString from = kData + QLatin1Char('/') + name;
    for (const QString& file : filesUnder(from)) {
        const QString target = to + QLatin1Char('/') + file;
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(from + QLatin1Char('/') + file, target))
            return false;
    }
    return true;
}
} // namespace

class TestShardMerge : public QObject {
    Q_OBJECT
private slots:
    void init();
    void shardsJoinIntoTheWholeRun();
    void refusals_data();
    void refusals();

private:
    QString path(const QString& name) const { return dir->filePath(name); }
    QScopedPointer<QTemporaryDir> dir;
};

void TestShardMerge::init() {
    // QTest calls init before every test function and every data row. The reset deletes the former
    // directory with its edited shards and its out folder, so no row sees what another left.
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    QVERIFY(copyFolder(QStringLiteral("dataset-shard-0"), path(QStringLiteral("0"))));
    QVERIFY(copyFolder(QStringLiteral("dataset-shard-1"), path(QStringLiteral("1"))));
}

void TestShardMerge::shardsJoinIntoTheWholeRun() {
    QString error;
    // The shards are given in reverse, 1 before 0, so the merge has to order the programs itself
    // to match the reference.
    QVERIFY2(ShardMerge::merge({path(QStringLiteral("1")), path(QStringLiteral("0"))},
                               path(QStringLiteral("out")), &error),
             qPrintable(error));
    const QString reference = kData + QStringLiteral("/dataset-merge");
    // The command writes the audiofolder index after the merge (and the page, which the references leave
    // out).
    QStringList files = filesUnder(reference);
    // remove_if moves the names to keep to the front, and erase drops the rest. The index files
    // have to go from the expected list because merge alone does not write them.
    files.erase(std::remove_if(files.begin(), files.end(), &AudioFolderIndex::owns), files.end());
    // Comparing the lists first catches a file too many in out, which the loop over the expected
    // names would not notice.
    QCOMPARE(filesUnder(path(QStringLiteral("out"))), files);
    for (const QString& file : files)
        QVERIFY2(fileBytes(path(QStringLiteral("out/")) + file) ==
                     fileBytes(reference + QLatin1Char('/') + file),
                 qPrintable(file));
}

void TestShardMerge::refusals_data() {
    QTest::addColumn<QStringList>("shards");
    QTest::addColumn<QString>("changedManifest");
    QTest::addColumn<QString>("linesEdit"); // "cut" or "twice": shard 1's programs.jsonl edited
    QTest::addColumn<QString>("message");
    QTest::newRow("a shard missing") << QStringList{"0"} << QString() << QString()
                                     << "shard 1/2 is missing: none of the folders given holds it";
    // Every shard is present here, so the repeated one is the sole reason to refuse.
    QTest::newRow("a shard twice") << QStringList{"0", "0", "1"} << QString() << QString()
                                   << "are the same shard 0/2";
    // The edit goes into shard 1's run.json; shard 0 keeps its own value, and the two manifests
    // then disagree.
    QTest::newRow("another seed") << QStringList{"0", "1"} << QStringLiteral("\"seed\": 11") << QString()
                                  << "another run than";
    QTest::newRow("another count") << QStringList{"0", "1"} << QStringLiteral("\"count\": 6") << QString()
                                   << "another run than";
    // Shard 1 holds programs 1 and 3; its run was cut before program 3's line.
    QTest::newRow("a shard cut short")
        << QStringList{"0", "1"} << QString() << "cut"
        << "/1: shard 1/2 is not complete (program 3 is missing); resume it first";
    QTest::newRow("a program twice") << QStringList{"0", "1"} << QString() << "twice"
                                     << "/1: program 1 is there twice";
}

void TestShardMerge::refusals() {
    QFETCH(QStringList, shards);
    QFETCH(QString, changedManifest);
    QFETCH(QString, linesEdit);
    QFETCH(QString, message);
    if (!linesEdit.isEmpty()) {
        const QString lines = path(QStringLiteral("1/programs.jsonl"));
        QByteArray text = fileBytes(lines);
        // The first line with its newline. Written alone it leaves shard 1 with program 1 and
        // without program 3; put before the whole text it makes program 1 appear twice.
        const QByteArray first = text.left(text.indexOf('\n') + 1);
        QVERIFY(writeFileBytes(lines, linesEdit == QLatin1String("cut") ? first : first + text));
    }
    if (!changedManifest.isEmpty()) {
        const QString manifest = path(QStringLiteral("1/run.json"));
        QString text = QString::fromUtf8(fileBytes(manifest));
        // The part before the colon, quotes included, such as "seed" from "seed": 11, is looked up
        // in the manifest. The text from there to the next comma is replaced, so the key must be
        // followed by a comma after its value.
        const QString key = changedManifest.section(QLatin1Char(':'), 0, 0);
        const int at = text.indexOf(key);
        QVERIFY(at >= 0);
        text.replace(at, text.indexOf(QLatin1Char(','), at) - at, changedManifest);
        QVERIFY(writeFileBytes(manifest, text.toUtf8()));
    }
    QStringList dirs;
    for (const QString& shard : shards)
        dirs << path(shard);
    QString error;
    QVERIFY(!ShardMerge::merge(dirs, path(QStringLiteral("out")), &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    // A refusal must come before any program list is written, or a failed merge could be taken for
    // a finished one.
    QVERIFY2(!QFile::exists(path(QStringLiteral("out/programs.jsonl"))), qPrintable(error));
}

// The contact sheet it redraws needs fonts, so a GUI application.
QTEST_MAIN(TestShardMerge)
#include "tst_shardmerge.moc"
