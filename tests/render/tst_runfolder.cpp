/*
 * Qt Test cases that build a folder tree under a fresh temporary base, run one folder operation on
 * it, and compare complete listings from before and after, so a stray probe file or a lost user
 * file fails the test as surely as a wrong answer. Rows from the _data functions feed the method
 * of the same name, with "@" in an expected message replaced by the real path at run time. Cases
 * that rest on permission bits run the operation through a child process without root rights and
 * compare the text it sends back. The ownership tests follow one order: populate the folder, check
 * it, then read earlier() or call removeEarlier().
 */
#include "FileBytes.h"

#include "dataset/DatasetFolder.h"
#include "render/RenderRun.h"
#include "render/RunFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The output folder of a run, judged on what it leaves on disk: which folders it takes, refuses and clears.
// Render's own predicate (RenderRun::runFolder) and the dataset's (DatasetFolder::owns) say what a run
// owns.
namespace {
using Listing = QMap<QString, QByteArray>;

// Every entry under folder (hidden ones too, not following links), a folder's bytes "/".
Listing listing(const QString& folder) {
    // A QMap is ordered by key, so two listings compare equal whatever order the iterator met the
    // entries in.
    Listing entries;
    const QDir root(folder);
    // System is needed as well as AllEntries: on Unix it adds sockets, pipes and links whose
    // target is gone, which would otherwise vanish from the comparison.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        // isDir() follows links, so a link to a folder answers true; the isSymLink() test keeps it
        // from being recorded as a real folder. Keys are relative, for example "in/mine.fxp".
        entries.insert(root.relativeFilePath(entry), it.fileInfo().isDir() && !it.fileInfo().isSymLink()
                                                         ? QByteArray("/")
                                                         : fileBytes(entry));
    }
    return entries;
}

// Writes each name under folder (a name ending in '/' is a folder), its bytes the name itself.
bool populate(const QString& folder, const QStringList& names) {
    // With no names nothing is made, not even folder itself; the "missing folder" row of
    // checkTakes relies on that. A name such as "presets/000000.fxp" brings its parent folders
    // with it, and folders already there are no error.
    for (const QString& name : names) {
        const QString target = folder + QLatin1Char('/') + name;
        if (name.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QDir().mkpath(QFileInfo(target).path()) || !writeFileBytes(target, name.toUtf8())) {
            return false;
        }
    }
    return true;
}

// chmod sets the mode exactly, whereas the mode given when a folder is created is cut by the
// umask.
bool setMode(const QString& path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Runs what as nobody when the test runs as root (who may write any folder), in a child that hands its text
// back through a pipe; as itself otherwise.
QString asUser(const std::function<QString()>& what) {
    // Root passes over permission bits, so a 0555 folder would still look writable to it and the
    // read-only rows would mean nothing.
    if (::geteuid() != 0)
        return what();
    // After the fork the child has its own copy of memory: whatever what() changes there is lost
    // to the parent, and only the returned text comes back. Callers therefore put all they want to
    // compare into that text and make their assertions outside the lambda.
    int ends[2];
    if (::pipe(ends) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups or group id. The supplementary groups go too, since one of them could still grant
        // access.
        const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
        // If dropping the rights fails, what() is not run as root; the message comes back instead
        // and fails the caller's comparison.
        const QByteArray text = dropped ? what().toUtf8() : QByteArray("could not become nobody");
        const bool sent = ::write(ends[1], text.constData(), size_t(text.size())) == text.size();
        ::_exit(sent ? 0 : 1);
    }
    ::close(ends[1]);
    QByteArray text;
    char buffer[4096];
    ssize_t got = 0;
    // read returns 0 only when no write end is left open, which is why the parent closed its own
    // copy first; otherwise this loop would wait forever after the child had finished.
    while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, int(got));
    ::close(ends[0]);
    // Waiting collects the ended child, so none is left as a zombie between rows.
    int status = 0;
    ::waitpid(child, &status, 0);
    return QString::fromUtf8(text);
}

// Folds success and message into one string, so a single comparison covers both, and the result
// can pass through the pipe of asUser.
QString outcome(bool ok, const QString& error) {
    return ok ? QStringLiteral("ok") : error;
}

// With programs at 3 the accepted WAV numbers are 0 to 2: the rows take 0002.wav and refuse
// 0003.wav. Changing the count shifts those rows.
const QByteArray kRenderManifest = R"({"format":"oxlumen-render","programs":3,"version":1})";
// The count of 2 covers the numbers 000000 and 000001 used by the dataset tests.
const QByteArray kDatasetManifest = R"({"count":2,"format":"oxlumen-dataset"})";
} // namespace

