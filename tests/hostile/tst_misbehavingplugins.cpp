#include "../preset/PresetBytes.h"
#include "FixtureLog.h"
#include "MainDialogTestAccess.h"
#include "ModalDriver.h"
#include "TestPaths.h"
#include "WindowLookups.h"

#include "host/VstPluginHost.h"
#include "params/ParamManager.h"
#include "preset/FxHeader.h"
#include "preset/PresetWriter.h"
#include "ui/dialogs/OxlXml.h"

#include <QAction>
#include <QBuffer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Plug-ins that break the interface's rules: overlong names, bad chunks, absurd counts, missing functions,
// and a storm of host requests from inside every request. None may crash the program; refusals are shown.
class TestMisbehavingPlugins : public QObject {
    Q_OBJECT

    QTemporaryDir workDir;

    static void import(MainDialog& w, ModalDriver& driver, const QString& file) {
        driver.chooseFile(file);
        importAction(w)->trigger();
    }

    // The lines a storm of host requests leaves in the log: each opcode's answer, and the two requests the
    // host sends back for the sample rate and the block size.
    static QStringList stormLines() {
        QStringList lines;
        for (int opcode = 0; opcode <= 100; ++opcode) {
            if (opcode == 16)
                lines << "dispatcher 10 0 0 null 44100";
            if (opcode == 17)
                lines << "dispatcher 11 0 512 null 0";
            const int answer = opcode == 1 ? 2 : opcode == 38 ? 1 : 0;
            lines << QString("host self %1 0 0 null 0 -> %2").arg(opcode).arg(answer);
        }
        return lines;
    }

    // An "FPCh" program record of the fixture's description with an empty chunk.
    static QByteArray emptyChunkProgram(const char* id, int numParams) {
        PresetBytes b;
        b.text("CcnK")
            .be32(52)
            .text("FPCh")
            .be32(1)
            .text(id)
            .be32(1)
            .be32(numParams)
            .name("Oxlumen 1")
            .be32(0);
        return b.bytes;
    }

private slots:
    void initTestCase() {
        Q_INIT_RESOURCE(oxlumen);
        QVERIFY(QDir::setCurrent(workDir.path()));
    }

