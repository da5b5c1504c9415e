/*
 * Drives DatasetFolder against real temporary folders and compares what is on disk before and
 * after each step. A run goes in a fixed order: open with a manifest, write a program's two files
 * under temporary names, commit them, and sync so that the waiting lines reach programs.jsonl.
 * Resuming adds a call to resume after open, which sorts out what an earlier run left. Most checks
 * compare a whole listing of the folder, so a file that is lost, changed or left over is noticed
 * even if no check names it. Each test starts with a fresh base folder from init.
 */
#include "FileBytes.h"

#include "dataset/DatasetFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <utility>
#include <vector>

// A dataset folder, judged on what it leaves on disk: the folders and run.json it makes, the programs it
// keeps whole and the lines of programs.jsonl.
namespace {
using Listing = QMap<QString, QByteArray>;

// Every entry under folder (hidden ones too), a folder's bytes "/".
Listing listing(const QString& folder) {
    // A QMap keeps its keys sorted, so two listings can be compared whatever order the file system
    // returns the entries in.
    Listing entries;
    const QDir root(folder);
    // Hidden and system entries are asked for explicitly, as QDir leaves them out otherwise and a
    // stray dot file would go unnoticed.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        entries.insert(root.relativeFilePath(entry),
                       it.fileInfo().isDir() ? QByteArray("/") : fileBytes(entry));
    }
    return entries;
}

// Changing count or seed makes this the manifest of another run, which open must refuse unless it
// may overwrite.
QJsonObject manifestOf(int count, int seed) {
    return QJsonObject{{"format", "oxlumen-dataset"}, {"count", count}, {"seed", seed}};
}
} // namespace

class TestDatasetFolder : public QObject {
    Q_OBJECT
private slots:
    void init();
    void fileNames_data();
    void fileNames();
    void opensANewFolder_data();
    void opensANewFolder();
    void theSameManifestResumes();
    void anotherManifestIsRefused();
    void overwriteRemovesOnlyItsOwnFiles_data();
    void overwriteRemovesOnlyItsOwnFiles();
    void aUsersFileRefusesEvenOverwrite();
    void commitAppendsExactlyTheLine();
    void commitWithoutItsFilesAppendsNothing();
    void linesWaitForTheirSync();
    void resumeHandsBackTheWholePrograms();
    void readManifest_data();
    void readManifest();

private:
    // One level below the temporary folder, so a test can start with the dataset folder missing.
    QString out() const { return base->filePath(QStringLiteral("out")); }
    QString at(const QString& relative) const { return out() + QLatin1Char('/') + relative; }
    // Writes program number's files under their temporary names, as a run does before committing it.
    bool writeParts(int number) const {
        // Both files are needed: commit fails when either one is absent.
        return writeFileBytes(DatasetFolder::partName(at(DatasetFolder::presetFile(number))), "preset") &&
               writeFileBytes(DatasetFolder::partName(at(DatasetFolder::wavFile(number))), "wave");
    }
    // An earlier run of manifest holding programs 0 and 1 and the first sheet.
    void makeEarlierRun(const QJsonObject& manifest);
    // A pointer, so that init can replace the folder; the old one is deleted from disk at the same
    // moment.
    QScopedPointer<QTemporaryDir> base;
};

// Qt Test calls this before each test function and each data row, so no row sees another's files.
void TestDatasetFolder::init() {
    base.reset(new QTemporaryDir);
    QVERIFY(base->isValid());
}

// Expects out() to be new or empty. It leaves run.json, two committed programs with their lines, a
// sheet and the two temporary files of program 2.
void TestDatasetFolder::makeEarlierRun(const QJsonObject& manifest) {
    DatasetFolder folder(out());
    QString error;
    QVERIFY2(folder.open(manifest, &error), qPrintable(error));
    for (int i = 0; i < 2; ++i) {
        QVERIFY(writeParts(i));
        QVERIFY2(folder.commit(i, QJsonObject{{"number", i}}, &error), qPrintable(error));
    }
    // Without this, program 1's line could still be waiting in memory: only the first program's
    // line is written at once.
    QVERIFY2(folder.sync(&error), qPrintable(error));
    // Written directly, as no DatasetFolder call here makes a sheet; overwriting must still count
    // it as the run's own.
    QVERIFY(writeFileBytes(at(QStringLiteral("sheet-000.png")), "sheet"));
    // An interrupted program's temporary files.
    QVERIFY(writeParts(2));
}

