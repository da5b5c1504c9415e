/*
 * Tests the main window's generate command from the button click to the bytes on disk. Each test
 * gives the window a plug-in description through its validHeader signal, queues the answers to the
 * coming dialogs in a ModalDriver and clicks the button; it then compares the dialogs seen, the
 * file written, the folder remembered in dirPatch() and the plug-in held by the host. The answers
 * must be queued before the click, in the order the dialogs appear: file type, destination, then
 * message boxes and, where needed, the library dialog. The tests share one temporary directory, in
 * which dir() hands out emptied subfolders.
 */
#include "MainDialogTestAccess.h"
#include "ModalDriver.h"
#include "TestPaths.h"
#include "WindowLookups.h"
#include "tests/preset/PresetBytes.h"

#include "host/VstPluginHost.h"
#include "params/ParamManager.h"
#include "preset/FxHeader.h"

#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtEndian>
#include <QtTest>

namespace {

// How the file type dialog is answered: a bank count, or one of these.
constexpr int kCancelType = -1;
// Needs a code apart from Cancel because it ends differently: valueKinds() expects a program file
// after Escape, while Cancel stops the command.
constexpr int kEscapeType = -2;
constexpr int kProgramType = 0;

// Only queues the answer; the lambda runs later, when the dialog is open, and therefore captures
// the answer by value.
void answerFileType(ModalDriver& driver, int answer) {
    driver.act([answer](QWidget* d) {
        if (answer == kEscapeType) {
            QTest::keyClick(d, Qt::Key_Escape);
        } else if (answer == kCancelType) {
            childWithText<QPushButton>(d, "&Cancel")->click();
        } else {
            // In the language installed, as the user reads them.
            const auto text = [](const char* source) {
                // The context and source text must match those of the dialog. With no translator
                // installed, translate() returns the source text, so the same lookup serves the
                // English tests.
                return QCoreApplication::translate("FileTypeDialog", source);
            };
            if (answer == kProgramType) {
                childWithText<QRadioButton>(d, text("program preset file (.fxp)"))->click();
            } else {
                childWithText<QRadioButton>(d, text("bank preset file (.fxb)"))->click();
                // A spin box bounds setValue() to its range, so a bank answer outside 10 to 1000
                // would be changed without notice.
                d->findChild<QSpinBox*>()->setValue(answer);
            }
            childWithText<QPushButton>(d, text("&Next"))->click();
        }
    });
}

// A fixed value makes the generated parameter, and so the bytes of the file, predictable.
ParamSetting constant(float value) {
    ParamSetting s;
    s.mode = Constant;
    s.val = value;
    return s;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    // A text no preset could equal, so a file that cannot be opened fails the comparison instead
    // of passing for an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return "missing";
    return file.readAll();
}

// "kind|title|text" for a message box seen, "kind|title|filters|directory" for a file dialog.
QString describeSeen(const ModalDriver::Seen& s) {
    // These formats must stay the same as those built by fileDialog() and box(), since the tests
    // compare the two strings whole.
    if (s.kind == "QFileDialog")
        return s.kind + "|" + s.title + "|" + s.text + "|" + s.directory;
    if (s.kind == "QMessageBox")
        return s.kind + "|" + s.title + "|" + s.text + "|" + QString::number(int(s.icon));
    // Other dialogs are reduced to their kind, which is why the expected lists hold a bare
    // "FileTypeDialog".
    return s.kind;
}

QString box(QMessageBox::Icon icon, const QString& title, const QString& text) {
    return "QMessageBox|" + title + "|" + text + "|" + QString::number(int(icon));
}

QString fileDialog(const QString& title, const QString& filters, const QString& directory) {
    return "QFileDialog|" + title + "|" + filters + "|" + directory;
}

// Besides being an expected text, this marks in stops() the rows in which a library dialog follows
// and needs an answer of its own.
const QString kPrompt = box(QMessageBox::Warning, "Generating Preset File",
                            "Please load the VST plugin file related to the selected preset.");
const QString kCreateFailure = box(QMessageBox::Critical, "Saving Preset File", "Could not create the file");

} // namespace

