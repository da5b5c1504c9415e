/*
 * Drives a real MainDialog as a user would and compares what the window then holds with
 * expectations read back through MainDialogTestAccess. Answers for modal dialogs are queued in
 * ModalDriver before the command that opens them, and seen() tells afterwards what appeared.
 * FixtureLog records the calls that the fixture libraries receive, which is how the tests count
 * real loads. The last two tests leave libraries out and emit validHeader with a hand-made
 * description. Each test builds its own window, while workDir is shared and serves as the working
 * directory.
 */
#include "FixtureLog.h"
#include "MainDialogTestAccess.h"
#include "ModalDriver.h"
#include "TestPaths.h"
#include "WindowLookups.h"

#include "host/VstPluginHost.h"
#include "params/ParamManager.h"
#include "preset/FxHeader.h"
#include "ui/dialogs/OxlXml.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

// How a plug-in library becomes the current plug-in: the import command, drops, the VST list's double
// click, the table rebuild and the label.
class TestImportFlow : public QObject {
    Q_OBJECT

    QTemporaryDir workDir;

    // The answer is queued before trigger(), which runs the import command and its dialogs to the
    // end before it returns.
    static void import(MainDialog& w, ModalDriver& driver, const QString& file) {
        driver.chooseFile(file);
        importAction(w)->trigger();
    }

    static QStringList column(MainDialog& w, int c) {
        ParamManager* model = MainDialogTestAccess(w).params();
        QStringList cells;
        for (int r = 0; r < model->rowCount(); ++r)
            cells << model->index(r, c).data().toString();
        return cells;
    }

    // The preset type stands on the last line of the label. split() gives at least one piece even
    // for an empty text, so last() has something to return.
    static QString lastLabelLine(MainDialog& w) {
        return MainDialogTestAccess(w).label()->text().split('\n').last();
    }

    static void drop(MainDialog& w, const QStringList& files) {
        QList<QUrl> urls;
        for (const QString& f : files)
            urls << QUrl::fromLocalFile(f);
        // QDropEvent only borrows its mime data, so this function owns the object and may delete
        // it only after the handler has returned.
        auto* mime = new QMimeData;
        mime->setUrls(urls);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        // Straight to the window's handler: QApplication only delivers drops that a real drag started.
        static_cast<QObject&>(w).event(&event);
        delete mime;
    }

private slots:
    void initTestCase() {
        Q_INIT_RESOURCE(oxlumen);
        // The window reads oxl.ini from the working directory, so a fresh temporary folder keeps
        // stored settings out of these tests.
        QVERIFY(QDir::setCurrent(workDir.path()));
    }

    void importingAParameterPlugin() {
        MainDialog w;
        MainDialogTestAccess access(w);
        access.dirVst() = workDir.path();
        ModalDriver driver;
        import(w, driver, fixturePlugin("fx_params"));
        QVERIFY(driver.problems().isEmpty());
        const ModalDriver::Seen& dialog = driver.seen().first();
        QCOMPARE(dialog.title, QString("Load a Plugin VST"));
        QCOMPARE(dialog.text,
                 QString("VST File (*.so *.dll *.fxp *.fxb);;Linux VST File (*.so);;Any File (*.*)"));
        QCOMPARE(dialog.directory, QDir(workDir.path()).absolutePath());

        QCOMPARE(access.list()->rowCount(), 1);
        QCOMPARE(access.list()->index(0).data().toString(), QString("OxlParams"));
        QCOMPARE(access.label()->text(),
                 QString("VST name: OxlParams\nVST ID: PaRm\nVST Version: 1234\nnumber of "
                         "parameters: 3\npreset type: parameters"));
        // The label announced 3 parameters, hence three rows. No library stays loaded for this
        // plug-in, so the names read unknown.
        QCOMPARE(column(w, 0), QStringList({"unknown", "unknown", "unknown"}));
        QCOMPARE(column(w, 1), QStringList({"uniform", "uniform", "uniform"}));
        QCOMPARE(column(w, 2), QStringList({"min: 0", "min: 0", "min: 0"}));
        QCOMPARE(column(w, 3), QStringList({"max: 1", "max: 1", "max: 1"}));
        QVERIFY(access.header()->current.fxPath.isEmpty());
        QVERIFY(!access.host()->isLoaded());
        QVERIFY(access.generateButton()->isEnabled());
        QCOMPARE(access.dirVst(), QFileInfo(fixturePlugin("fx_params")).absolutePath());
        QVERIFY(!access.list()->isSaved());
    }

