/*
 * Builds a MainDialog in each test and compares it with literal expectations: menu texts in order,
 * tool bar areas, dock contents, delegates and start values. Inner parts are reached through
 * MainDialogTestAccess, and no plug-in is loaded. Two tests go further: one replaces HOME and
 * writes an oxl.ini to see where the folder settings come from, the other emits validHeader to see
 * the controls switch. The first depends on the working directory set in initTestCase() and has to
 * remove its file again, since windows built later would read it.
 */
#include "MainDialogTestAccess.h"

#include "params/ParamManager.h"
#include "preset/FxHeader.h"
#include "ui/delegates/ParamValueDelegate.h"
#include "ui/delegates/RandomModeDelegate.h"
#include "ui/dialogs/OxlXml.h"

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

// The window as built: its menus, tool bars, dock, models, initial state, and how a description switches it.
class TestMainWindow : public QObject {
    Q_OBJECT

    QTemporaryDir workDir;

    // Separators come out as "|", so an added or missing one changes the compared list just as an
    // action would.
    static QStringList texts(const QList<QAction*>& actions) {
        QStringList result;
        for (QAction* a : actions)
            result << (a->isSeparator() ? QStringLiteral("|") : a->text());
        return result;
    }

private slots:
    void initTestCase() {
        Q_INIT_RESOURCE(oxlumen);
        // The window reads oxl.ini from the working directory; keep the developer's own out of it.
        QVERIFY(QDir::setCurrent(workDir.path()));
    }

    void menusHoldTheirActionsInOrder() {
        MainDialog w;
        QStringList titles;
        for (QAction* a : w.menuBar()->actions())
            titles << a->text();
        QCOMPARE(titles, QStringList({"&VST", "&VST List", "&Random methods", "&About"}));

        const QList<QAction*> menus = w.menuBar()->actions();
        QCOMPARE(texts(menus[0]->menu()->actions()),
                 QStringList({"Import informations about &VST Plugin", "&Generate a preset file!"}));
        QCOMPARE(texts(menus[1]->menu()->actions()),
                 QStringList({"&New VST List", "&Open VST List...", "&Save VST List..."}));
        QCOMPARE(texts(menus[2]->menu()->actions()),
                 QStringList({"Set &uniform random method to all parameters",
                              "Set &normal random method to all parameters",
                              "Set &constant values to all parameters", "Set &total random values"}));
        QCOMPARE(texts(menus[3]->menu()->actions()), QStringList({"&About Oxlumen", "About &Qt"}));

        for (QAction* menu : menus)
            for (QAction* a : menu->menu()->actions()) {
                QVERIFY2(a->shortcut().isEmpty(), qPrintable(a->text()));
                // Each action belongs to the window itself, not to the menu that shows it.
                QCOMPARE(a->parent(), &w);
                // Compares two truths: the icon is missing exactly when the action is "About &Qt",
                // so the other menu actions must have one.
                QCOMPARE(a->icon().isNull(), a->text() == "About &Qt");
            }
    }