// Lets stops_data() hold whole descriptions in a column.
Q_DECLARE_METATYPE(FxHeaderStruct)

// The generate command: file type, destination, the chunk plug-in's library, the writers, the messages.
class TestGeneratePreset : public QObject {
    Q_OBJECT

    QTemporaryDir workDir;

    // Puts the window in the state it has after a preset was read, then fixes each parameter.
    // Parameters are numbered from 1 and get 0.125 times their number: 0.125, 0.25 and 0.375 for
    // three. These are exact in binary, so the floats in the file can be compared byte for byte.
    static void describe(MainDialog& w, const FxHeaderStruct& d) {
        // The signal takes a pointer to a non-const description, so a copy is passed and the
        // caller's stays as it was.
        FxHeaderStruct copy = d;
        emit w.validHeader(&copy);
        for (int i = 0; i < d.numParams; ++i)
            MainDialogTestAccess(w).params()->setParam(i + 1, constant(0.125f * float(i + 1)));
    }

    // Three parameters stored as plain values, with no chunk and no library path, so generating
    // needs no plug-in.
    static FxHeaderStruct valueDescription() { return {"OxlParams", "PaRm", 1234, 3, false, QString()}; }

    // Builds one program as it should stand in the file. The size field leaves out the first eight
    // bytes: five fields of 4 bytes and a 28-byte name make 48, and three floats add 12. The whole
    // record is thus 68 bytes, the figure used for banks below.
    static QByteArray expectedProgram(const char* id, int version, int number) {
        PresetBytes b;
        b.text("CcnK").be32(48 + 12).text("FxCk").be32(1).text(id).be32(version).be32(3);
        b.name("OXL " + QByteArray::number(number)).f32(0.125f).f32(0.25f).f32(0.375f);
        return b.bytes;
    }

    // Removes what an earlier row left, so that the later folder listings show only what this run
    // wrote. An empty result means the folder could not be made.
    QString dir(const QString& name) {
        const QString path = QDir(workDir.path()).filePath(name);
        QDir(path).removeRecursively();
        return QDir().mkpath(path) ? path : QString();
    }

    static QString successText(const QString& path) {
        return "The preset file:\n" + path + "\nhas been created. Enjoy!";
    }

private slots:
    void initTestCase() {
        // Resource paths such as those of the translation catalogues resolve only once their
        // collection is registered.
        Q_INIT_RESOURCE(oxlumen);
        // A file written by a relative path would land in the temporary directory.
        QVERIFY(QDir::setCurrent(workDir.path()));
    }