    void importingAChunkPluginKeepsItLoaded() {
        FixtureLog log;
        MainDialog w;
        MainDialogTestAccess access(w);
        ModalDriver driver;
        import(w, driver, fixturePlugin("fx_chunk"));
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(column(w, 0), QStringList({"p0", "p1", "p2", "p3"}));
        QCOMPARE(lastLabelLine(w), QString("preset type: chunk"));
        QVERIFY(access.host()->isLoaded());
        QCOMPARE(access.header()->current.fxPath, fixturePlugin("fx_chunk"));
        // Loaded once: the rebuild saw the library it just imported and did not reload it.
        QCOMPARE(log.lines().filter("entry ").size(), 1);
        // The four logged calls differ only in their second number, which runs from 0 to 3 like
        // the four rows. A second pass over the table would log eight lines and fail here.
        QCOMPARE(log.lines().filter(QRegularExpression("^dispatcher 8 ")),
                 QStringList({"dispatcher 8 0 0 ptr 0", "dispatcher 8 1 0 ptr 0", "dispatcher 8 2 0 ptr 0",
                              "dispatcher 8 3 0 ptr 0"}));
        // The same plug-in imported twice is listed twice.
        import(w, driver, fixturePlugin("fx_chunk"));
        QCOMPARE(access.list()->rowCount(), 2);
        QCOMPARE(access.list()->index(1).data().toString(), QString("OxlChunk"));
    }

