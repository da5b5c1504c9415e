/*
 * Prepares finished runs once in a shared temporary folder, lets the batch tool run on copies of
 * them, and compares the output folder with what it held before. Refusals are judged by the
 * complete contents of the folder, successful runs by the names of the files left behind and,
 * where it matters, their bytes. The prepared runs must exist before any other slot starts, and
 * since the tests work on copies, one case cannot change the starting point of the next.
 * Placeholders in the argument lists are filled in only inside the tests, because the temporary
 * paths differ from row to row.
 */
#include "DatasetTestTools.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// What render, generate --audition, --keep and dataset may write into: a new or empty folder, or their own
// earlier run; everything else is refused on one line before anything is written or rendered, and
// --overwrite replaces only the files of an earlier run of the same command. The real executable runs; the
// folders are read back file by file.
using namespace datasettest;

namespace {
// These go on the prepared runs as well as on later ones. A dataset is recognised as the same run
// only while its render options agree, so the resume case depends on both sides using this list.
const QStringList kShort{"--length", "0.2", "--tail", "0.1"};
const BatchProcess kTool({BatchProcess::LeakCheck::On, false, kCuratedTimeoutMs});
// Bytes the tool would not write itself, so a file replaced under the same name shows up in the
// comparison of folder states.
const QByteArray kUserBytes("the user's own file\n");
const char* const kSetpriv = "/usr/bin/setpriv";

QString synth() {
    return fixturePlugin(QStringLiteral("fx_synth"));
}

// Copies everything below from, hidden entries included, and stops with false at the first
// failure. QFile::copy does not replace an existing file, so to must not hold any of the names
// yet.
bool copyTree(const QString& from, const QString& to) {
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + '/' + QDir(from).relativeFilePath(source);
        // Both branches are negated, so the condition is true on failure. The iterator gives a
        // folder before its contents, so mkpath has made the parent by the time QFile::copy needs
        // it.
        if (it.fileInfo().isDir() ? !QDir().mkpath(target) : !QFile::copy(source, target))
            return false;
    }
    return true;
}

// The files under dir with their bytes, and its empty folders.
QMap<QString, QByteArray> state(const QString& dir) {
    QMap<QString, QByteArray> files = tree(dir);
    // A folder is entered under its relative path with a slash at the end and no bytes, audio as
    // "audio/". A refused run that only made or removed a folder would thus change the map
    // although no file did.
    QDirIterator it(dir, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(QDir(dir).relativeFilePath(it.next()) + '/', QByteArray());
    return files;
}
} // namespace