class TestRunFolder : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function and again for each data row, so no row sees
    // what another left on disk.
    void init();
    void checkWritable_data();
    void checkWritable();
    void checkRefuses_data();
    void checkRefuses();
    void checkTakes_data();
    void checkTakes();
    void checkRefusesAnEarlierRunsFolderItCannotWrite();
    void aRefusalForgetsTheEarlierRun();
    void removeEarlierLeavesOnlyTheUsersFiles();
    void removeEarlierRemovesLinksNotWhatTheyName();
    void writeManifest_data();
    void writeManifest();
    void numberedName_data();
    void numberedName();

private:
    // Only a path: init does not create this folder, so each test decides whether it is missing, a
    // folder or a regular file.
    QString out() const { return base->filePath(QStringLiteral("out")); }
    QScopedPointer<QTemporaryDir> base;
};

void TestRunFolder::init() {
    // reset also destroys the previous QTemporaryDir, which removes that row's tree.
    base.reset(new QTemporaryDir);
    QVERIFY(base->isValid());
    // Nobody (see asUser) may pass through it.
    QVERIFY(setMode(base->path(), 0755));
}

// A _data function runs before init has made the folder for its rows, so the rows cannot hold real
// paths; hence the "@" placeholder and the relative names.
void TestRunFolder::checkWritable_data() {
    QTest::addColumn<QString>("made");     // what the test makes under the base ("" nothing, "dir", "file")
    QTest::addColumn<int>("mode");         // the base's mode, and a made folder's
    QTest::addColumn<QString>("checked");  // relative to the base
    QTest::addColumn<QString>("expected"); // "@" stands for the checked path

    QTest::newRow("new folder") << "" << 0777 << "out"
                                << "ok";
    QTest::newRow("new nested folders") << "" << 0777 << "out/a/b"
                                        << "ok";
    QTest::newRow("existing folder") << "dir" << 0777 << "out"
                                     << "ok";
    QTest::newRow("a regular file") << "file" << 0777 << "out"
                                    << "@: not a folder";
    // The message names the whole path asked for, not the ancestor in the way: with a regular file
    // at out, checking out/sub reports "<base>/out/sub: cannot be created".
    QTest::newRow("through a regular file") << "file" << 0777 << "out/sub"
                                            << "@: cannot be created";
    QTest::newRow("deep through a regular file") << "file" << 0777 << "out/a/b"
                                                 << "@: cannot be created";
    QTest::newRow("read-only folder") << "dir" << 0555 << "out"
                                      << "@: cannot be written";
    QTest::newRow("new in a read-only folder") << "" << 0555 << "out"
                                               << "@: cannot be created";
    // Here the read-only folder is out itself, two levels above the folder asked for, so the
    // refusal has to come from the nearest ancestor that exists.
    QTest::newRow("new deep in a read-only folder") << "dir" << 0555 << "out/a/b"
                                                    << "@: cannot be created";
}

void TestRunFolder::checkWritable() {
    QFETCH(QString, made);
    QFETCH(int, mode);
    QFETCH(QString, checked);
    QFETCH(QString, expected);
    if (made == QLatin1String("dir"))
        QVERIFY(QDir().mkpath(out()) && setMode(out(), mode_t(mode)));
    if (made == QLatin1String("file"))
        QVERIFY(writeFileBytes(out(), "mine"));
    // held is made in each row and given the row's mode, though only rows with an empty "made"
    // check a path inside it. The base keeps its own mode throughout.
    const QString held = base->filePath(QStringLiteral("held"));
    QVERIFY(QDir().mkpath(held));
    QVERIFY(setMode(held, mode_t(mode)));
    // A new folder is checked inside held, so that the base stays writable for QTemporaryDir.
    const QString path = made.isEmpty() ? held + QLatin1Char('/') + checked : base->filePath(checked);
    // Taken over the whole base rather than the checked path, so folders created on the way to
    // out/a/b and left behind would show up too, even where the answer is "ok".
    const Listing before = listing(base->path());
    const QString result = asUser([&] {
        QString error;
        return outcome(RunFolder::checkWritable(path, &error), error);
    });
    QCOMPARE(result, QString(expected).replace(QLatin1Char('@'), path));
    QCOMPARE(listing(base->path()), before);
    // Gives the owner the write bit back on whatever the row made read-only, ahead of the
    // temporary folder's removal.
    QVERIFY(setMode(held, 0755) && (made != QLatin1String("dir") || setMode(out(), 0755)));
}