    // A record with the magic whose dispatcher or setParameter is missing would crash the first request.
    void recordsWithoutFunctionsAreRefused_data() {
        QTest::addColumn<QString>("plugin");
        QTest::newRow("no dispatcher") << "fx_null_dispatcher";
        QTest::newRow("no setParameter") << "fx_null_setparam";
    }
    void recordsWithoutFunctionsAreRefused() {
        QFETCH(QString, plugin);
        FixtureLog log;
        {
            VstPluginHost host;
            QCOMPARE(host.load(fixturePlugin(plugin)), 4);
            QVERIFY(!host.isLoaded());
            QCOMPARE(host.numParams(), 0);
            host.setParameter(0, 0.5f);
            QVERIFY(host.effectName().isNull());
            host.unload();
        }
        // Nothing was sent to the refused record, not even effOpen or effClose.
        QCOMPARE(log.lines(), QStringList({"entry main"}));

        MainDialog w;
        MainDialogTestAccess access(w);
        ModalDriver driver;
        driver.chooseFile(fixturePlugin(plugin));
        driver.pressButton(QMessageBox::Ok);
        importAction(w)->trigger();
        QVERIFY2(driver.problems().isEmpty(), qPrintable(driver.problems().join('\n')));
        QCOMPARE(driver.seen().size(), 2);
        const ModalDriver::Seen& box = driver.seen().last();
        QCOMPARE(box.title, QString("Loading plugin VST"));
        QCOMPARE(box.text, QString("Error: it's not a valid VST plugin"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(access.list()->isEmpty());
        QVERIFY(!access.host()->isLoaded());
        QVERIFY(!access.generateButton()->isEnabled());
    }

    // Names that fill the whole buffer without a terminator are cut at 64 bytes.
    void namesWithoutTerminatorAreCut() {
        const QString cut(64, QLatin1Char('F'));
        VstPluginHost host;
        QCOMPARE(host.load(fixturePlugin("fx_name_fill")), 0);
        QCOMPARE(host.effectName(), cut);
        QCOMPARE(host.paramName(2), cut);
        host.unload();

        MainDialog w;
        MainDialogTestAccess access(w);
        ModalDriver driver;
        import(w, driver, fixturePlugin("fx_name_fill"));
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(access.list()->index(0).data().toString(), cut);
        QCOMPARE(MainDialogTestAccess(w).paramNames(), QStringList({cut, cut, cut}));
    }

    // Counts the record reports are taken as reported; only a plausible one sizes the table.
    void absurdParameterCounts_data() {
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<int>("count");
        QTest::newRow("-1") << "fx_params_minus1" << -1;
        QTest::newRow("2000000000") << "fx_params_huge" << 2000000000;
    }
    void absurdParameterCounts() {
        QFETCH(QString, plugin);
        QFETCH(int, count);
        VstPluginHost host;
        QCOMPARE(host.load(fixturePlugin(plugin)), 0);
        QCOMPARE(host.numParams(), count);
        host.unload();

        MainDialog w;
        MainDialogTestAccess access(w);
        ModalDriver driver;
        import(w, driver, fixturePlugin(plugin));
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(access.list()->rowCount(), 1);
        QCOMPARE(access.header()->current.numParams, count);
        QCOMPARE(access.params()->rowCount(), 0);
        QVERIFY(!access.generateButton()->isEnabled());
        QVERIFY(access.label()->text().contains(QString("\nnumber of parameters: %1\n").arg(count)));
    }

    void absurdProgramCounts_data() {
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<int>("count");
        QTest::newRow("-5") << "fx_programs_minus5" << -5;
        QTest::newRow("2000000000") << "fx_programs_huge" << 2000000000;
    }
    void absurdProgramCounts() {
        QFETCH(QString, plugin);
        QFETCH(int, count);
        MainDialog w;
        MainDialogTestAccess access(w);
        ModalDriver driver;
        import(w, driver, fixturePlugin(plugin));
        QVERIFY(driver.problems().isEmpty());
        QVERIFY(access.host()->isLoaded());
        QCOMPARE(access.host()->numPrograms(), count);
        QCOMPARE(MainDialogTestAccess(w).paramNames(), QStringList({"p0", "p1", "p2"}));
        // Programs outside the reported count are never selected; the plug-in still gives its chunk.
        FixtureLog log;
        access.host()->setProgram(count);
        access.host()->setProgram(-1);
        QCOMPARE(log.lines(), QStringList());
        void* data = nullptr;
        QVERIFY(access.host()->getProgramChunk(&data) > 0);
        QVERIFY(data != nullptr);
        // A bank is limited to the reported count; none at all when that is negative.
        QBuffer out;
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(w.WriteBankChunk(&out, 10), count > 0);
        if (count > 0)
            QCOMPARE(readInt32BE(out.data().constData() + 24), 10);
        else
            QVERIFY(out.data().isEmpty());
    }

    // A chunk given as a null pointer, or with a negative size, is written as an empty chunk.
    void badChunksAreWrittenEmpty_data() {
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<bool>("nullData");
        QTest::newRow("null pointer") << "fx_chunk_nullptr" << QByteArray("ChNl") << true;
        QTest::newRow("negative size") << "fx_chunk_negative" << QByteArray("ChNg") << false;
    }
    void badChunksAreWrittenEmpty() {
        QFETCH(QString, plugin);
        QFETCH(QByteArray, id);
        QFETCH(bool, nullData);
        VstPluginHost host;
        QCOMPARE(host.load(fixturePlugin(plugin)), 0);
        void* data = nullptr;
        const qint64 got = host.getProgramChunk(&data);
        // Either a size with no bytes behind it, or bytes with a size that cannot be.
        QCOMPARE(data == nullptr, nullData);
        if (nullData)
            QVERIFY(got > 0);
        else
            QCOMPARE(got, qint64(-5));

        FxHeaderStruct d;
        d.fxId = QString::fromLatin1(id);
        d.fxVersion = 1;
        d.numParams = 2;
        QBuffer out;
        QVERIFY(out.open(QIODevice::WriteOnly));
        PresetWriter writer(&out, d);
        QVERIFY(writer.writeProgramChunk(1, data, got));
        QCOMPARE(out.data(), emptyChunkProgram(id.constData(), 2));
    }

    // Every host opcode from 0 to 100 from inside each request gets its answer; canDo with a null ptr
    // answers 0, and the rate and block size requests reach the plug-in that asked.
    void hostStormFromInsideEveryRequest() {
        FixtureLog log;
        {
            VstPluginHost host;
            QCOMPARE(host.load(fixturePlugin("fx_host_storm")), 0);
            QCOMPARE(log.take(), QStringList({"entry main", "dispatcher 0 0 0 null 0"}) + stormLines());
            QCOMPARE(host.vendorVersion(), 1);
            QCOMPARE(log.take(), QStringList({"dispatcher 49 0 0 null 0"}) + stormLines());
            host.setParameter(1, 0.25f);
            QCOMPARE(log.take(), QStringList({"setParameter 1 0.25"}) + stormLines());
            QCOMPARE(host.paramName(0), QString("p0"));
            log.clear();
        }
        QCOMPARE(log.take(), QStringList({"dispatcher 1 0 0 null 0"}) + stormLines());

        MainDialog w;
        MainDialogTestAccess access(w);
        ModalDriver driver;
        import(w, driver, fixturePlugin("fx_host_storm"));
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(access.list()->index(0).data().toString(), QString("OxlStorm"));
        QCOMPARE(MainDialogTestAccess(w).paramNames(), QStringList({"p0", "p1"}));
        QVERIFY(access.host()->isLoaded());
    }
};

QTEST_MAIN(TestMisbehavingPlugins)
#include "tst_misbehavingplugins.moc"