void TestDatasetFolder::fileNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // Numbers are padded to six digits, so names sort in program order up to 999999.
    QTest::newRow("first preset") << DatasetFolder::presetFile(0) << "presets/000000.fxp";
    QTest::newRow("last six-digit preset") << DatasetFolder::presetFile(999999) << "presets/999999.fxp";
    // The largest number needs seven digits and must not be cut: padding sets a least width, not a
    // fixed one.
    QTest::newRow("the most programs' preset")
        << DatasetFolder::presetFile(DatasetFolder::kMaxPrograms) << "presets/1000000.fxp";
    QTest::newRow("first WAV") << DatasetFolder::wavFile(0) << "audio/000000.wav";
    QTest::newRow("WAV") << DatasetFolder::wavFile(4321) << "audio/004321.wav";
    QTest::newRow("temporary name") << DatasetFolder::partName("/d/audio/000007.wav")
                                    << "/d/audio/000007.wav.part";
    QTest::newRow("lines") << DatasetFolder::linesFile() << "programs.jsonl";
    // path only joins names; this folder is never opened.
    QTest::newRow("in the folder") << DatasetFolder("/d/x").path(DatasetFolder::wavFile(3))
                                   << "/d/x/audio/000003.wav";
}

void TestDatasetFolder::fileNames() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(name, expected);
}

void TestDatasetFolder::opensANewFolder_data() {
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing") << false;
    QTest::newRow("empty") << true;
}

// A folder that is missing and one that exists but is empty must both be taken as new.
void TestDatasetFolder::opensANewFolder() {
    QFETCH(bool, exists);
    if (exists)
        QVERIFY(QDir().mkpath(out()));
    const QJsonObject manifest = manifestOf(5, 9);
    DatasetFolder folder(out());
    QString error;
    QVERIFY2(folder.open(manifest, &error), qPrintable(error));
    const Listing made = listing(out());
    // There is no programs.jsonl yet: it appears with the first committed program.
    QCOMPARE(made.keys(), (QStringList{"audio", "presets", "run.json"}));
    // The bytes are parsed before comparing, so the layout of run.json is free but its content is
    // not.
    QCOMPARE(QJsonDocument::fromJson(made.value("run.json")).object(), manifest);
    QJsonObject read;
    QVERIFY2(DatasetFolder::readManifest(out(), &read, &error), qPrintable(error));
    QCOMPARE(read, manifest);
}

void TestDatasetFolder::theSameManifestResumes() {
    makeEarlierRun(manifestOf(5, 9));
    const Listing before = listing(out());
    DatasetFolder folder(out());
    QString error;
    QVERIFY2(folder.open(manifestOf(5, 9), &error), qPrintable(error));
    // open alone changes nothing, so even program 2's temporary files are still there; clearing
    // them is left to resume.
    QCOMPARE(listing(out()), before);
}

void TestDatasetFolder::anotherManifestIsRefused() {
    makeEarlierRun(manifestOf(5, 9));
    const Listing before = listing(out());
    DatasetFolder folder(out());
    QString error;
    // Only the seed differs, 10 instead of 9, and that is enough to make it another run.
    QVERIFY(!folder.open(manifestOf(5, 10), &error));
    QCOMPARE(error, out() + " holds another run (plug-in, recipe, seed, count, shard, keep or render options "
                            "differ); --overwrite replaces it, or choose another directory");
    // A refused open must leave the folder byte for byte as it was, run.json included.
    QCOMPARE(listing(out()), before);
}

void TestDatasetFolder::overwriteRemovesOnlyItsOwnFiles_data() {
    QTest::addColumn<int>("seed");
    QTest::newRow("the same manifest") << 9;
    QTest::newRow("another manifest") << 10;
}

// What is left is a new run: its run.json and empty folders, nothing of the earlier one.
void TestDatasetFolder::overwriteRemovesOnlyItsOwnFiles() {
    QFETCH(int, seed);
    makeEarlierRun(manifestOf(5, 9));
    DatasetFolder folder(out());
    QString error;
    QVERIFY2(folder.open(manifestOf(3, seed), &error, true), qPrintable(error));
    const Listing left = listing(out());
    // Gone are both programs, programs.jsonl, the sheet and program 2's temporary files, all of
    // which count as the run's own.
    QCOMPARE(left.keys(), (QStringList{"audio", "presets", "run.json"}));
    // run.json must hold the new count of 3 and not the earlier run's 5.
    QCOMPARE(QJsonDocument::fromJson(left.value("run.json")).object(), manifestOf(3, seed));
}