void TestRunFolder::checkRefuses_data() {
    QTest::addColumn<QByteArray>("manifest"); // run.json's bytes; none when empty
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("expected"); // "@" stands for the folder

    // %1 is filled in per row with the offending entry, while "@" waits for the test itself, where
    // out() is known.
    const QString notEmpty =
        QStringLiteral("@ is not empty (it holds %1); render writes only into a new or empty "
                       "folder, or over an earlier render there");
    const QString notOwn = QStringLiteral(
        "@ holds %1, which the earlier render there did not write; render replaces only its own files");
    const QString noRender = QStringLiteral(
        "@ holds a run.json that no render wrote; render writes only into a new or empty folder");

    QTest::newRow("user's file") << QByteArray() << QStringList{"notes.txt"} << notEmpty.arg("notes.txt");
    QTest::newRow("hidden file") << QByteArray() << QStringList{".keep"} << notEmpty.arg(".keep");
    QTest::newRow("user's empty folder") << QByteArray() << QStringList{"mine/"} << notEmpty.arg("mine");
    // Names alone prove nothing: 0000.wav is render's own name, but without a run.json beside it
    // the folder counts as the user's.
    QTest::newRow("render's names without its run.json")
        << QByteArray() << QStringList{"0000.wav"} << notEmpty.arg("0000.wav");
    QTest::newRow("a dataset run") << kDatasetManifest << QStringList()
                                   << "@ holds a dataset run; render writes only into a new or empty folder";
    // This row and the next two reach the same message by different ways: no format at all, a
    // format of another name, and text that does not parse because the closing brace is missing.
    QTest::newRow("run.json without a format")
        << QByteArray(R"({"programs":3})") << QStringList() << noRender;
    QTest::newRow("run.json of another program")
        << QByteArray(R"({"format":"someone-render"})") << QStringList() << noRender;
    QTest::newRow("run.json not JSON")
        << QByteArray("{\"format\":\"oxlumen-render\"") << QStringList() << noRender;
    // Two entries here are render's own, so the message has to pass over them and name notes.txt.
    QTest::newRow("user's file beside an earlier render")
        << kRenderManifest << QStringList{"0000.wav", "programs.jsonl", "notes.txt"}
        << notOwn.arg("notes.txt");
    QTest::newRow("WAV past the program count")
        << kRenderManifest << QStringList{"0000.wav", "0003.wav"} << notOwn.arg("0003.wav");
    // Read as a number this is 1, well inside the count; it is refused for its form, since 1 is
    // written 0001 in four digits.
    QTest::newRow("WAV with a digit too many")
        << kRenderManifest << QStringList{"00001.wav"} << notOwn.arg("00001.wav");
    QTest::newRow("WAV with a digit too few")
        << kRenderManifest << QStringList{"001.wav"} << notOwn.arg("001.wav");
    // The same file is accepted in checkTakes when its path is handed to check; here check gets no
    // such list, so it is a foreign file.
    QTest::newRow("the input not listed")
        << kRenderManifest << QStringList{"preset.fxp"} << notOwn.arg("preset.fxp");
    QTest::newRow("user's folder beside an earlier render")
        << kRenderManifest << QStringList{"mine/"} << notOwn.arg("mine");
    QTest::newRow("sheet under another name")
        << kRenderManifest << QStringList{"sheet.jpg"} << notOwn.arg("sheet.jpg");
}

// A refused folder is left exactly as it was, and names the one entry that refuses it.
void TestRunFolder::checkRefuses() {
    QFETCH(QByteArray, manifest);
    QFETCH(QStringList, names);
    QFETCH(QString, expected);
    QVERIFY(QDir().mkpath(out()));
    if (!manifest.isEmpty())
        QVERIFY(writeFileBytes(out() + QStringLiteral("/run.json"), manifest));
    QVERIFY(populate(out(), names));
    const Listing before = listing(out());
    RunFolder folder = RenderRun::runFolder(out());
    QString error;
    QVERIFY(!folder.check(&error));
    QCOMPARE(error, QString(expected).replace(QLatin1Char('@'), out()));
    // removeEarlier has nothing to act on after a refusal: it reports success and deletes nothing.
    // A caller that ignored the refusal would still not lose the files.
    QVERIFY(folder.earlier().isEmpty());
    QVERIFY(folder.removeEarlier(&error));
    QCOMPARE(listing(out()), before);
}

