/*
 * Triggers a real main window's menu actions and close, then checks the dialogs shown, the list's
 * rows, the files written and the generate button. A command runs its modal dialogs inside
 * trigger() or close(), so the answers must be queued in a ModalDriver first, in the order the
 * dialogs will appear. Afterwards the driver's record tells which dialogs came up and whether an
 * answer did not fit. The tests share the process's current directory, which init() points at a
 * fresh temporary folder, so saved lists and oxl.ini from one test cannot reach the next.
 */
#include "MainDialogTestAccess.h"
#include "ModalDriver.h"

#include "ui/dialogs/OxlXml.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

// The VST list menu's open, save and new commands, and the close handler with its save prompt.
class TestVstListCommands : public QObject {
    Q_OBJECT

    QTemporaryDir* workDir = nullptr;

    // The tests find commands by place, not by text, which also works under a translation. In the
    // second menu of the bar, position 0 is new, 1 is open and 2 is save; moving a menu or an
    // entry there breaks the tests.
    static QAction* listAction(MainDialog& w, int position) {
        return w.menuBar()->actions().at(1)->menu()->actions().at(position);
    }
    // The new entry leaves the list unsaved, which is the state that brings up the save prompts.
    // The helper keeps no pointer to the header it allocates and does not delete it.
    static void addEntry(MainDialog& w, const QString& name) {
        MainDialogTestAccess(w).list()->addVst(new FxHeaderStruct{name, "WmPd", 1200, 24, false, QString()});
    }
    // Worked out at each call from the current directory, so it names the running test's own file.
    static QString iniPath() { return QDir::current().filePath("oxl.ini"); }

private slots:
    // The French test loads its translation from this resource. Resources linked in from a static
    // library are not registered unless this is called.
    void initTestCase() { Q_INIT_RESOURCE(oxlumen); }

    // Qt Test runs this before each test function and again for each data row, so a saved.oxl
    // written by one row is gone when the next row checks that none exists.
    void init() {
        workDir = new QTemporaryDir;
        QVERIFY(QDir::setCurrent(workDir->path()));
    }
    // Steps out of the folder before deleting it, since some platforms refuse to remove a
    // process's current directory.
    void cleanup() {
        QDir::setCurrent(QDir::tempPath());
        delete workDir;
    }

    // The first window is destroyed at the end of the inner block, so the rows the second one
    // shows can come only from the file.
    void saveThenOpenRestoresTheList() {
        const QString file = QDir::current().filePath("sub/list.oxl");
        QVERIFY(QDir::current().mkdir("sub"));
        {
            MainDialog w;
            addEntry(w, "Warm Pad");
            addEntry(w, "Drum Box");
            ModalDriver driver;
            driver.chooseFile(file);
            // Returns after the save dialog has been answered and the file written, so the checks
            // can follow directly.
            listAction(w, 2)->trigger();
            QVERIFY(driver.problems().isEmpty());
            QCOMPARE(driver.seen().first().title, QString("Save VST List"));
            // For a file dialog the driver's text holds the name filter.
            QCOMPARE(driver.seen().first().text, QString("Oxlumen file (*.oxl)"));
            QVERIFY(QFileInfo::exists(file));
            QVERIFY(MainDialogTestAccess(w).list()->isSaved());
            // The file lies in "sub", not in the current directory, so a match shows that the
            // remembered folder followed the choice.
            QCOMPARE(MainDialogTestAccess(w).dirOxl(), QFileInfo(file).absolutePath());
        }
        MainDialog w;
        MainDialogTestAccess access(w);
        FxHeaderStruct current{"Current", "CuRr", 1, 2, false, QString()};
        // Announces a plug-in without loading one. This enables the generate button, which gives
        // the later reset something to undo.
        emit w.validHeader(&current);
        QVERIFY(access.generateButton()->isEnabled());

        ModalDriver driver;
        driver.chooseFile(file);
        // The second window's list is empty, so no save prompt precedes the file dialog and the
        // first dialog seen is the open one.
        listAction(w, 1)->trigger();
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(driver.seen().first().title, QString("Open VST List"));
        QCOMPARE(access.list()->rowCount(), 2);
        // The second entry added is again the second row: the file keeps the order.
        QCOMPARE(access.list()->index(1).data().toString(), QString("Drum Box"));
        QVERIFY(access.list()->isSaved());
        // Opening a list clears the current plug-in.
        QVERIFY(!access.generateButton()->isEnabled());
        QVERIFY(access.label()->text().startsWith("VST name: \n"));
    }