void TestDatasetFolder::aUsersFileRefusesEvenOverwrite() {
    makeEarlierRun(manifestOf(5, 9));
    // Numbered as a program of a run of more programs, or beside them: neither is this run's.
    QVERIFY(writeFileBytes(at("audio/000005.wav"), "mine"));
    const Listing before = listing(out());
    // The manifest matches the earlier run, so the foreign file alone causes the refusal. With a
    // count of 5 the run's numbers are 0 to 4, which puts 000005.wav outside it.
    for (const bool overwrite : {false, true}) {
        DatasetFolder folder(out());
        QString error;
        QVERIFY(!folder.open(manifestOf(5, 9), &error, overwrite));
        QCOMPARE(error, out() +
                            " holds audio/000005.wav, which the earlier dataset there did not write; dataset "
                            "replaces only its own files");
        // The search for foreign files has to finish before anything is deleted, or a refused
        // overwrite would already have cost the user part of the dataset.
        QCOMPARE(listing(out()), before);
    }
}

void TestDatasetFolder::commitAppendsExactlyTheLine() {
    DatasetFolder folder(out());
    QString error;
    QVERIFY2(folder.open(manifestOf(5, 9), &error), qPrintable(error));
    QVERIFY(writeFileBytes(DatasetFolder::partName(at("presets/000003.fxp")), "preset three"));
    QVERIFY(writeFileBytes(DatasetFolder::partName(at("audio/000003.wav")), "wave three"));
    // Programs may be committed out of order: 3 comes before 1 here, and the lines keep the order
    // of the commits. The number picks the files; the object becomes the line.
    QVERIFY2(
        folder.commit(3, QJsonObject{{"number", 3}, {"wav", "audio/000003.wav"}, {"name", "Ä b"}}, &error),
        qPrintable(error));
    QVERIFY(writeParts(1));
    QVERIFY2(folder.commit(1, QJsonObject{{"number", 1}}, &error), qPrintable(error));
    QVERIFY2(folder.sync(&error), qPrintable(error));
    // QJsonObject sorts its keys, so "name" comes first though it was given last, and "Ä" is
    // written as plain UTF-8 without an escape. No temporary file may remain. run.json is read
    // from the folder itself, so its content is not judged here.
    Listing expected{
        {"run.json", fileBytes(at("run.json"))},
        {"audio", "/"},
        {"presets", "/"},
        {"presets/000003.fxp", "preset three"},
        {"audio/000003.wav", "wave three"},
        {"presets/000001.fxp", "preset"},
        {"audio/000001.wav", "wave"},
        {"programs.jsonl", QString::fromUtf8("{\"name\":\"Ä b\",\"number\":3,\"wav\":\"audio/000003.wav\"}\n"
                                             "{\"number\":1}\n")
                               .toUtf8()}};
    QCOMPARE(listing(out()), expected);
}

void TestDatasetFolder::commitWithoutItsFilesAppendsNothing() {
    DatasetFolder folder(out());
    QString error;
    QVERIFY2(folder.open(manifestOf(5, 9), &error), qPrintable(error));
    QVERIFY(writeParts(0));
    // The first program's line is written at once, which gives programs.jsonl a known content to
    // compare with after the failed commit.
    QVERIFY2(folder.commit(0, QJsonObject{{"number", 0}}, &error), qPrintable(error));
    // Program 1's WAV was never written.
    QVERIFY(writeFileBytes(DatasetFolder::partName(at("presets/000001.fxp")), "preset"));
    // The preset is ready and only the WAV is missing. A line for such a program would name a file
    // that does not exist.
    QVERIFY(!folder.commit(1, QJsonObject{{"number", 1}}, &error));
    // The error gives the final name, not the temporary one that could not be found.
    QCOMPARE(error, at("audio/000001.wav") + ": cannot be written");
    QCOMPARE(fileBytes(at("programs.jsonl")), QByteArray("{\"number\":0}\n"));
}