// Qt Test calls initTestCase first, and a slot ending in _data supplies the rows for the slot of
// the same name without that ending. The rows hold texts and folder names only; the folders
// themselves are made anew for each row.
class TestOutputFolders : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(base.isValid());
        QCOMPARE(
            kTool.run({"generate", synth(), "--bank", "6", "--seed", "1", "-o", path("six.fxb")}).exitCode,
            0);
        // Another seed than for six.fxb. The overwrite test later demands that 0000.wav to
        // 0002.wav differ from the earlier ones, which equal programs would not give.
        QCOMPARE(
            kTool.run({"generate", synth(), "--bank", "3", "--seed", "2", "-o", path("three.fxb")}).exitCode,
            0);
        // Nothing can be created below a plain file, not even by root, so paths under blocker fail
        // the same way whoever runs the tests.
        QVERIFY(writeFileBytes(path("blocker"), "a file where a folder would go"));
        const BatchRun render =
            kTool.run(QStringList{"render", synth(), path("six.fxb"), "-o", path("render")} + kShort);
        QVERIFY2(render.exitCode == 0, render.err.constData());
        // Count 3 and seed 4 come back in the rows below: repeated exactly they mean the same run,
        // with seed 5 another one.
        const BatchRun dataset = kTool.run(
            QStringList{"dataset", synth(), "-o", path("dataset"), "--count", "3", "--seed", "4"} + kShort);
        QVERIFY2(dataset.exitCode == 0, dataset.err.constData());
    }

    // In each row, earlier names a prepared folder to copy, or is empty for an empty output
    // folder, and added lists user files put into it afterwards. The message is only the beginning
    // of the expected error line, so a row may leave its end open.
    void refusedBeforeAnythingIsWritten_data() {
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("message");
        const QStringList render{"render", synth(), path("three.fxb"), "-o", "@DIR"};
        const QStringList dataset{"dataset", synth(), "-o", "@DIR", "--count", "3", "--seed", "4"};
        const QStringList audition{"generate", synth(), "--bank", "3", "-o", "@PRESET", "--audition", "@DIR"};
        // Three programs would be written as 0000.wav to 0002.wav, so 0003.wav is in nobody's way.
        // The run is refused all the same, because what counts is that the folder is not empty.
        QTest::newRow("render over a user's WAV")
            << "" << QStringList{"0003.wav"} << render << "@DIR is not empty (it holds 0003.wav)";
        QTest::newRow("render over an earlier render")
            << "render" << QStringList() << render << "@DIR holds an earlier render; --overwrite replaces it";
        QTest::newRow("render --overwrite beside a user's file")
            << "render" << QStringList{"notes.txt"} << render + QStringList{"--overwrite"}
            << "@DIR holds notes.txt, which the earlier render there did not write";
        // The earlier render had six programs, 0000.wav to 0005.wav. The next number in the same
        // pattern must still be taken for the user's, so the name's form alone is no proof of
        // origin.
        QTest::newRow("render --overwrite beside a WAV the earlier render did not write")
            << "render" << QStringList{"0006.wav"} << render + QStringList{"--overwrite"}
            << "@DIR holds 0006.wav, which the earlier render there did not write";
        QTest::newRow("render --overwrite over a dataset")
            << "dataset" << QStringList() << render + QStringList{"--overwrite"}
            << "@DIR holds a dataset run";
        QTest::newRow("audition over a user's file")
            << "" << QStringList{"mine.fxp"} << audition << "@DIR is not empty (it holds mine.fxp)";
        QTest::newRow("audition into a folder that cannot be made")
            << "" << QStringList() << QStringList{"generate", synth(),   "--bank",     "2",
                                                  "-o",       "@PRESET", "--audition", "@TMP/blocker/out"}
            << "@TMP/blocker/out: cannot be created";
        QTest::newRow("dataset over a render")
            << "render" << QStringList() << dataset + QStringList{"--overwrite"} << "@DIR holds a render run";
        QTest::newRow("dataset over a programs.jsonl of its own")
            << "" << QStringList{"programs.jsonl"} << dataset
            << "@DIR is not empty (it holds programs.jsonl)";
        // The expected text breaks off after audio, which leaves open how the rest of the entry is
        // shown.
        QTest::newRow("dataset over a user's WAV")
            << "" << QStringList{"audio/000001.wav"} << dataset << "@DIR is not empty (it holds audio";
        // Only the seed differs from the prepared dataset, 5 against 4, and that alone must make
        // it another run.
        QTest::newRow("dataset over another run")
            << "dataset" << QStringList()
            << QStringList{"dataset", synth(), "-o", "@DIR", "--count", "3", "--seed", "5"}
            << "@DIR holds another run (plug-in, recipe, seed, count, shard, keep or render options differ); "
               "--overwrite replaces it";
        // The prepared dataset wrote audio/000000.wav to audio/000002.wav, so 000003 is the first
        // number it did not write. The file lies in a folder the run did make, which checks that
        // subfolders are searched too.
        QTest::newRow("dataset --overwrite beside a user's WAV")
            << "dataset" << QStringList{"audio/000003.wav"} << dataset + QStringList{"--overwrite"}
            << "@DIR holds audio/000003.wav, which the earlier dataset there did not write";
        QTest::newRow("dataset under a file")
            << "" << QStringList()
            << QStringList{"dataset", synth(), "-o", "@TMP/blocker/set", "--count", "3"}
            << "@TMP/blocker/set: cannot be created";
        QTest::newRow("--keep into a place that cannot be written")
            << "" << QStringList() << QStringList{"generate", synth(),   "--bank", "3",
                                                  "--keep",   "audible", "-o",     "@TMP/blocker/kept.fxb"}
            << "@TMP/blocker/kept.fxb: cannot be written";
    }
    void refusedBeforeAnythingIsWritten() {
        QFETCH(QString, earlier);
        QFETCH(QStringList, added);
        QFETCH(QStringList, command);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString out = dir.filePath("out");
        const QString preset = dir.filePath("new.fxb");
        // With no earlier run the output folder exists but is empty, which by itself is allowed;
        // the refusal must then come from the added files or from another path in the command.
        QVERIFY(earlier.isEmpty() ? QDir().mkpath(out) : copyTree(path(earlier), out));
        for (const QString& file : added) {
            // A name such as audio/000001.wav needs its folder first. For a plain name the path is
            // ".", and mkpath succeeds on the folder that is already there.
            QVERIFY(QDir(out).mkpath(QFileInfo(file).path()));
            QVERIFY(writeFileBytes(QDir(out).filePath(file), kUserBytes));
        }
        // Taken after the user's files are in place, so they belong to what must survive.
        const QMap<QString, QByteArray> before = state(out);
        // Takes the text by value, so the row's message and arguments pass through the same
        // substitution and name the same paths.
        const auto place = [&](QString text) {
            return text.replace("@DIR", out).replace("@PRESET", preset).replace("@TMP", base.path());
        };
        for (QString& argument : command)
            argument = place(argument);
        const BatchRun r = kTool.run(command + kShort);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.count('\n') == 1, r.err.constData());
        QVERIFY2(r.err.startsWith(place(message).toUtf8()), r.err.constData());
        QVERIFY(r.out.isEmpty());
        // Compares names, bytes and folders at once, so a partly written run or a new empty folder
        // fails here.
        QVERIFY(state(out) == before);
        // The preset lies outside the output folder, so the comparison above would not notice that
        // generate had written it before refusing the audition folder.
        QVERIFY(!QFileInfo::exists(preset));
        QVERIFY(!QFileInfo::exists(path("blocker/kept.fxb")));
    }

    // --overwrite replaces the earlier run's own files, and none remain of a larger one.
    void overwriteReplacesTheEarlierRun_data() {
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<QStringList>("command");
        // In ascending order, because the list is compared with the keys of a QMap, which come
        // sorted: 0000.wav, then index.html, then programs.jsonl.
        QTest::addColumn<QStringList>("files");
        QTest::newRow("render of 6, then of 3")
            << "render" << QStringList{"render", synth(), path("three.fxb"), "-o", "@DIR", "--overwrite"}
            << QStringList{"0000.wav",       "0001.wav", "0002.wav", "index.html",
                           "programs.jsonl", "run.json", "sheet.png"};
        // Going from three to two programs, 000002 must vanish from audio and from presets, not
        // merely be left out of the new lists.
        QTest::newRow("dataset of 3, then of 2 from another seed")
            << "dataset"
            << QStringList{"dataset", synth(), "-o", "@DIR", "--count", "2", "--seed", "8", "--overwrite"}
            << QStringList{"audio/000000.wav", "audio/000001.wav",   "dataset.json",       "index.html",
                           "metadata.jsonl",   "presets/000000.fxp", "presets/000001.fxp", "programs.jsonl",
                           "run.json",         "sheet-000.png"};
    }
    void overwriteReplacesTheEarlierRun() {
        QFETCH(QString, earlier);
        QFETCH(QStringList, command);
        QFETCH(QStringList, files);
        QTemporaryDir dir;
        const QString out = dir.filePath("out");
        QVERIFY(copyTree(path(earlier), out));
        command.replaceInStrings("@DIR", out);
        const BatchRun r = kTool.run(command + kShort);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(tree(out).keys(), files);
        // One line per rendered program: three WAVs after the smaller render need three lines, so
        // lines of the six earlier programs would be noticed.
        QCOMPARE(jsonLines(out + "/programs.jsonl").size(),
                 files.filter(QRegularExpression("\\.wav$")).size());
        // The WAVs are the new run's, not copies of the earlier ones.
        for (const QString& file : files.filter(QRegularExpression("\\.wav$")))
            QVERIFY(fileBytes(QDir(out).filePath(file)) != fileBytes(QDir(path(earlier)).filePath(file)));
    }

    // A folder named relative to the working directory is recognised as the earlier run as well: a dataset
    // resumes there and --overwrite replaces a render.
    void relativeFolderIsTheEarlierRun_data() {
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QStringList>("files"); // none: the earlier run is whole and stays as it was
        QTest::newRow("render of 6, then of 3 --overwrite")
            << "render" << QStringList{"render", synth(), path("three.fxb"), "-o", "out", "--overwrite"}
            << QStringList{"0000.wav",       "0001.wav", "0002.wav", "index.html",
                           "programs.jsonl", "run.json", "sheet.png"};
        QTest::newRow("dataset resumed")
            << "dataset" << QStringList{"dataset", synth(), "-o", "out", "--count", "3", "--seed", "4"}
            << QStringList();
    }
    void relativeFolderIsTheEarlierRun() {
        QFETCH(QString, earlier);
        QFETCH(QStringList, command);
        QFETCH(QStringList, files);
        QTemporaryDir dir;
        const QString out = dir.filePath("out");
        QVERIFY(copyTree(path(earlier), out));
        const QMap<QString, QByteArray> before = tree(out);
        // The second argument makes dir the working directory, so that "out" in the command means
        // the copy made above.
        const BatchRun r = kTool.run(command + kShort, dir.path());
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // The prepared dataset was made under an absolute path in another folder. Equal bytes
        // therefore show that it was recognised by its contents and that resuming a whole run
        // rewrites nothing differently.
        if (files.isEmpty())
            QCOMPARE(tree(out), before);
        else
            QCOMPARE(tree(out).keys(), files);
    }

    // The preset that generate writes may lie in the folder it auditions into; it is left alone.
    void auditionBesideItsPreset() {
        QTemporaryDir dir;
        const QString out = dir.filePath("out");
        // Made beforehand, since the preset is to be written into the same folder as the audition.
        QVERIFY(QDir().mkpath(out));
        const QString preset = out + "/bank.fxb";
        const BatchRun r = kTool.run(
            QStringList{"generate", synth(), "--bank", "2", "--seed", "1", "-o", preset, "--audition", out} +
            kShort);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(tree(out).keys(), (QStringList{"0000.wav", "0001.wav", "bank.fxb", "index.html",
                                                "programs.jsonl", "run.json", "sheet.png"}));
        // Here the preset is the input and lies in the folder being replaced. The audition must
        // count as an earlier render, and bank.fxb must be neither refused as a foreign file nor
        // removed with the old run.
        const BatchRun again =
            kTool.run(QStringList{"render", synth(), preset, "-o", out, "--overwrite"} + kShort);
        QVERIFY2(again.exitCode == 0, again.err.constData());
        QVERIFY(QFileInfo::exists(preset));
    }

    // A folder that exists but cannot be written is said so; root writes any folder, so the tool runs as
    // nobody then.
    void existingFolderThatCannotBeWritten() {
        QStringList command{"dataset", synth(), "-o", "@DIR", "--count", "2"};
        QTemporaryDir dir;
        // QTemporaryDir makes its folder accessible to the owner alone. Without this, nobody could
        // not even reach the locked folder or the copied program below it.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString locked = dir.filePath("locked");
        QVERIFY(QDir().mkpath(locked));
        // Reading and entering stay allowed, writing is taken from the owner too, so an ordinary
        // user meets the same error as nobody does.
        QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0555) == 0);
        command.replaceInStrings("@DIR", locked);
        QProcess process;
        process.setProcessEnvironment(kTool.environment(command));
        if (::geteuid() == 0) {
            // Nobody runs a copy of the tool that it may read, wherever the build lies.
            const QString program = dir.filePath("oxlumen-batch");
            QVERIFY(QFile::copy(BatchProcess::program(), program));
            QVERIFY(::chmod(QFile::encodeName(program).constData(), 0755) == 0);
            // setpriv replaces itself with the program, so the exit status read below is the
            // tool's own. Clearing the groups matters because supplementary groups of root would
            // otherwise stay with the process.
            process.start(kSetpriv,
                          QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + command);
        } else {
            process.start(BatchProcess::program(), command);
        }
        QVERIFY2(process.waitForFinished(BatchProcess::kDefaultTimeoutMs), "the tool did not end");
        const QByteArray err = process.readAllStandardError();
        QCOMPARE(process.exitCode(), 1);
        QVERIFY2(err.startsWith(QString(locked + ": cannot be written\n").toUtf8()), err.constData());
        QVERIFY(QDir(locked).isEmpty());
        QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0755) == 0);
    }

private:
    QString path(const QString& name) const { return base.filePath(name); }
    // Holds the prepared banks, the blocker file and the two finished runs until the test object
    // goes.
    QTemporaryDir base;
};

// No display is needed. The moc file is included below because the class with Q_OBJECT is defined
// in this source file and not in a header.
QTEST_GUILESS_MAIN(TestOutputFolders)
#include "tst_outputfolders.moc"