    // The failed read keeps the list, yet the current plug-in is cleared and the file's folder is
    // remembered.
    void openingABrokenFileStillResetsTheDescription() {
        const QString file = QDir::current().filePath("broken.oxl");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The text ends inside the start tag of an entry, so it is not well-formed XML.
        f.write("<oxl_vst_list><vst name=\"x\"");
        // Closing flushes the text to disk before the window reads the file.
        f.close();
        MainDialog w;
        MainDialogTestAccess access(w);
        addEntry(w, "Kept");
        FxHeaderStruct current{"Current", "CuRr", 1, 2, false, QString()};
        emit w.validHeader(&current);
        ModalDriver driver;
        // Going on past the save prompt does not empty the list; only a file read does.
        driver.pressButton(QMessageBox::Discard);
        driver.chooseFile(file);
        driver.pressButton(QMessageBox::Ok);
        listAction(w, 1)->trigger();
        QVERIFY(driver.problems().isEmpty());
        // Index 2 because the save prompt is 0 and the file dialog 1; the error message comes
        // third.
        QCOMPARE(driver.seen().at(2).title, QString("Opening VST List"));
        QCOMPARE(driver.seen().at(2).text, "The file is not a valid oxl file: " + file);
        QCOMPARE(access.list()->rowCount(), 1);
        QVERIFY(!access.generateButton()->isEnabled());
        QCOMPARE(access.dirOxl(), QDir::current().absolutePath());
    }

    void cancelledDialogsDoNothing() {
        MainDialog w;
        MainDialogTestAccess access(w);
        addEntry(w, "One");
        const QString before = access.dirOxl();
        ModalDriver driver;
        // Discard answers the open command's prompt and the first cancel its file dialog. The
        // second cancel is for the save command, which goes straight to its file dialog.
        driver.pressButton(QMessageBox::Discard);
        driver.cancelFileDialog();
        driver.cancelFileDialog();
        listAction(w, 1)->trigger();
        listAction(w, 2)->trigger();
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(access.list()->rowCount(), 1);
        // Discard followed by a cancelled file dialog must not mark the list as saved, or a later
        // close would drop the entry without asking.
        QVERIFY(!access.list()->isSaved());
        QCOMPARE(access.dirOxl(), before);
    }