void TestRunFolder::checkTakes_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("allowed"); // relative to the folder

    QTest::newRow("missing folder") << false << QByteArray() << QStringList() << QStringList();
    QTest::newRow("empty folder") << true << QByteArray() << QStringList() << QStringList();
    // A folder without run.json is taken when all it holds was passed as allowed, just as if it
    // were empty.
    QTest::newRow("only the input") << true << QByteArray() << QStringList{"preset.fxp"}
                                    << QStringList{"preset.fxp"};
    QTest::newRow("only run.json") << true << kRenderManifest << QStringList() << QStringList();
    // The unfinished 0001.wav.part counts as the run's own too, and 0002.wav is the last number
    // that three programs permit.
    QTest::newRow("an earlier render")
        << true << kRenderManifest
        << QStringList{"programs.jsonl", "sheet.png", "0000.wav", "0002.wav", "0001.wav.part"}
        << QStringList();
    QTest::newRow("an earlier render and the input")
        << true << kRenderManifest << QStringList{"0000.wav", "preset.fxp"} << QStringList{"preset.fxp"};
    // Both the folder and the file in it are listed as allowed, because "in" is itself an entry
    // that render did not write.
    QTest::newRow("the input in a folder of its own")
        << true << kRenderManifest << QStringList{"in/preset.fxp"} << QStringList{"in", "in/preset.fxp"};
}

// A folder taken is left as it was; earlier() is the run.json found there.
void TestRunFolder::checkTakes() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, manifest);
    QFETCH(QStringList, names);
    QFETCH(QStringList, allowed);
    if (exists)
        QVERIFY(QDir().mkpath(out()));
    if (!manifest.isEmpty())
        QVERIFY(writeFileBytes(out() + QStringLiteral("/run.json"), manifest));
    QVERIFY(populate(out(), names));
    const Listing before = listing(out());
    QStringList paths;
    for (const QString& name : allowed)
        paths << out() + QLatin1Char('/') + name;
    // The allowed list holds full paths under out(), not the relative names of the row.
    RunFolder folder = RenderRun::runFolder(out());
    QString error;
    QVERIFY2(folder.check(&error, paths), qPrintable(error));
    // Checking a missing folder must not create it; the listing alone could not tell a missing
    // folder from an empty one.
    QCOMPARE(QFileInfo::exists(out()), exists);
    QCOMPARE(listing(out()), before);
    // For the rows without a manifest, empty bytes parse to a null document whose object is empty,
    // so the same line also requires that no earlier run is reported.
    QCOMPARE(folder.earlier(), QJsonDocument::fromJson(manifest).object());
}

void TestRunFolder::checkRefusesAnEarlierRunsFolderItCannotWrite() {
    QVERIFY(populate(out(), {"presets/000000.fxp", "audio/000000.wav"}));
    QVERIFY(writeFileBytes(out() + QStringLiteral("/run.json"), kDatasetManifest));
    // out and audio are open to all, which leaves presets as the one folder that can cause the
    // refusal.
    QVERIFY(setMode(out(), 0777) && setMode(out() + QStringLiteral("/audio"), 0777));
    const QString presets = out() + QStringLiteral("/presets");
    QVERIFY(setMode(presets, 0555));
    const Listing before = listing(out());
    const QString result = asUser([&] {
        // The RunFolder lives and dies inside the lambda, in the child when run as root, so its
        // earlier() state is reported as the suffix " (kept)". The expected text has no suffix, so
        // a refusal that still remembered the run would fail.
        RunFolder folder(out(), QStringLiteral("dataset"), &DatasetFolder::owns);
        QString error;
        const bool taken = folder.check(&error);
        return outcome(taken, error) + (folder.earlier().isEmpty() ? QString() : QStringLiteral(" (kept)"));
    });
    QCOMPARE(result, QFileInfo(presets).absoluteFilePath() + QStringLiteral(": cannot be written"));
    QCOMPARE(listing(out()), before);
    // presets holds a file, and deleting an entry needs write permission on its folder; without
    // this an ordinary user's QTemporaryDir could not clean up.
    QVERIFY(setMode(presets, 0755));
}

