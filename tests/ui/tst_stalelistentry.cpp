#include "FixtureLog.h"
#include "ForeignLeaks.h"
#include "MainDialogTestAccess.h"
#include "ModalDriver.h"
#include "TestPaths.h"

#include "host/VstPluginHost.h"
#include "params/ParamManager.h"
#include "ui/dialogs/OxlXml.h"

#include <QAction>
#include <QFile>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

// A VST list entry that claims more parameters than its chunk plug-in has (a hand-edited list, or a plug-in
// updated since the list was saved), made current by a double click in the list.
class TestStaleListEntry : public QObject {
    Q_OBJECT

    static QAction* openListAction(MainDialog& w) {
        return w.menuBar()->actions().at(1)->menu()->actions().at(1);
    }

private slots:
    void initTestCase() { Q_INIT_RESOURCE(oxlumen); }

    void namesStopAtThePluginsOwnCount_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("own");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("lastOwnName");
        QTest::newRow("fixture") << fixturePlugin("fx_chunk") << "ChNk" << 6 << 4 << "p0"
                                 << "p3";
        // Debian's amsynth has 41 parameters; asking the name of a 42nd crashes inside the plug-in.
        QTest::newRow("amsynth") << realPlugin("amsynth_vst.so") << "amsy" << 42 << 41 << "amp_attack"
                                 << "portamento_mode";
    }

    void namesStopAtThePluginsOwnCount() {
        QFETCH(QString, library);
        QFETCH(QString, id);
        QFETCH(int, listed);
        QFETCH(int, own);
        QFETCH(QString, firstName);
        QFETCH(QString, lastOwnName);
        OXL_REQUIRE_REAL_PLUGIN(library);
        const bool fixture = library.startsWith(OXL_PLUGIN_DIR "/");
        std::optional<ForeignLeaks> ignored;
        if (!fixture)
            ignored.emplace();

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // amsynth keeps its files under the home folder; a fresh one keeps the test off the real one.
        QVERIFY(QDir(dir.path()).mkpath(".local/share"));
        qputenv("HOME", dir.path().toLocal8Bit());
        const QString listFile = dir.filePath("stale.oxl");
        QFile file(listFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QString entry =
            QStringLiteral(" <vst name=\"Stale\" fx_id=\"%1\" fx_version=\"1\" nb_param=\"%2\" "
                           "chunk=\"1\" fx_path=\"%3\"/>\n")
                .arg(id)
                .arg(listed)
                .arg(library);
        QVERIFY(file.write(("<oxl_vst_list>\n" + entry + "</oxl_vst_list>\n").toUtf8()) > 0);
        file.close();

        FixtureLog log;
        MainDialog w;
        MainDialogTestAccess access(w);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ModalDriver driver;
        driver.chooseFile(listFile);
        openListAction(w)->trigger();
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(access.list()->rowCount(), 1);

        QListView* view = access.listView();
        const QPoint entryCentre = view->visualRect(access.list()->index(0)).center();
        log.clear();
        // As a mouse sends it: a click, then the double click event of the second press.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, entryCentre);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, entryCentre);

        QVERIFY(access.host()->isLoaded());
        QCOMPARE(access.host()->numParams(), own);
        const QStringList shown = MainDialogTestAccess(w).paramNames();
        QCOMPARE(shown.size(), listed);
        QCOMPARE(shown.first(), firstName);
        QCOMPARE(shown.at(own - 1), lastOwnName);
        QCOMPARE(shown.mid(own), QStringList(QVector<QString>(listed - own, "unknown").toList()));

        // The fixture logs what it was asked: a name for each of its own parameters, none past them.
        if (fixture) {
            const QStringList asked = log.lines().filter(QRegularExpression("^dispatcher 8 "));
            QStringList expected;
            for (int i = 0; i < own; ++i)
                expected << QStringLiteral("dispatcher 8 %1 0 ptr 0").arg(i);
            QCOMPARE(asked, expected);
        }
    }
};

QTEST_MAIN(TestStaleListEntry)
#include "tst_stalelistentry.moc"
