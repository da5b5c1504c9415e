#include "MainDialogTestAccess.h"
#include "ModalDriver.h"

#include "host/VstPluginHost.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

// The filters of the two file dialogs that offer plug-in libraries, as the real dialogs receive them in each
// language: on Linux the filter they open on shows the .so libraries of the plug-in folders.
class TestLibraryFilters : public QObject {
    Q_OBJECT

    QTemporaryDir workDir;

    // The filters of the dialog that the import command opens.
    static QString importFilters(MainDialog& w, ModalDriver& driver) {
        driver.cancelFileDialog();
        w.menuBar()->actions().at(0)->menu()->actions().at(0)->trigger();
        return driver.seen().isEmpty() ? QString() : driver.seen().last().text;
    }

    // The filters of the dialog that generation opens to ask for a chunk plug-in's library.
    QString libraryFilters(MainDialog& w, ModalDriver& driver) {
        FxHeaderStruct chunk{"Chunk", "ChNk", 1, 2, true, workDir.filePath("moved.so")};
        emit w.validHeader(&chunk);
        if (MainDialogTestAccess(w).host()->isLoaded())
            return "a plug-in is loaded";
        driver.act([](QWidget* d) { static_cast<QDialog*>(d)->done(0); });
        driver.chooseFile(workDir.filePath("out.fxp"));
        driver.pressButton(QMessageBox::Ok);
        driver.cancelFileDialog();
        w.GeneratePreset();
        return driver.seen().isEmpty() ? QString() : driver.seen().last().text;
    }

private slots:
    void initTestCase() {
        Q_INIT_RESOURCE(oxlumen);
        QVERIFY(QDir::setCurrent(workDir.path()));
    }

    void filtersShowTheLocalLibraries_data() {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QString>("import");
        QTest::addColumn<QString>("library");
        QTest::newRow("English") << ":/translations/oxl_en.qm"
                                 << "VST File (*.so *.dll *.fxp *.fxb);;Linux VST File (*.so);;Any File (*.*)"
                                 << "VST Plugin (*.so *.dll);;Linux VST Plugin (*.so)";
        QTest::newRow("French") << ":/translations/oxl_fr.qm"
                                << "Plugin VST (*.so *.dll *.fxp *.fxb);;Plugin VST Linux (*.so);;Tous les "
                                   "fichiers (*.*)"
                                << "Plugin VST (*.so *.dll);;Plugin VST Linux (*.so)";
    }

    void filtersShowTheLocalLibraries() {
        QFETCH(QString, catalogue);
        QFETCH(QString, import);
        QFETCH(QString, library);
        QTranslator translator;
        QVERIFY(translator.load(catalogue));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        MainDialog w;
        ModalDriver driver;
        QCOMPARE(importFilters(w, driver), import);
        QCOMPARE(libraryFilters(w, driver), library);
        QVERIFY2(driver.problems().isEmpty(), qPrintable(driver.problems().join('\n')));
        QCOMPARE(driver.pending(), 0);
        QCoreApplication::removeTranslator(&translator);
    }
};

QTEST_MAIN(TestLibraryFilters)
#include "tst_libraryfilters.moc"