// A folder once taken and then refused gives no earlier run that removeEarlier would clear.
void TestRunFolder::aRefusalForgetsTheEarlierRun() {
    QVERIFY(populate(out(), {"0000.wav", "programs.jsonl"}));
    QVERIFY(writeFileBytes(out() + QStringLiteral("/run.json"), kRenderManifest));
    // The same object is used for both checks; a new one for the second would have no remembered
    // run to forget.
    RunFolder folder = RenderRun::runFolder(out());
    QString error;
    QVERIFY2(folder.check(&error), qPrintable(error));
    QVERIFY(!folder.earlier().isEmpty());
    // The added file turns the folder from taken to refused, while run.json and the render's files
    // stay as they were.
    QVERIFY(populate(out(), {"notes.txt"}));
    const Listing before = listing(out());
    QVERIFY(!folder.check(&error));
    QVERIFY(folder.earlier().isEmpty());
    QVERIFY(folder.removeEarlier(&error));
    QCOMPARE(listing(out()), before);
}

void TestRunFolder::removeEarlierLeavesOnlyTheUsersFiles() {
    QVERIFY(populate(out(), {"programs.jsonl", "sheet.png", "0000.wav", "0001.wav.part", "0002.wav",
                             "preset.fxp", "in/mine.fxp"}));
    QVERIFY(writeFileBytes(out() + QStringLiteral("/run.json"), kRenderManifest));
    // Written out by hand from the rule of populate that a file's bytes are its name. run.json is
    // not among them, so it has to be removed along with the render's files.
    const Listing users{{"preset.fxp", "preset.fxp"}, {"in", "/"}, {"in/mine.fxp", "in/mine.fxp"}};
    RunFolder folder = RenderRun::runFolder(out());
    QString error;
    // The allowed paths go to check only; removeEarlier takes no list, yet must leave these
    // entries alone.
    QVERIFY2(folder.check(&error, {out() + QStringLiteral("/preset.fxp"), out() + QStringLiteral("/in"),
                                   out() + QStringLiteral("/in/mine.fxp")}),
             qPrintable(error));
    QVERIFY2(folder.removeEarlier(&error), qPrintable(error));
    QCOMPARE(listing(out()), users);
    // Once cleared, the run is forgotten, so the object does not describe files that are gone.
    QVERIFY(folder.earlier().isEmpty());
}

// A link named as the run's own file or folder is removed; the user's file or folder it names is not touched.
void TestRunFolder::removeEarlierRemovesLinksNotWhatTheyName() {
    const QString mine = base->filePath(QStringLiteral("mine"));
    // 000000.wav is named as a dataset's own audio file would be: were the link followed as a
    // folder, out/audio/000000.wav would look like part of the run and the user's file would be
    // deleted.
    QVERIFY(populate(mine, {"000000.wav", "song.fxp", "folder/000001.wav"}));
    const Listing users = listing(mine);
    QVERIFY(populate(out(), {"presets/000000.fxp", "sheet-000.png", "programs.jsonl"}));
    QVERIFY(writeFileBytes(out() + QStringLiteral("/run.json"), kDatasetManifest));
    // QFile::link takes the target first and the link's name second: out/audio is the link, mine
    // the folder it points to.
    QVERIFY(QFile::link(mine, out() + QStringLiteral("/audio")));
    QVERIFY(QFile::link(mine + QStringLiteral("/song.fxp"), out() + QStringLiteral("/presets/000001.fxp")));
    RunFolder folder(out(), QStringLiteral("dataset"), &DatasetFolder::owns);
    QString error;
    QVERIFY2(folder.check(&error), qPrintable(error));
    QVERIFY2(folder.removeEarlier(&error), qPrintable(error));
    // The folders presets and audio go as well as the files, but out itself stays, which the next
    // line checks since an empty listing would also fit a missing folder.
    QCOMPARE(listing(out()), Listing());
    QVERIFY(QFileInfo(out()).isDir());
    QCOMPARE(listing(mine), users);
}

void TestRunFolder::writeManifest_data() {
    QTest::addColumn<QString>("made"); // "" nothing, "file" a regular file named out, "run" an earlier run
    QTest::addColumn<QString>("dir");  // relative to the base
    QTest::addColumn<QString>("expected");

    QTest::newRow("new nested folders") << ""
                                        << "out/a/b"
                                        << "ok";
    QTest::newRow("over an earlier run.json") << "run"
                                              << "out"
                                              << "ok";
    QTest::newRow("through a regular file") << "file"
                                            << "out/sub"
                                            << "@: cannot be created";
}

