/*
 * Drives the preset writers and the dialog's save paths into write errors and checks what the user
 * is told and what is left on disk. The writer cases call MainDialog's write functions directly on
 * a device with a byte limit, after makeCurrent has given the dialog a plug-in to describe. The
 * dialog cases first queue their answers on a ModalDriver and then start the action, because the
 * modal windows have to be answered while that call is still running. The cases that touch files
 * share one temporary directory, which is also the current directory.
 */
#include "FailingDevice.h"
#include "MainDialogTestAccess.h"
#include "ModalDriver.h"
#include "TestPaths.h"
#include "WindowLookups.h"

#include "host/VstPluginHost.h"
#include "preset/FxHeader.h"
#include "ui/dialogs/OxlXml.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

using Write = std::function<bool(MainDialog&, QIODevice*)>;

// The match is on the whole caption, mnemonic ampersand included, so a reworded button gives null
// here.
QPushButton* nextButton(QWidget* d) {
    for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("&Next"))
            return b;
    return nullptr;
}
QRadioButton* programChoice(QWidget* d) {
    for (QRadioButton* b : d->findChildren<QRadioButton*>())
        if (b->text() == QStringLiteral("program preset file (.fxp)"))
            return b;
    return nullptr;
}

// The marker text keeps a missing or locked file from comparing equal to an empty one.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// QFile buffers, so a full count from write() does not yet mean that the bytes reached the file;
// flush() brings out a late error.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

// Lets the std::function travel through QVariant, which addColumn and QFETCH need. The macro has
// to stand at global scope, hence after the namespace.
Q_DECLARE_METATYPE(Write)

// Writes that fail: a device that stops accepting after some bytes, and destinations that cannot be
// created. The user sees the failure, nothing reports success, and an existing file stays as it was.
class TestFailedWrites : public QObject {
    Q_OBJECT

    QTemporaryDir workDir;

    // Looks in the second menu of the bar. Separators are actions too, so they count towards the
    // position.
    static QAction* listAction(MainDialog& w, int position) {
        return w.menuBar()->actions().at(1)->menu()->actions().at(position);
    }
    // The current plug-in: a parameter description, or the fixture chunk plug-in imported and loaded.
    static void makeCurrent(MainDialog& w, bool chunk) {
        if (!chunk) {
            // The 5 is the parameter count behind the 5 * 4 bytes in the expected sizes; change
            // them together.
            FxHeaderStruct d{"Values", "VaLs", 3, 5, false, QString()};
            emit w.validHeader(&d);
            return;
        }
        ModalDriver driver;
        driver.chooseFile(fixturePlugin("fx_chunk"));
        importAction(w)->trigger();
        QVERIFY(driver.problems().isEmpty());
        QVERIFY(MainDialogTestAccess(w).host()->isLoaded());
    }

    // The radio button is clicked before Next, since Next takes whatever type is selected at that
    // moment.
    static void chooseProgram(ModalDriver& driver) {
        driver.act([](QWidget* d) {
            programChoice(d)->click();
            nextButton(d)->click();
        });
    }

private slots:
    void initTestCase() {
        Q_INIT_RESOURCE(oxlumen);
        // Relative names given to the dialogs then resolve inside the temporary directory instead
        // of wherever the test was started.
        QVERIFY(QDir::setCurrent(workDir.path()));
    }

    // Each writer, cut after a number of bytes: header cut, header whole, one byte short of the end.
    // Every cut is reported as a failure and nothing is written after the first refused write.
    void writersReportEveryCut_data() {
        QTest::addColumn<Write>("write");
        QTest::addColumn<bool>("chunk");
        QTest::addColumn<qint64>("fullSize");
        const Write program = [](MainDialog& w, QIODevice* d) { return w.WriteProgram(d, 1); };
        const Write bank = [](MainDialog& w, QIODevice* d) { return w.WriteBank(d, 3); };
        const Write programChunk = [](MainDialog& w, QIODevice* d) { return w.WriteProgramChunk(d, 1); };
        const Write bankChunk = [](MainDialog& w, QIODevice* d) { return w.WriteBankChunk(d, 3); };
        // 56 header bytes and five 4-byte values make 76 for a program; the bank below is 156 + 3
        // * 76 = 384, its 3 being the count passed to WriteBank.
        QTest::newRow("program") << program << false << qint64(56 + 5 * 4);
        QTest::newRow("bank") << bank << false << qint64(156 + 3 * (56 + 5 * 4));
        // The fixture's chunks: "OxPC", index, name length, name "OXL 1", four floats.
        QTest::newRow("program chunk") << programChunk << true << qint64(60 + 4 + 4 + 4 + 5 + 4 * 4);
        // A negative size means that no length is fixed in advance: the test skips that comparison
        // and takes the length from the uncut write.
        QTest::newRow("bank chunk") << bankChunk << true << qint64(-1);
    }
    void writersReportEveryCut() {
        QFETCH(Write, write);
        QFETCH(bool, chunk);
        QFETCH(qint64, fullSize);
        MainDialog w;
        makeCurrent(w, chunk);

        // The uncut run comes first because its length sets the last limit: 76 bytes for "program"
        // give cuts at 0, 1, 28, 56 and 75.
        FailingDevice whole;
        QVERIFY(write(w, &whole));
        QCOMPARE(whole.failedWrites(), 0);
        if (fullSize >= 0)
            QCOMPARE(whole.accepted().size(), fullSize);
        const qint64 size = whole.accepted().size();

        for (qint64 limit : {qint64(0), qint64(1), qint64(28), qint64(56), size - 1}) {
            FailingDevice cut(limit);
            QVERIFY2(!write(w, &cut), qPrintable(QString("limit %1").arg(limit)));
            // A writer that carried on after the refusal would raise this count to 2. The size
            // check then shows that every byte up to the limit had been offered.
            QCOMPARE(cut.failedWrites(), 1);
            QCOMPARE(cut.accepted().size(), limit);
        }
    }