    void valueKinds_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("otherPlugin");
        // 0 stands for a single program file; any other number is the program count expected in
        // the bank.
        QTest::addColumn<int>("programs");
        QTest::newRow("program") << kProgramType << QString() << 0;
        QTest::newRow("escape gives a program") << kEscapeType << QString() << 0;
        QTest::newRow("bank of 10") << 10 << QString() << 10;
        // A description with plain values must not be affected by the unrelated plug-in in the
        // host.
        QTest::newRow("bank of 23, another plug-in loaded") << 23 << fixturePlugin("fx_chunk") << 23;
    }

    void valueKinds() {
        QFETCH(int, answer);
        QFETCH(QString, otherPlugin);
        QFETCH(int, programs);
        const QString out = dir("value");
        QVERIFY(!out.isEmpty());
        MainDialog w;
        MainDialogTestAccess access(w);
        describe(w, valueDescription());
        // load() gives 0 on success.
        if (!otherPlugin.isEmpty())
            QCOMPARE(access.host()->load(otherPlugin), 0);
        // dirPatch() gives a reference, so this sets the folder in which the save dialog should
        // open. It differs from the folder of the chosen file, so that the change checked at the
        // end can be seen.
        access.dirPatch() = workDir.path();
        const bool bank = programs > 0;
        const QString path = QDir(out).filePath(bank ? "made.fxb" : "made.fxp");

        ModalDriver driver;
        answerFileType(driver, answer);
        driver.chooseFile(path);
        driver.pressButton(QMessageBox::Ok);
        access.generateButton()->click();
        // Problems met by the driver are checked first, and an answer still pending means that an
        // expected dialog never came.
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(driver.pending(), 0);
        QStringList seen;
        for (const auto& s : driver.seen())
            seen << describeSeen(s);
        const QString saveDialog =
            bank ? fileDialog("Generate Preset Bank", "Preset Bank (*.fxb)", workDir.path())
                 : fileDialog("Generate Preset Program", "Preset Program (*.fxp)", workDir.path());
        QCOMPARE(seen, QStringList({"FileTypeDialog", saveDialog,
                                    box(QMessageBox::Information, "Saving Preset File", successText(path))}));

        PresetBytes expected;
        if (bank) {
            // The size field counts 20 bytes of fields, 128 zero bytes and 68 for each program.
            // For 10 programs that is 148 + 680 = 828, in a file of 836 bytes.
            expected.text("CcnK").be32(148 + programs * 68).text("FxBk").be32(1).text("PaRm").be32(1234);
            expected.be32(programs).zeros(128);
            // Programs in a bank are named from "OXL 0" on, whereas a single program file is named
            // "OXL 1".
            for (int p = 0; p < programs; ++p)
                expected.raw(expectedProgram("PaRm", 1234, p));
        } else {
            expected.raw(expectedProgram("PaRm", 1234, 1));
        }
        QCOMPARE(readAll(path), expected.bytes);
        // After a successful run the window remembers the folder of the chosen file.
        QCOMPARE(access.dirPatch(), out);
        // No temporary or second file may be left beside the preset.
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList({QFileInfo(path).fileName()}));
    }

    // A count typed below the range and confirmed with Return writes the bank the box then shows, not the
    // previous run's 1000 programs.
    void typedCountBelowTheRange() {
        MainDialog w;
        MainDialogTestAccess access(w);
        describe(w, valueDescription());
        const QString out = dir("typed");
        const QString path = QDir(out).filePath("typed.fxb");
        {
            // The block ends this driver's life before the second one is created. Its run leaves
            // 1000 in the spin box, so a fall back to the old value would show in the second file.
            ModalDriver driver;
            answerFileType(driver, 1000);
            driver.chooseFile(QDir(out).filePath("first.fxb"));
            driver.pressButton(QMessageBox::Ok);
            access.generateButton()->click();
            QVERIFY(driver.problems().isEmpty());
        }
        // The same file type dialog again, shown anew: answered by a driver of its own.
        ModalDriver driver;
        // Not done with answerFileType(), whose setValue() would bypass the typed text. The dialog
        // still has the bank chosen from the first run, so the box can be typed into.
        driver.act([](QWidget* d) {
            QSpinBox* count = d->findChild<QSpinBox*>();
            count->selectAll();
            QTest::keyClicks(count, "5");
            QTest::keyClick(count, Qt::Key_Return);
        });
        driver.chooseFile(path);
        driver.pressButton(QMessageBox::Ok);
        access.generateButton()->click();
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(driver.pending(), 0);
        // Six fields of 4 bytes come before the program count, which therefore starts at byte 24,
        // in big-endian order.
        QCOMPARE(qFromBigEndian<qint32>(readAll(QDir(out).filePath("first.fxb")).constData() + 24), 1000);
        const QByteArray bank = readAll(path);
        QCOMPARE(qFromBigEndian<qint32>(bank.constData() + 24), 10);
        // 156 bytes precede the programs, and each takes 56 plus three 4-byte floats: 156 + 10 *
        // 68 = 836.
        QCOMPARE(bank.size(), 156 + 10 * (56 + 4 * 3));
    }

    void cancelled_data() {
        QTest::addColumn<bool>("atFileType");
        QTest::newRow("file type dialog cancelled") << true;
        QTest::newRow("save dialog cancelled") << false;
    }

    void cancelled() {
        QFETCH(bool, atFileType);
        MainDialog w;
        MainDialogTestAccess access(w);
        describe(w, valueDescription());
        access.dirPatch() = workDir.path();
        ModalDriver driver;
        answerFileType(driver, atFileType ? kCancelType : kProgramType);
        // The save dialog comes only if the first dialog was passed. An answer queued for it in
        // the other row would stay pending and fail the check below.
        if (!atFileType)
            driver.cancelFileDialog();
        access.generateButton()->click();
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(driver.pending(), 0);
        QCOMPARE(driver.seen().size(), atFileType ? 1 : 2);
        // A cancelled command must not change the remembered folder.
        QCOMPARE(access.dirPatch(), workDir.path());
    }

    // With its plug-in loaded, a chunk description generates without asking for the library.
    void chunkPluginLoaded_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("program") << kProgramType;
        // The count asked for differs from the plug-in's own on purpose, to show which of them
        // reaches the header.
        QTest::newRow("bank of 20 from 16 programs") << 20;
    }

    void chunkPluginLoaded() {
        QFETCH(int, answer);
        const QString out = dir("chunk");
        QVERIFY(!out.isEmpty());
        MainDialog w;
        MainDialogTestAccess access(w);
        // Describing a chunk plug-in whose library exists also loads it into the host, as the next
        // check requires.
        describe(w, {"OxlChunk", "ChNk", 7, 4, true, fixturePlugin("fx_chunk")});
        QVERIFY(access.host()->isLoaded());
        // The name ends in .fxp in the bank row too: the format follows the answer in the file
        // type dialog, not the extension.
        const QString path = QDir(out).filePath("chunk.fxp");
        ModalDriver driver;
        answerFileType(driver, answer);
        driver.chooseFile(path);
        driver.pressButton(QMessageBox::Ok);
        access.generateButton()->click();
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(driver.pending(), 0);
        // File type, destination and success message; a fourth dialog would mean that the library
        // was asked for needlessly.
        QCOMPARE(driver.seen().size(), 3);
        QCOMPARE(describeSeen(driver.seen().at(2)),
                 box(QMessageBox::Information, "Saving Preset File", successText(path)));

        const QByteArray bytes = readAll(path);
        const bool bank = answer != kProgramType;
        // Where the chunk's length is stored: after 28 bytes of fields come a 28-byte name in a
        // program (56) or 128 bytes in a bank (156). The chunk itself follows the 4-byte length.
        const int sizeAt = bank ? 156 : 56;
        QVERIFY(bytes.size() > sizeAt + 4);
        const int chunkSize = qFromBigEndian<qint32>(bytes.constData() + sizeAt);
        QCOMPARE(bytes.size(), sizeAt + 4 + chunkSize);
        PresetBytes head;
        // The size field leaves out the file's first eight bytes. The whole is sizeAt + 4 +
        // chunkSize, hence sizeAt - 4 + chunkSize; for a program that is 52 plus the chunk.
        head.text("CcnK")
            .be32(sizeAt - 4 + chunkSize)
            .text(bank ? "FBCh" : "FPCh")
            .be32(1)
            .text("ChNk")
            .be32(7);
        // For a bank this field holds the plug-in's 16 programs rather than the 20 asked for; for
        // a program it holds the parameter count, 4.
        head.be32(bank ? 16 : 4);
        QCOMPARE(bytes.left(28), head.bytes);
        // The chunk's first four bytes tell whether the fixture was asked for its bank or for its
        // program.
        QCOMPARE(bytes.mid(sizeAt + 4, 4), QByteArray(bank ? "OxBC" : "OxPC"));
    }

    // A chunk description whose library is not loaded: the prompt, the library dialog, then the file.
    void chunkPluginMissingIsAskedFor() {
        const QString out = dir("asked");
        const QString moved = dir("moved");
        QVERIFY(!out.isEmpty() && !moved.isEmpty());
        MainDialog w;
        MainDialogTestAccess access(w);
        // dir() has just emptied this folder, so the library named does not exist and the host
        // stays without a plug-in.
        const QString gone = QDir(moved).filePath("fx_chunk.so");
        describe(w, {"OxlChunk", "ChNk", 7, 4, true, gone});
        QVERIFY(!access.host()->isLoaded());
        const QString path = QDir(out).filePath("asked.fxp");
        ModalDriver driver;
        answerFileType(driver, kProgramType);
        driver.chooseFile(path);
        driver.pressButton(QMessageBox::Ok);
        // Answers the library dialog, which opens only after the prompt queued above it has been
        // confirmed.
        driver.chooseFile(fixturePlugin("fx_chunk"));
        driver.pressButton(QMessageBox::Ok);
        access.generateButton()->click();
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(driver.pending(), 0);
        QStringList seen;
        for (const auto& s : driver.seen())
            seen << describeSeen(s);
        // The first two entries are the file type and save dialogs. The library dialog is expected
        // to open in the folder of the missing library.
        QCOMPARE(seen.mid(2),
                 QStringList({kPrompt,
                              fileDialog("Load a Plugin VST",
                                         "VST Plugin (*.so *.dll);;Linux VST Plugin (*.so)", moved),
                              box(QMessageBox::Information, "Saving Preset File", successText(path))}));
        QCOMPARE(access.host()->fileName(), fixturePlugin("fx_chunk"));
        // The format mark is the third 4-byte field, so it starts at byte 8; this one stands for a
        // program stored as a chunk.
        QCOMPARE(readAll(path).mid(8, 4), QByteArray("FPCh"));
        // Only the host changed: the description still names the library it had.
        QCOMPARE(access.header()->current.fxPath, gone);
    }

    // Every stop after the destination was chosen leaves an existing file as it was and creates none.
    void stops_data() {
        QTest::addColumn<FxHeaderStruct>("description");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<int>("answer");
        // Empty where the library dialog is cancelled or never appears. An empty "hostAfter"
        // likewise means that no plug-in is loaded at the end.
        QTest::addColumn<QString>("library");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("hostAfter");
        const FxHeaderStruct chunk{"OxlChunk", "ChNk", 7, 4, true, fixturePlugin("fx_chunk")};
        const FxHeaderStruct noProgramChunk{
            "OxlChunkNoProg", "ChN0", 1, 4, true, fixturePlugin("fx_chunk_noprog")};
        // Only the path is made here; stops() writes the file itself before each row.
        const QString notALibrary = QDir(workDir.path()).filePath("text.so");
        const QString mismatch =
            box(QMessageBox::Critical, "Generating Preset File",
                "The VST plugin file doesn't have the same ID has the selected preset.\nPlease try again.");
        const QString refused =
            box(QMessageBox::Critical, "Generating Preset File",
                "Can't generate Bank file for this VST plug-in.\nPlease try with a Program file.");
        const QString loadFailure = box(QMessageBox::Critical, "Loading plugin VST",
                                        "Error: failed to load VST Plugin library\n" + notALibrary);
        // Each stop is tried with and without a file at the destination. The state must remain the
        // end of the row's name, because stops() reads it from there.
        for (bool existing : {true, false}) {
            const char* state = existing ? "existing file" : "new file";
            QTest::addRow("library prompt cancelled, %s", state)
                << chunk << QString() << kProgramType << QString() << QStringList({kPrompt}) << QString();
            QTest::addRow("library fails to load, %s", state)
                << chunk << QString() << 10 << notALibrary << QStringList({kPrompt, loadFailure})
                << QString();
            QTest::addRow("library with another ID, %s", state)
                << chunk << QString() << kProgramType << fixturePlugin("fx_chunk_noprog")
                << QStringList({kPrompt, mismatch}) << fixturePlugin("fx_chunk_noprog");
            // A loaded plug-in with another ID counts as missing, so the prompt comes; choosing
            // the same one again brings the mismatch.
            QTest::addRow("another chunk plug-in loaded, then the wrong one again, %s", state)
                << chunk << fixturePlugin("fx_chunk_noprog") << 10 << fixturePlugin("fx_chunk_noprog")
                << QStringList({kPrompt, mismatch}) << fixturePlugin("fx_chunk_noprog");
            // The right plug-in is loaded, so there is no prompt: the stop comes from the plug-in
            // being unable to give a bank.
            QTest::addRow("bank refused, %s", state)
                << noProgramChunk << fixturePlugin("fx_chunk_noprog") << 10 << QString()
                << QStringList({refused}) << fixturePlugin("fx_chunk_noprog");
        }
    }

    void stops() {
        QFETCH(FxHeaderStruct, description);
        QFETCH(QString, loaded);
        QFETCH(int, answer);
        QFETCH(QString, library);
        QFETCH(QStringList, boxes);
        QFETCH(QString, hostAfter);
        const QString out = dir("stops");
        QVERIFY(!out.isEmpty());
        QFile text(QDir(workDir.path()).filePath("text.so"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        QVERIFY(text.write("plain text, not a library\n") > 0);
        text.close();

        // The row's name is the only carrier of this state. Were the wording changed in
        // stops_data() alone, every row would run as if no file existed.
        const bool existing = QString(QTest::currentDataTag()).endsWith("existing file");
        const QString path = QDir(out).filePath("kept.fxb");
        const QByteArray original("an earlier preset that must survive");
        if (existing) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(original), qint64(original.size()));
        }

        MainDialog w;
        MainDialogTestAccess access(w);
        describe(w, description);
        // describe() may already have loaded the library the description names. Here the host is
        // brought to the row's state: emptied, given another plug-in, or left alone if it already
        // holds the right one.
        if (access.host()->fileName() != loaded) {
            access.host()->unload();
            if (!loaded.isEmpty())
                QCOMPARE(access.host()->load(loaded), 0);
        }
        access.dirPatch() = workDir.path();

        ModalDriver driver;
        answerFileType(driver, answer);
        driver.chooseFile(path);
        // Each expected box gets one Ok, and the prompt is followed by the answer to its library
        // dialog. For a prompt and a load failure the queue is Ok, file, Ok.
        for (int i = 0; i < boxes.size(); ++i) {
            driver.pressButton(QMessageBox::Ok);
            if (i == 0 && boxes.at(0) == kPrompt) {
                if (library.isEmpty())
                    driver.cancelFileDialog();
                else
                    driver.chooseFile(library);
            }
        }
        access.generateButton()->click();
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(driver.pending(), 0);
        QStringList seen;
        // Only message boxes are compared; the file dialogs are covered by the check that no
        // answer is pending.
        for (const auto& s : driver.seen())
            if (s.kind == "QMessageBox")
                seen << describeSeen(s);
        QCOMPARE(seen, boxes);

        QCOMPARE(access.host()->isLoaded(), !hostAfter.isEmpty());
        if (!hostAfter.isEmpty())
            QCOMPARE(access.host()->fileName(), hostAfter);
        // The folder is remembered once the destination was accepted, even though no preset was
        // written, and the library dialog does not replace it.
        QCOMPARE(access.dirPatch(), out);
        if (existing) {
            QCOMPARE(readAll(path), original);
            // Hidden files are listed too, so that a leftover temporary file with a leading dot
            // would be noticed.
            QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList({"kept.fxb"}));
        } else {
            QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
        }
    }

    void bankNotKeptIsWarned_data() {
        QTest::addColumn<QString>("catalogue");
        // The expected title and text are written out for each language rather than translated, so
        // a missing or altered catalogue entry fails the test.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("English") << ":/translations/oxl_en.qm"
                                 << "Generating Preset File"
                                 << "The bank of this VST plug-in does not keep the programs generated: "
                                    "loaded again, it gives back "
                                    "0 of 8.\nThe file has not been written. Please try with a Program file.";
        QTest::newRow("French") << ":/translations/oxl_fr.qm"
                                << QString::fromUtf8("Génération du fichier preset")
                                << QString::fromUtf8(
                                       "La banque de ce plugin VST ne garde pas les programmes générés : "
                                       "rechargée, elle en rend 0 sur 8.\nLe fichier n'a pas été écrit. "
                                       "Veuillez essayer avec un fichier programme.");
    }

    // A plug-in whose bank chunk holds only its current program: no success over a bank of factory
    // programs, and the file stays as it was.
    void bankNotKeptIsWarned() {
        QFETCH(QString, catalogue);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QTranslator translator;
        QVERIFY(translator.load(catalogue));
        // Installed before the window is built, so that texts set during its construction are
        // translated as well.
        QVERIFY(QCoreApplication::installTranslator(&translator));
        const QString out = dir("notkept");
        QVERIFY(!out.isEmpty());
        const QString path = QDir(out).filePath("factory.fxb");
        const QByteArray original("an earlier preset that must survive");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(original), qint64(original.size()));
        // Closing flushes the text to disk before the command looks at the destination.
        file.close();

        MainDialog w;
        MainDialogTestAccess access(w);
        describe(w, {"OxlChunkFactory", "ChFc", 1, 4, true, fixturePlugin("fx_chunk_factory")});
        QVERIFY(access.host()->isLoaded());
        ModalDriver driver;
        // Ten programs are asked for, yet the expected message counts out of 8, so the count in
        // the message is not the number entered.
        answerFileType(driver, 10);
        driver.chooseFile(path);
        driver.pressButton(QMessageBox::Ok);
        access.generateButton()->click();
        // Taken out as soon as the command has ended, since other tests compare English texts.
        QCoreApplication::removeTranslator(&translator);
        QVERIFY2(driver.problems().isEmpty(), qPrintable(driver.problems().join('\n')));
        QCOMPARE(driver.pending(), 0);
        QCOMPARE(driver.seen().size(), 3);
        // A warning takes the place of the success message, as the third and last dialog.
        QCOMPARE(describeSeen(driver.seen().at(2)), box(QMessageBox::Warning, title, text));
        QCOMPARE(readAll(path), original);
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList({"factory.fxb"}));
    }

    void destinationCannotBeCreated_data() {
        QTest::addColumn<QString>("relative");
        QTest::newRow("in a folder that does not exist") << "nowhere/deeper/made.fxp";
        QTest::newRow("under a plain file") << "plain-file/made.fxp";
    }

    void destinationCannotBeCreated() {
        QFETCH(QString, relative);
        // A plain file standing where the second row's path needs a folder, so the destination
        // cannot be created there.
        QFile plain(QDir(workDir.path()).filePath("plain-file"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        MainDialog w;
        MainDialogTestAccess access(w);
        describe(w, valueDescription());
        // Never created: it is just a recognisable value that shows whether the command changed
        // the remembered folder.
        const QString before = QDir(workDir.path()).filePath("before");
        access.dirPatch() = before;
        const QString path = QDir(workDir.path()).filePath(relative);

        ModalDriver driver;
        answerFileType(driver, kProgramType);
        driver.chooseFile(path);
        driver.pressButton(QMessageBox::Ok);
        access.generateButton()->click();
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(driver.pending(), 0);
        QCOMPARE(describeSeen(driver.seen().last()), kCreateFailure);
        // Unlike the stops after an accepted destination, a file that cannot be created leaves the
        // remembered folder as it was.
        QCOMPARE(access.dirPatch(), before);
        // The command must not create the missing folders on the way, nor replace the plain file
        // by a folder.
        QVERIFY(!QFileInfo(QDir(workDir.path()).filePath("nowhere")).exists());
        QVERIFY(QFileInfo(QDir(workDir.path()).filePath("plain-file")).isFile());
    }
};

// Supplies a main() with a QApplication, which the window and its dialogs need.
QTEST_MAIN(TestGeneratePreset)
#include "tst_generatepreset.moc"