    void loadFailures_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::newRow("no entry point")
            << fixturePlugin("fx_no_entry") << "Error: VST Plugin main entry not found";
        QTest::newRow("null record") << fixturePlugin("fx_null_entry")
                                     << "Error: failed to create effect instance";
        QTest::newRow("wrong magic") << fixturePlugin("fx_wrong_magic")
                                     << "Error: it's not a valid VST plugin";
        // Only the path is formed here; loadFailures() writes the file itself. The expected
        // message carries this same path on its second line.
        const QString notALibrary = QDir(workDir.path()).filePath("text.dll");
        QTest::newRow("not a library")
            << notALibrary << "Error: failed to load VST Plugin library\n" + notALibrary;
        // A 32-bit plug-in in the 64-bit program, or a 64-bit one in the 32-bit program.
        const QString otherProcessor = otherArchPlugin("3BandEQ-vst.so");
        QTest::newRow("built for the other processor")
            << otherProcessor << "Error: failed to load VST Plugin library\n" + otherProcessor;
    }

    // Imports a working chunk plug-in before the bad file, to show which parts of the window a
    // failed load leaves alone and which it changes.
    void loadFailures() {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFile notALibrary(QDir(workDir.path()).filePath("text.dll"));
        QVERIFY(notALibrary.open(QIODevice::WriteOnly));
        notALibrary.write("plain text, not a library\n");
        notALibrary.close();
        // This check comes after text.dll is written, since on an empty workDir the row that uses
        // that file would otherwise be skipped too.
        if (!QFileInfo::exists(file))
            QSKIP(qPrintable(file + " is missing: the other processor's plug-ins come with its build"));

        MainDialog w;
        MainDialogTestAccess access(w);
        ModalDriver driver;
        import(w, driver, fixturePlugin("fx_chunk"));
        QVERIFY(access.host()->isLoaded());
        const QString label = access.label()->text();

        // import() is not used because a second answer must be queued: first the file dialog, then
        // the button of the error box, in the order they open.
        driver.chooseFile(file);
        driver.pressButton(QMessageBox::Ok);
        importAction(w)->trigger();
        QVERIFY2(driver.problems().isEmpty(), qPrintable(driver.problems().join('\n')));
        // Three dialogs in all: the file dialog of the good import, the file dialog of the bad one
        // and the error box, which is therefore last.
        QCOMPARE(driver.seen().size(), 3);
        const ModalDriver::Seen& box = driver.seen().last();
        QCOMPARE(box.title, QString("Loading plugin VST"));
        QCOMPARE(box.text, text);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(access.list()->rowCount(), 1);
        QCOMPARE(access.label()->text(), label);
        QCOMPARE(column(w, 0), QStringList({"p0", "p1", "p2", "p3"}));
        // List, label and names still show the first plug-in, yet its library is gone from the
        // host, and the start folder has moved to that of the failed file.
        QVERIFY(!access.host()->isLoaded());
        QCOMPARE(access.dirVst(), QFileInfo(file).absolutePath());
    }

    void cancellingTheDialogDoesNothing() {
        MainDialog w;
        MainDialogTestAccess access(w);
        const QString before = access.dirVst();
        ModalDriver driver;
        driver.cancelFileDialog();
        importAction(w)->trigger();
        QVERIFY(driver.problems().isEmpty());
        QVERIFY(access.list()->isEmpty());
        QCOMPARE(access.dirVst(), before);
    }

    void dropsImportTheFirstFileOnly() {
        MainDialog w;
        MainDialogTestAccess access(w);
        ModalDriver driver;
        drop(w, {fixturePlugin("fx_chunk"), fixturePlugin("fx_params")});
        QVERIFY(driver.seen().isEmpty());
        QCOMPARE(access.list()->rowCount(), 1);
        QCOMPARE(access.list()->index(0).data().toString(), QString("OxlChunk"));
        drop(w, {fixturePlugin("fx_params")});
        QCOMPARE(access.list()->rowCount(), 2);
        QCOMPARE(access.header()->current.fxId, QString("PaRm"));
    }

    void dragEnterAcceptsOnlyUrls() {
        MainDialog w;
        QMimeData withUrls;
        withUrls.setUrls({QUrl::fromLocalFile(fixturePlugin("fx_params"))});
        QDragEnterEvent accepted(QPoint(5, 5), Qt::CopyAction, &withUrls, Qt::LeftButton, Qt::NoModifier);
        // Starting from an ignored event, isAccepted() can turn true only if the handler accepts
        // it.
        accepted.ignore();
        static_cast<QObject&>(w).event(&accepted);
        QVERIFY(accepted.isAccepted());
        QMimeData textOnly;
        // The same path as plain text: only the format of the data differs from the accepted case.
        textOnly.setText(fixturePlugin("fx_params"));
        QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &textOnly, Qt::LeftButton, Qt::NoModifier);
        refused.ignore();
        static_cast<QObject&>(w).event(&refused);
        QVERIFY(!refused.isAccepted());
    }

    void doubleClickMakesAListEntryCurrent() {
        QTemporaryDir dir;
        const QString copy = dir.filePath("copy_chunk.so");
        // A copy is used because the test deletes this library later; the fixture itself must
        // survive for other tests.
        QVERIFY(QFile::copy(fixturePlugin("fx_chunk"), copy));
        FixtureLog log;
        MainDialog w;
        MainDialogTestAccess access(w);
        ModalDriver driver;
        import(w, driver, fixturePlugin("fx_chunk"));
        import(w, driver, copy);
        import(w, driver, fixturePlugin("fx_params"));
        // The last import was a parameter plug-in, so the host is empty and the first double click
        // below has to load a library. The list now holds fx_chunk at 0, the copy at 1 and
        // fx_params at 2.
        QVERIFY(!access.host()->isLoaded());
        QCOMPARE(access.list()->rowCount(), 3);

        // An entry of a chunk plug-in loads its library again and takes the names from it.
        log.clear();
        emit access.listView()->doubleClicked(access.list()->index(0));
        QVERIFY(access.host()->isLoaded());
        QCOMPARE(access.host()->fileName(), fixturePlugin("fx_chunk"));
        QCOMPARE(column(w, 0), QStringList({"p0", "p1", "p2", "p3"}));
        QCOMPARE(lastLabelLine(w), QString("preset type: chunk"));
        // take() also empties the log, so that the next count covers the following double click
        // alone.
        QCOMPARE(log.take().filter("entry ").size(), 1);

        // The entry of the library already loaded does not load it again.
        emit access.listView()->doubleClicked(access.list()->index(0));
        QVERIFY(access.host()->isLoaded());
        QCOMPARE(log.take().filter("entry ").size(), 0);

        // A deleted library leaves the host empty and every row unknown.
        QVERIFY(QFile::remove(copy));
        emit access.listView()->doubleClicked(access.list()->index(1));
        QVERIFY(!access.host()->isLoaded());
        // Four rows remain though the file is gone, so the count comes from the list entry and
        // only the names needed the library.
        QCOMPARE(column(w, 0), QStringList({"unknown", "unknown", "unknown", "unknown"}));
        QVERIFY(access.generateButton()->isEnabled());

        // A parameter plug-in's entry unloads whatever was loaded.
        emit access.listView()->doubleClicked(access.list()->index(0));
        QVERIFY(access.host()->isLoaded());
        emit access.listView()->doubleClicked(access.list()->index(2));
        QVERIFY(!access.host()->isLoaded());
        QCOMPARE(column(w, 0), QStringList({"unknown", "unknown", "unknown"}));
    }

    void tableRows_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("firstName");
        QTest::newRow("valid") << "Pad" << 2 << 2 << "unknown";
        // An empty name makes the description invalid: its 3 rows are still created, but their
        // first column stays blank.
        QTest::newRow("invalid keeps unfilled rows") << "" << 3 << 3 << "";
        QTest::newRow("negative count") << "Pad" << -5 << 0 << "";
        // Both -5 and 200000 give an empty table, while 100000 in the next row is still accepted
        // in full.
        QTest::newRow("absurd count") << "Pad" << 200000 << 0 << "";
        QTest::newRow("largest count") << "Pad" << 100000 << 100000 << "unknown";
    }

    void tableRows() {
        QFETCH(QString, name);
        QFETCH(int, count);
        QFETCH(int, rows);
        QFETCH(QString, firstName);
        MainDialog w;
        MainDialogTestAccess access(w);
        FxHeaderStruct d{name, "WmPd", 1, count, false, QString()};
        emit w.validHeader(&d);
        ParamManager* model = access.params();
        QCOMPARE(model->rowCount(), rows);
        if (rows > 0) {
            QCOMPARE(model->index(0, 0).data().toString(), firstName);
            // The last row is read as well, index 99999 for the largest count, so a table filled
            // only from the top would be noticed.
            QCOMPARE(model->index(rows - 1, 0).data().toString(), firstName);
        }
    }

    void editingACellResizesTheColumns() {
        MainDialog w;
        MainDialogTestAccess access(w);
        w.show();
        FxHeaderStruct d{"Pad", "WmPd", 1, 3, false, QString()};
        emit w.validHeader(&d);
        QTableView* table = access.table();
        const int fitted = table->columnWidth(1);
        // Squeezes the column to 3 pixels, so that getting the fitted width back can only be the
        // work of the edit below.
        table->setColumnWidth(1, 3);
        ParamManager* model = access.params();
        QVERIFY(model->setData(model->index(0, 1), 2, Qt::EditRole));
        QCOMPARE(table->columnWidth(1), fitted);
    }
};

QTEST_MAIN(TestImportFlow)
#include "tst_importflow.moc"