    // The list goes after a discard or a completed save. Choosing Save and then cancelling the
    // file dialog counts as a cancel, so no entries are lost.
    void newListPrompt_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("chooseFile");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("save, file written") << int(QMessageBox::Save) << true << true;
        QTest::newRow("save, dialog cancelled keeps the list") << int(QMessageBox::Save) << false << false;
        QTest::newRow("discard") << int(QMessageBox::Discard) << false << true;
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << false;
    }

    void newListPrompt() {
        QFETCH(int, answer);
        QFETCH(bool, chooseFile);
        QFETCH(bool, cleared);
        MainDialog w;
        MainDialogTestAccess access(w);
        addEntry(w, "One");
        FxHeaderStruct current{"Current", "CuRr", 1, 2, false, QString()};
        emit w.validHeader(&current);

        ModalDriver driver;
        driver.pressButton(QMessageBox::StandardButton(answer));
        // A file dialog answer is queued only for Save. In the other rows it would stay unused and
        // fail the check that nothing is pending.
        if (answer == QMessageBox::Save) {
            if (chooseFile)
                driver.chooseFile(QDir::current().filePath("saved.oxl"));
            else
                driver.cancelFileDialog();
        }
        listAction(w, 0)->trigger();
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(driver.pending(), 0);
        const ModalDriver::Seen& prompt = driver.seen().first();
        QCOMPARE(prompt.title, QString("New VST List..."));
        QCOMPARE(prompt.text, QString("Do you want to save changes to your current VST list?"));
        QCOMPARE(prompt.icon, QMessageBox::Question);
        QCOMPARE(prompt.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        QCOMPARE(access.list()->isEmpty(), cleared);
        // The plug-in description is reset exactly when the list is cleared; a refused command
        // leaves both alone.
        QCOMPARE(!access.generateButton()->isEnabled(), cleared);
        QCOMPARE(QFileInfo::exists("saved.oxl"), chooseFile);
    }

    // Opening a list over an unsaved one asks first, with the close prompt's text; each answer follows the
    // rules of the new-list command.
    void openListPrompt_data() {
        // "saveFile" tells whether the old list is written to saved.oxl, "opened" whether the list
        // from other.oxl takes its place.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveFile");
        QTest::addColumn<bool>("opened");
        QTest::newRow("save, file written") << int(QMessageBox::Save) << true << true;
        QTest::newRow("save, dialog cancelled keeps the list") << int(QMessageBox::Save) << false << false;
        QTest::newRow("discard") << int(QMessageBox::Discard) << false << true;
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << false;
    }

    void openListPrompt() {
        QFETCH(int, answer);
        QFETCH(bool, saveFile);
        QFETCH(bool, opened);
        const QString other = QDir::current().filePath("other.oxl");
        {
            MainDialog source;
            addEntry(source, "From the file");
            addEntry(source, "Also from the file");
            // Writes through the list itself, so this preparation shows no dialog. The temporary
            // byte array lives until the call returns, which keeps the pointer valid.
            MainDialogTestAccess(source).list()->saveFile(other.toLocal8Bit().constData());
        }
        MainDialog w;
        MainDialogTestAccess access(w);
        addEntry(w, "Unsaved");
        FxHeaderStruct current{"Current", "CuRr", 1, 2, false, QString()};
        emit w.validHeader(&current);

        ModalDriver driver;
        driver.pressButton(QMessageBox::StandardButton(answer));
        if (answer == QMessageBox::Save) {
            if (saveFile)
                driver.chooseFile(QDir::current().filePath("saved.oxl"));
            else
                driver.cancelFileDialog();
        }
        // Queued after the answer for saving, because the open dialog comes last. With Save and a
        // chosen file the order is prompt, saved.oxl, other.oxl.
        if (opened)
            driver.chooseFile(other);
        listAction(w, 1)->trigger();
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(driver.pending(), 0);
        const ModalDriver::Seen& prompt = driver.seen().first();
        // The prompt and the open dialog share one title, so the kind is what tells them apart.
        QCOMPARE(prompt.kind, QString("QMessageBox"));
        QCOMPARE(prompt.title, QString("Open VST List"));
        QCOMPARE(prompt.text, QString("Do you want to save changes you made to your VST list?"));
        QCOMPARE(prompt.icon, QMessageBox::Question);
        QCOMPARE(prompt.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        // The prompt, the save dialog when asked, and the open dialog only when the list may go.
        QCOMPARE(driver.seen().size(), 1 + (answer == QMessageBox::Save ? 1 : 0) + (opened ? 1 : 0));
        if (opened)
            QCOMPARE(driver.seen().last().title, QString("Open VST List"));
        // Opening replaces the list: two rows from the file, not three with the unsaved one added.
        QCOMPARE(access.list()->rowCount(), opened ? 2 : 1);
        QCOMPARE(access.list()->index(0).data().toString(), QString(opened ? "From the file" : "Unsaved"));
        QCOMPARE(access.generateButton()->isEnabled(), !opened);
        QCOMPARE(QFileInfo::exists("saved.oxl"), saveFile);
    }

    // The close prompt's French speaks of changes to the list, which fits opening another one.
    void openListPromptInFrench() {
        // Declared before the window so that it outlives it, and installed before the window is
        // built so that its texts are translated from the start.
        QTranslator french;
        QVERIFY(french.load(":/translations/oxl_fr.qm"));
        QVERIFY(QCoreApplication::installTranslator(&french));
        MainDialog w;
        addEntry(w, "Unsaved");
        ModalDriver driver;
        driver.pressButton(QMessageBox::Cancel);
        listAction(w, 1)->trigger();
        // The driver has already recorded the French texts, so the translator can go before the
        // checks, and a failing one cannot leave it installed for other tests.
        QCoreApplication::removeTranslator(&french);
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(driver.seen().size(), 1);
        QCOMPARE(driver.seen().first().title, QString("Ouvrir une liste de VST"));
        QCOMPARE(
            driver.seen().first().text,
            QString::fromUtf8("Voulez-vous sauvegarder les modifications apportées à votre liste de VST ?"));
        QCOMPARE(MainDialogTestAccess(w).list()->rowCount(), 1);
    }

    void openListOverASavedOrEmptyListAsksNothing() {
        const QString file = QDir::current().filePath("one.oxl");
        MainDialog w;
        MainDialogTestAccess access(w);
        addEntry(w, "One");
        ModalDriver driver;
        driver.chooseFile(file);
        listAction(w, 2)->trigger();
        QVERIFY(access.list()->isSaved());
        // Saved and not empty: straight to the open dialog.
        driver.chooseFile(file);
        listAction(w, 1)->trigger();
        // Empty, as a new list leaves it: straight to the open dialog as well.
        listAction(w, 0)->trigger();
        QVERIFY(access.list()->isEmpty());
        // An empty list does not count as saved, so the open command has to look at emptiness too;
        // going by isSaved() alone would bring up the prompt here.
        QVERIFY(!access.list()->isSaved());
        driver.chooseFile(file);
        listAction(w, 1)->trigger();
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(driver.pending(), 0);
        QStringList shown;
        // With the kind in front, an unexpected question would show up as a QMessageBox entry and
        // fail the comparison.
        for (const ModalDriver::Seen& seen : driver.seen())
            shown << seen.kind + " " + seen.title;
        QCOMPARE(shown, QStringList({"QFileDialog Save VST List", "QFileDialog Open VST List",
                                     "QFileDialog Open VST List"}));
        QCOMPARE(access.list()->rowCount(), 1);
    }

    void newListWithoutQuestion() {
        MainDialog w;
        MainDialogTestAccess access(w);
        FxHeaderStruct current{"Current", "CuRr", 1, 2, false, QString()};
        emit w.validHeader(&current);
        ModalDriver driver;
        // Empty: nothing happens at all, not even a reset of the description.
        listAction(w, 0)->trigger();
        QVERIFY(access.generateButton()->isEnabled());
        // Saved and not empty: cleared without a question.
        addEntry(w, "One");
        driver.chooseFile(QDir::current().filePath("one.oxl"));
        listAction(w, 2)->trigger();
        listAction(w, 0)->trigger();
        QVERIFY(driver.problems().isEmpty());
        // The one dialog is the save command's file dialog; neither use of the new command showed
        // any.
        QCOMPARE(driver.seen().size(), 1);
        QVERIFY(access.list()->isEmpty());
        QVERIFY(!access.generateButton()->isEnabled());
    }

    void closing_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("chooseFile");
        QTest::addColumn<bool>("closed");
        QTest::newRow("save, file written") << int(QMessageBox::Save) << true << true;
        QTest::newRow("save, dialog cancelled refuses") << int(QMessageBox::Save) << false << false;
        QTest::newRow("discard") << int(QMessageBox::Discard) << false << true;
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << false;
    }

    void closing() {
        QFETCH(int, answer);
        QFETCH(bool, chooseFile);
        QFETCH(bool, closed);
        MainDialog w;
        MainDialogTestAccess access(w);
        w.show();
        addEntry(w, "One");
        // The accessor returns a reference, so this sets the window's remembered directory
        // directly.
        access.dirVst() = "/plugins/here";
        access.dirPatch() = "/presets/there";

        ModalDriver driver;
        driver.pressButton(QMessageBox::StandardButton(answer));
        const QString listFile = QDir::current().filePath("closing.oxl");
        if (answer == QMessageBox::Save) {
            if (chooseFile)
                driver.chooseFile(listFile);
            else
                driver.cancelFileDialog();
        }
        // The prompt runs inside close(), which returns false when the close handler refuses the
        // event.
        QCOMPARE(w.close(), closed);
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(driver.seen().first().title, QString("Closing..."));
        QCOMPARE(driver.seen().first().text,
                 QString("Do you want to save changes you made to your VST list?"));
        QCOMPARE(driver.seen().first().buttons,
                 QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        // The settings are written only when the window really closes; a refused close leaves no
        // file.
        QCOMPARE(QFileInfo::exists(iniPath()), closed);
        if (closed) {
            QSettings ini(iniPath(), QSettings::IniFormat);
            QCOMPARE(ini.value("path/vst").toString(), QString("/plugins/here"));
            QCOMPARE(ini.value("path/patch").toString(), QString("/presets/there"));
            // Saving on the way out moves the list folder to that of closing.oxl, and this new
            // value is the one stored. After a discard the earlier folder is stored.
            QCOMPARE(ini.value("path/oxl").toString(),
                     chooseFile ? QDir::current().absolutePath() : access.dirOxl());
            QCOMPARE(ini.allKeys().size(), 3);
        }
        QCOMPARE(QFileInfo::exists(listFile), chooseFile);
    }

    void closingASavedOrEmptyListAsksNothing() {
        MainDialog w;
        MainDialogTestAccess access(w);
        w.show();
        // Three different paths, so that two directories stored under each other's key would be
        // noticed.
        access.dirVst() = "/plugins/here";
        access.dirOxl() = "/lists/elsewhere";
        access.dirPatch() = "/presets/there";
        ModalDriver driver;
        QVERIFY(w.close());
        QVERIFY(driver.seen().isEmpty());
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("[path]\n"));
        // Each remembered directory under its own key, and nothing else.
        QSettings ini(iniPath(), QSettings::IniFormat);
        // QSettings returns its keys sorted, so the expected list is alphabetical whatever the
        // order of writing.
        QCOMPARE(ini.allKeys(), QStringList({"path/oxl", "path/patch", "path/vst"}));
        QCOMPARE(ini.value("path/vst").toString(), QString("/plugins/here"));
        QCOMPARE(ini.value("path/oxl").toString(), QString("/lists/elsewhere"));
        QCOMPARE(ini.value("path/patch").toString(), QString("/presets/there"));
    }
};

// Creates the QApplication that widgets need. The include after it brings in the moc output,
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestVstListCommands)
#include "tst_vstlistcommands.moc"