void TestRunFolder::writeManifest() {
    QFETCH(QString, made);
    QFETCH(QString, dir);
    QFETCH(QString, expected);
    if (made == QLatin1String("file"))
        QVERIFY(writeFileBytes(out(), "mine"));
    // populate fills run.json with its own name, which is not JSON, so this row also shows that
    // writing replaces the file whatever it held.
    if (made == QLatin1String("run"))
        QVERIFY(populate(out(), {"run.json", "0000.wav"}));
    const QString path = base->filePath(dir);
    const Listing before = listing(base->path());
    QJsonObject manifest{{"format", "oxlumen-render"}, {"programs", 2}, {"version", 1}};
    // check is not called first: writeManifest works on its own and creates the missing folders
    // itself.
    RunFolder folder = RenderRun::runFolder(path);
    QString error;
    const bool written = folder.writeManifest(manifest, &error);
    QCOMPARE(outcome(written, error), QString(expected).replace(QLatin1Char('@'), path));
    // A failed write must leave the base as it was, including the regular file that stood in the
    // way.
    if (!written) {
        QCOMPARE(listing(base->path()), before);
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(fileBytes(path + QStringLiteral("/run.json")));
    // Parsed objects are compared, not bytes, so spacing in the written file is free to change.
    QCOMPARE(document.object(), manifest);
    // Beside it only what was there before, and the next run takes it as the earlier one.
    QStringList names = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // entryList sorts by name by default, which puts 0000.wav before run.json. An exact list also
    // catches a temporary file left by the write.
    const QStringList expectedNames =
        made.isEmpty() ? QStringList{"run.json"} : QStringList{"0000.wav", "run.json"};
    QCOMPARE(names, expectedNames);
    // With programs at 2, the 0000.wav of the "run" row is within the count, so a fresh RunFolder
    // takes the folder with no allowed paths.
    RunFolder next = RenderRun::runFolder(path);
    QVERIFY2(next.check(&error), qPrintable(error));
    QCOMPARE(next.earlier(), manifest);
}

void TestRunFolder::numberedName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("number"); // -1: not such a name

    QTest::newRow("four digits") << "0012.wav" << 4 << ".wav" << 12;
    QTest::newRow("zero") << "0000.wav" << 4 << ".wav" << 0;
    // digits is a minimum width, not a fixed one: 12345 needs five and is accepted, while 00012
    // below is refused because 12 padded to four digits is 0012.
    QTest::newRow("more digits than the least") << "12345.wav" << 4 << ".wav" << 12345;
    QTest::newRow("six digits") << "000042.fxp" << 6 << ".fxp" << 42;
    QTest::newRow("longer suffix") << "0012.wav.part" << 4 << ".wav.part" << 12;
    QTest::newRow("a zero too many") << "00012.wav" << 4 << ".wav" << -1;
    QTest::newRow("a digit too few") << "012.wav" << 4 << ".wav" << -1;
    QTest::newRow("no digits") << ".wav" << 4 << ".wav" << -1;
    QTest::newRow("other suffix") << "0012.wav.part" << 4 << ".wav" << -1;
    QTest::newRow("suffix in another case") << "0012.WAV" << 4 << ".wav" << -1;
    QTest::newRow("letter") << "00a1.wav" << 4 << ".wav" << -1;
    // Signs and spaces are characters a general number parser may accept, so these rows hold the
    // name to plain digits.
    QTest::newRow("plus sign") << "+012.wav" << 4 << ".wav" << -1;
    QTest::newRow("minus sign") << "-012.wav" << 4 << ".wav" << -1;
    QTest::newRow("space") << " 012.wav" << 4 << ".wav" << -1;
    // 99999999999 is above 2147483647, the largest 32-bit int, and must be refused rather than
    // wrapped to some other number.
    QTest::newRow("past int") << "99999999999.wav" << 4 << ".wav" << -1;
    // These characters are digits in Unicode, but only 0 to 9 count in a file name of the run.
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("٠٠١٢.wav") << 4 << ".wav" << -1;
    QTest::newRow("in a folder") << "a/0012.wav" << 4 << ".wav" << -1;
}

void TestRunFolder::numberedName() {
    QFETCH(QString, name);
    QFETCH(int, digits);
    QFETCH(QString, suffix);
    QFETCH(int, number);
    // Starts at a value no row expects, so the last comparison shows two things: a match stores
    // the number, and a mismatch leaves the caller's variable untouched at -7.
    int read = -7;
    QCOMPARE(RunFolder::numberedName(name, digits, suffix, &read), number >= 0);
    QCOMPARE(read, number >= 0 ? number : -7);
}

// Supplies main with a QCoreApplication, so the tests run without a display. The .moc include
// after it is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestRunFolder)
#include "tst_runfolder.moc"