    void toolBarsAndDock() {
        MainDialog w;
        MainDialogTestAccess access(w);
        QCOMPARE(access.importToolBar()->windowTitle(), QString("Import VST"));
        QCOMPARE(texts(access.importToolBar()->actions()),
                 QStringList({"Import informations about &VST Plugin", "&Generate a preset file!"}));
        QCOMPARE(w.toolBarArea(access.importToolBar()), Qt::TopToolBarArea);
        QCOMPARE(access.randomToolBar()->windowTitle(), QString("Random methods"));
        QCOMPARE(w.toolBarArea(access.randomToolBar()), Qt::TopToolBarArea);
        QCOMPARE(access.randomToolBar()->actions().size(), 4);
        QCOMPARE(access.listToolBar()->windowTitle(), QString("VST List"));
        QCOMPARE(access.listToolBar()->iconSize(), QSize(16, 16));
        QCOMPARE(texts(access.listToolBar()->actions()),
                 QStringList({"&New VST List", "&Open VST List...", "&Save VST List..."}));

        const auto docks = w.findChildren<QDockWidget*>();
        QCOMPARE(docks.size(), 1);
        QDockWidget* dock = docks.first();
        QCOMPARE(dock->windowTitle(), QString("VST List"));
        // Movable is the only feature set, so the user can neither close the dock nor float it.
        QCOMPARE(dock->features(), QDockWidget::DockWidgetMovable);
        QCOMPARE(dock->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
        QCOMPARE(w.dockWidgetArea(dock), Qt::LeftDockWidgetArea);

        QLayout* dockLayout = dock->widget()->layout();
        QCOMPARE(dockLayout->contentsMargins(), QMargins(11, 0, 11, 11));
        // With exactly 4 items, the four checks below cover the whole dock, and itemAt() cannot
        // return null for them.
        QCOMPARE(dockLayout->count(), 4);
        QCOMPARE(dockLayout->itemAt(0)->widget(), access.listToolBar());
        QCOMPARE(dockLayout->itemAt(1)->widget(), access.listView());
        QCOMPARE(dockLayout->itemAt(2)->widget(), access.label());
        QCOMPARE(dockLayout->itemAt(3)->widget(), access.generateButton());
        QCOMPARE(access.generateButton()->text(), QString("&Generate a preset file!"));
        QCOMPARE(access.generateButton()->iconSize(), QSize(32, 32));
    }

    void tableAndListAreWired() {
        MainDialog w;
        MainDialogTestAccess access(w);
        QTableView* table = access.table();
        QCOMPARE(table->model(), access.params());
        QVERIFY(qobject_cast<RandomModeDelegate*>(table->itemDelegateForColumn(1)));
        QVERIFY(qobject_cast<ParamValueDelegate*>(table->itemDelegateForColumn(2)));
        // Columns 2 and 3, the min and max cells, share one delegate object; column 0 has none of
        // its own.
        QCOMPARE(table->itemDelegateForColumn(3), table->itemDelegateForColumn(2));
        QVERIFY(!table->itemDelegateForColumn(0));
        // 31 is 1 + 2 + 4 + 8 + 16, all of Qt's edit triggers together, so any of them may open an
        // editor.
        QCOMPARE(int(table->editTriggers()), 31);
        QCOMPARE(access.listView()->model(), access.list());
        QLayout* tableLayout = table->parentWidget()->layout();
        QCOMPARE(tableLayout->itemAt(0)->widget(), table);
        QCOMPARE(tableLayout->itemAt(1)->widget(), access.progressBar());
        QCOMPARE(w.centralWidget()->layout()->itemAt(0)->widget(), table->parentWidget());
    }

    void initialState() {
        MainDialog w;
        MainDialogTestAccess access(w);
        // A pointer of 8 bytes gives "64 bits" in the title, any other size 32.
        QCOMPARE(w.windowTitle(), QString("Oxlumen V0.2.6 - %1 bits").arg(sizeof(void*) == 8 ? 64 : 32));
        QCOMPARE(w.size(), QSize(700, 500));
        QVERIFY(!w.windowIcon().isNull());
        QVERIFY(w.acceptDrops());
        QVERIFY(!access.generateButton()->isEnabled());
        QVERIFY(!access.generateAction()->isEnabled());
        QVERIFY(!access.randomMenu()->isEnabled());
        QVERIFY(!access.randomToolBar()->isEnabled());
        QVERIFY(access.importToolBar()->isEnabled());
        // The random menu is the one that starts disabled, so it is left out; the other three must
        // be usable at once.
        for (QAction* menu : w.menuBar()->actions())
            if (menu->menu() != access.randomMenu())
                QVERIFY(menu->menu()->isEnabled());
        // With nothing chosen yet the label describes an empty header: no name or ID, version 0, 0
        // parameters and the parameters type.
        QCOMPARE(
            access.label()->text(),
            QString(
                "VST name: \nVST ID: \nVST Version: 0\nnumber of parameters: 0\npreset type: parameters"));
        QCOMPARE(access.params()->rowCount(), 0);
        QCOMPARE(access.translatorName(), QString("Translator"));
    }

    // The defaults, under a home of the test's own: ~/.vst when it exists, else the first system folder of
    // plug-ins that exists here; presets start in the home.
    void directoriesComeFromTheSettingsOrTheirDefaults_data() {
        QTest::addColumn<bool>("userFolder");
        QTest::newRow("home holds .vst") << true;
        QTest::newRow("home without .vst") << false;
    }

    void directoriesComeFromTheSettingsOrTheirDefaults() {
        QFETCH(bool, userFolder);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray realHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        QString expectedVst = home.filePath(".vst");
        if (userFolder) {
            QVERIFY(QDir(home.path()).mkdir(".vst"));
        } else {
            // Without a .vst folder the home itself is the last resort. The loop keeps the first
            // folder that exists: with /usr/lib/vst absent and /usr/local/lib/vst present, the
            // second is expected and the third is not looked at.
            expectedVst = home.path();
            for (const char* system : {"/usr/lib/vst", "/usr/local/lib/vst", "/usr/lib/lxvst"}) {
                if (QFileInfo(system).isDir()) {
                    expectedVst = system;
                    break;
                }
            }
        }
        QString vst, oxl, patch;
        {
            MainDialog w;
            MainDialogTestAccess access(w);
            vst = access.dirVst();
            oxl = access.dirOxl();
            patch = access.dirPatch();
        }
        // Restored before the comparisons, because a failing QCOMPARE leaves the function at once
        // and later tests would keep a home that no longer exists.
        qputenv("HOME", realHome);
        QCOMPARE(vst, expectedVst);
        QCOMPARE(patch, home.path());
        QCOMPARE(oxl, QString());

        {
            // The block ends the life of ini, whose destructor writes the values to disk. The
            // window built next has to find them in the file.
            QSettings ini("oxl.ini", QSettings::IniFormat);
            ini.setValue("path/vst", "/stored/vst");
            ini.setValue("path/oxl", "/stored/oxl");
            ini.setValue("path/patch", "/stored/patch");
        }
        MainDialog w;
        MainDialogTestAccess access(w);
        QCOMPARE(access.dirVst(), QString("/stored/vst"));
        QCOMPARE(access.dirOxl(), QString("/stored/oxl"));
        QCOMPARE(access.dirPatch(), QString("/stored/patch"));
        // Left in place, the file would give the second data row the stored folders where it
        // expects defaults.
        QVERIFY(QFile::remove("oxl.ini"));
    }

    void descriptionsSwitchTheGenerateControls() {
        MainDialog w;
        MainDialogTestAccess access(w);
        // Joins the four controls into one answer: 1 when all are enabled, 0 when all are
        // disabled, -1 when they disagree. As the checks expect 0 or 1, a single control left
        // behind makes them fail.
        const auto controlsEnabled = [&] {
            const bool button = access.generateButton()->isEnabled();
            const bool action = access.generateAction()->isEnabled();
            const bool menu = access.randomMenu()->isEnabled();
            const bool bar = access.randomToolBar()->isEnabled();
            if (button != action || action != menu || menu != bar)
                return -1;
            return button ? 1 : 0;
        };
        FxHeaderStruct valid{"Synth", "ABCD", 3, 2, false, QString()};
        emit w.validHeader(&valid);
        QCOMPARE(controlsEnabled(), 1);
        QCOMPARE(
            access.label()->text(),
            QString("VST name: Synth\nVST ID: ABCD\nVST Version: 3\nnumber of parameters: 2\npreset type: "
                    "parameters"));
        // This description has no ID and a negative version. It switches the controls off but
        // still reaches the label, -7 included.
        FxHeaderStruct invalid{"Synth", "", -7, 2, true, QString()};
        emit w.validHeader(&invalid);
        QCOMPARE(controlsEnabled(), 0);
        QCOMPARE(
            access.label()->text(),
            QString(
                "VST name: Synth\nVST ID: \nVST Version: -7\nnumber of parameters: 2\npreset type: chunk"));
        // The first description again, to show that an invalid one does not block the controls for
        // good.
        emit w.validHeader(&valid);
        QCOMPARE(controlsEnabled(), 1);
        QCOMPARE(access.header()->current.name, QString("Synth"));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