// The first program's line is synced at once, the next ones' together, once their files are synced: a run
// killed before then leaves those programs unnamed, to be made again.
void TestDatasetFolder::linesWaitForTheirSync() {
    DatasetFolder folder(out());
    QString error;
    // The count leaves room for program 30 below, which is a new program only while
    // kProgramsPerSync is less than 30.
    QVERIFY2(folder.open(manifestOf(40, 9), &error), qPrintable(error));
    QVERIFY(writeParts(0));
    QVERIFY2(folder.commit(0, QJsonObject{{"number", 0}}, &error), qPrintable(error));
    QByteArray lines = "{\"number\":0}\n";
    QCOMPARE(fileBytes(at("programs.jsonl")), lines);
    for (int i = 1; i <= DatasetFolder::kProgramsPerSync; ++i) {
        // Checked before each commit, so the file must still hold program 0 alone after
        // kProgramsPerSync - 1 further commits.
        QCOMPARE(fileBytes(at("programs.jsonl")), QByteArray("{\"number\":0}\n"));
        QVERIFY(writeParts(i));
        QVERIFY2(folder.commit(i, QJsonObject{{"number", i}}, &error), qPrintable(error));
        // The files have their final names right after the commit; only the line waits.
        QVERIFY(QFile::exists(at(DatasetFolder::wavFile(i))));
        lines += QStringLiteral("{\"number\":%1}\n").arg(i).toUtf8();
    }
    // The last commit of the loop filled the batch, so all its lines are now there together, in
    // the order of the commits.
    QCOMPARE(fileBytes(at("programs.jsonl")), lines);
    // Program 30 starts a new batch, so its line waits again until sync is called.
    QVERIFY(writeParts(30));
    QVERIFY2(folder.commit(30, QJsonObject{{"number", 30}}, &error), qPrintable(error));
    QCOMPARE(fileBytes(at("programs.jsonl")), lines);
    QVERIFY2(folder.sync(&error), qPrintable(error));
    // With nothing waiting, a second sync must succeed and must not append the line again.
    QVERIFY2(folder.sync(&error), qPrintable(error));
    QCOMPARE(fileBytes(at("programs.jsonl")), lines + "{\"number\":30}\n");
}

// Only lines that are whole (ended, an object with a number whose files are there) come back, and only those
// accept takes stay; the line a run was writing when it stopped is dropped, so the next commit starts a line.
void TestDatasetFolder::resumeHandsBackTheWholePrograms() {
    const QJsonObject manifest = manifestOf(9, 9);
    {
        // Only makes run.json and the folders. It has its own scope, so this object is gone before
        // another opens the same directory.
        DatasetFolder folder(out());
        QString error;
        QVERIFY2(folder.open(manifest, &error), qPrintable(error));
    }
    // Written directly under their final names, without commit, so that programs.jsonl can be made
    // up by hand below.
    for (const int i : {0, 1, 2, 3, 4, 5}) {
        QVERIFY(writeFileBytes(at(DatasetFolder::presetFile(i)), "preset"));
        QVERIFY(writeFileBytes(at(DatasetFolder::wavFile(i)), "wave"));
    }
    QVERIFY(QFile::remove(at(DatasetFolder::wavFile(1))));
    // An empty file counts as a missing one, so program 2 is not whole even though both its names
    // exist.
    QVERIFY(writeFileBytes(at(DatasetFolder::presetFile(2)), ""));
    QVERIFY(writeFileBytes(at("programs.jsonl"), "{\"number\":0,\"tag\":\"a\"}\n"
                                                 "{\"number\":1}\n"
                                                 "{\"number\":2}\n"
                                                 "not json\n"
                                                 "{\"tag\":\"no number\"}\n"
                                                 "{\"number\":5}\n"
                                                 "{ \"number\" : 3 , \"tag\" : \"b\" }\n"
                                                 "{\"number\":4}"));
    // Temporary files of programs never finished, and of the one being written.
    QVERIFY(writeParts(6));
    // The temporary name of a temporary file, 000007.wav.part.part, must be recognised as the
    // run's own too: open may not refuse it and resume removes it.
    QVERIFY(
        writeFileBytes(DatasetFolder::partName(DatasetFolder::partName(at(DatasetFolder::wavFile(7)))), "w"));

    DatasetFolder folder(out());
    QString error;
    QVERIFY2(folder.open(manifest, &error), qPrintable(error));
    std::vector<std::pair<int, QJsonObject>> handed;
    // The callback sees only whole lines, in file order, and its answer decides whether a line
    // stays. Refusing 5 shows that a whole program can still be turned down.
    QVERIFY2(folder.resume(
                 [&](int number, const QJsonObject& line) {
                     handed.emplace_back(number, line);
                     return number != 5;
                 },
                 &error),
             qPrintable(error));
    const std::vector<std::pair<int, QJsonObject>> expected{{0, QJsonObject{{"number", 0}, {"tag", "a"}}},
                                                            {5, QJsonObject{{"number", 5}}},
                                                            {3, QJsonObject{{"number", 3}, {"tag", "b"}}}};
    QCOMPARE(handed.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(handed[i].first, expected[i].first);
        QCOMPARE(handed[i].second, expected[i].second);
    }
    const QByteArray kept = "{\"number\":0,\"tag\":\"a\"}\n{\"number\":3,\"tag\":\"b\"}\n";
    QCOMPARE(fileBytes(at("programs.jsonl")), kept);
    // The test on the ending covers both .part and .part.part.
    for (const QString& name :
         QDir(at("presets")).entryList(QDir::Files) + QDir(at("audio")).entryList(QDir::Files))
        QVERIFY2(!name.endsWith(".part"), qPrintable(name));

    // Program 4's files from before are still there under their final names, so this commit also
    // has to replace existing files.
    QVERIFY(writeParts(4));
    QVERIFY2(folder.commit(4, QJsonObject{{"number", 4}}, &error), qPrintable(error));
    QVERIFY2(folder.sync(&error), qPrintable(error));
    // The new line starts right after the kept ones, which works only because the unended line was
    // cut away first.
    QCOMPARE(fileBytes(at("programs.jsonl")), kept + "{\"number\":4}\n");
}