    // Saving the list where its directory does not exist, or where a file stands in for a directory.
    void savingAListWhereItCannotBeCreated_data() {
        QTest::addColumn<QString>("relative");
        QTest::newRow("missing directory") << "missing/list.oxl";
        QTest::newRow("file as directory") << "plain.txt/list.oxl";
    }
    void savingAListWhereItCannotBeCreated() {
        QFETCH(QString, relative);
        // Has to exist before the save, as the second row uses it as a directory; both rows check
        // at the end that its text is unchanged.
        QVERIFY(writeFile(workDir.filePath("plain.txt"), "not a directory\n"));
        const QString path = workDir.filePath(relative);
        MainDialog w;
        MainDialogTestAccess access(w);
        access.list()->addVst(new FxHeaderStruct{"Kept", "KePt", 1, 2, false, QString()});
        // Named relative to the dialog's directory: the dialog cannot show a directory that is missing.
        access.dirOxl() = workDir.path();
        ModalDriver driver;
        driver.chooseFile(relative);
        driver.pressButton(QMessageBox::Ok);
        listAction(w, 2)->trigger();
        QVERIFY2(driver.problems().isEmpty(), qPrintable(driver.problems().join('\n')));
        // The file dialog and the error box, nothing more: a success message after the error would
        // make three.
        QCOMPARE(driver.seen().size(), 2);
        const ModalDriver::Seen& box = driver.seen().last();
        QCOMPARE(box.title, QString("Saving VST List"));
        // The name was typed relative but is reported in full, so it was resolved against the
        // directory set above.
        QCOMPARE(box.text, "Error opening file: " + path);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // The entry is still only in memory, so a failed save must not mark the list as saved.
        QVERIFY(!access.list()->isSaved());
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(contents(workDir.filePath("plain.txt")), QByteArray("not a directory\n"));
    }

    void generatingWhereTheFileCannotBeCreated() {
        MainDialog w;
        makeCurrent(w, false);
        MainDialogTestAccess(w).dirPatch() = workDir.path();
        ModalDriver driver;
        chooseProgram(driver);
        driver.chooseFile("absent/dir/out.fxp");
        driver.pressButton(QMessageBox::Ok);
        w.GeneratePreset();
        QVERIFY2(driver.problems().isEmpty(), qPrintable(driver.problems().join('\n')));
        // Type choice, file dialog and error box, in that order.
        QCOMPARE(driver.seen().size(), 3);
        const ModalDriver::Seen& box = driver.seen().last();
        QCOMPARE(box.title, QString("Saving Preset File"));
        QCOMPARE(box.text, QString("Could not create the file"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        // Tests the topmost missing directory, so even a partly created path would be noticed.
        QVERIFY(!QFileInfo::exists(workDir.filePath("absent")));
        // The remembered directory must not move to the one where the save failed.
        QCOMPARE(MainDialogTestAccess(w).dirPatch(), workDir.path());
    }

    // A generation that stops after the file was opened leaves an existing preset as it was.
    void aRefusedBankLeavesTheExistingFile() {
        const QString path = workDir.filePath("existing.fxb");
        const QByteArray before("an earlier bank, kept\n");
        QVERIFY(writeFile(path, before));
        MainDialog w;
        MainDialogTestAccess access(w);
        {
            // The inner scope ends this driver before the next one is created, so the dialogs of
            // the import are not counted among those of the generation.
            ModalDriver importing;
            importing.chooseFile(fixturePlugin("fx_programs_minus5"));
            importAction(w)->trigger();
            QVERIFY(importing.problems().isEmpty());
        }
        QVERIFY(access.generateButton()->isEnabled());
        QCOMPARE(access.host()->numPrograms(), -5);

        ModalDriver driver;
        // Next alone keeps the preselected type, which is the bank, as the message below confirms.
        // With -5 programs reported, a bank cannot be made.
        driver.act([](QWidget* d) { nextButton(d)->click(); });
        driver.chooseFile(path);
        driver.pressButton(QMessageBox::Ok);
        w.GeneratePreset();
        QVERIFY2(driver.problems().isEmpty(), qPrintable(driver.problems().join('\n')));
        QCOMPARE(driver.seen().size(), 3);
        QCOMPARE(driver.seen().last().title, QString("Generating Preset File"));
        QCOMPARE(driver.seen().last().text,
                 QString("Can't generate Bank file for this VST plug-in.\nPlease try with a Program file."));
        QCOMPARE(contents(path), before);
        // The trailing wildcard also catches a leftover beside the preset, such as a temporary
        // file with a suffix added to its name.
        QCOMPARE(QDir(workDir.path()).entryList({"existing.fxb*"}, QDir::Files),
                 QStringList({"existing.fxb"}));
    }
};

QTEST_MAIN(TestFailedWrites)
#include "tst_failedwrites.moc"