// "@" stands for the dataset folder's path, which differs from row to row because init makes a new
// base folder for each.
void TestDatasetFolder::readManifest_data() {
    QTest::addColumn<QString>("made"); // "" nothing, "dir" run.json a folder, else run.json's bytes
    QTest::addColumn<QString>("expected");

    QTest::newRow("none") << ""
                          << "@: no run.json (not a dataset directory)";
    // A folder named run.json is treated as if there were no manifest at all, unlike a file that
    // cannot be parsed.
    QTest::newRow("a folder") << "dir"
                              << "@: no run.json (not a dataset directory)";
    QTest::newRow("not JSON") << "{\"count\":"
                              << "@/run.json: not readable";
    // Valid JSON is not enough: the top level has to be an object.
    QTest::newRow("an array") << "[1, 2]"
                              << "@/run.json: not readable";
    // "-" asks for a run.json without bytes, since an empty text already means no file.
    QTest::newRow("empty") << "-"
                           << "@/run.json: not readable";
    QTest::newRow("an object") << "{\"count\": 4, \"format\": \"oxlumen-dataset\"}"
                               << "ok";
}

void TestDatasetFolder::readManifest() {
    QFETCH(QString, made);
    QFETCH(QString, expected);
    QVERIFY(QDir().mkpath(out()));
    if (made == QLatin1String("dir"))
        QVERIFY(QDir().mkpath(at("run.json")));
    else if (!made.isEmpty())
        QVERIFY(writeFileBytes(at("run.json"), made == QLatin1String("-") ? QByteArray() : made.toUtf8()));
    // Filled beforehand to show that a failed read leaves the caller's object alone, while a
    // successful one replaces it whole and drops this key.
    QJsonObject manifest{{"untouched", true}};
    QString error;
    const bool read = DatasetFolder::readManifest(out(), &manifest, &error);
    // One comparison serves both outcomes: "ok" for a read that worked, the exact error otherwise.
    QCOMPARE(read ? QStringLiteral("ok") : error, QString(expected).replace(QLatin1Char('@'), out()));
    const QJsonObject expectedManifest =
        read ? QJsonObject{{"count", 4}, {"format", "oxlumen-dataset"}} : QJsonObject{{"untouched", true}};
    QCOMPARE(manifest, expectedManifest);
}

QTEST_GUILESS_MAIN(TestDatasetFolder)
#include "tst_datasetfolder.moc"
