/*
 * Loads real VST 2 plug-ins through VstPluginHost and compares what the host reports with known
 * facts. Three parameter plug-ins are checked in detail, from ID and name to the order of their
 * parameters, and again after unloading. A second test asks the package manager which plug-ins the
 * package installed and loads them one after another through the same host.
 */
#include "host/VstPluginHost.h"
#include "preset/FxHeaderStruct.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

// Debian's dpf-plugins-vst is part of the set-up: a missing library is a failure, never a skip.
namespace {
const QString kVstDir = QStringLiteral("/usr/lib/vst");

// A plug-in ID is four characters packed into an int; the fifth char is for the closing zero.
QString idText(int id) {
    char chars[5];
    idToChars(id, chars);
    return QString::fromUtf8(chars);
}
} // namespace

class TestRealPlugins : public QObject {
    Q_OBJECT
private slots:
    void parameterPlugin_data();
    void parameterPlugin();
    void everyInstalledPluginLoads();
};

void TestRealPlugins::parameterPlugin_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    // The names stand in index order, and their number is also the expected parameter count.
    QTest::addColumn<QStringList>("params");

    QTest::newRow("3 Band EQ") << "3BandEQ-vst.so"
                               << "D3EQ"
                               << "3 Band EQ" << QStringList{"Low",    "Mid",          "High",
                                                             "Master", "Low-Mid Freq", "Mid-High Freq"};
    QTest::newRow("Kars") << "Kars-vst.so"
                          << "DKrs"
                          << "Kars" << QStringList{"Sustain", "Release", "Volume"};
    QTest::newRow("MVerb") << "MVerb-vst.so"
                           << "MVrb"
                           << "MVerb"
                           << QStringList{"Damping", "Density", "Bandwidth", "Decay",         "Predelay",
                                          "Size",    "Gain",    "Mix",       "Early/Late Mix"};
}

void TestRealPlugins::parameterPlugin() {
    QFETCH(QString, file);
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QStringList, params);

    const QString path = QDir(kVstDir).filePath(file);
    QVERIFY2(QFile::exists(path), qPrintable(path + QStringLiteral(" is missing: install dpf-plugins-vst")));

    VstPluginHost host;
    // load returns 0 for success, so the result can't be tested like a bool.
    QCOMPARE(host.load(path), 0);
    QVERIFY(host.isLoaded());
    QCOMPARE(idText(host.uniqueId()), id);
    QCOMPARE(host.effectName(), name);
    QCOMPARE(host.numParams(), params.size());
    QVERIFY(!host.programsAreChunks());
    QVERIFY(host.vendorVersion() > 0);
    QStringList names;
    for (int i = 0; i < host.numParams(); ++i)
        names << host.paramName(i);
    // Comparing whole lists checks the order too: index 0 of 3 Band EQ has to be Low.
    QCOMPARE(names, params);

    // A value plug-in has no chunk to give.
    void* data = nullptr;
    QCOMPARE(host.getBankChunk(&data), std::intptr_t(0));

    host.unload();
    QVERIFY(!host.isLoaded());
    // Unloading also resets the count, so a loop over the parameters of an empty host does
    // nothing.
    QCOMPARE(host.numParams(), 0);
}

void TestRealPlugins::everyInstalledPluginLoads() {
    // The package's own files: other packages under the same folder (helper libraries that are no
    // plug-in, synths that leak) are not what this test is about.
    QProcess list;
    list.start(QStringLiteral("dpkg-query"), {QStringLiteral("-L"), QStringLiteral("dpf-plugins-vst")});
    // Also false if dpkg-query could not be started, as on a system without it.
    QVERIFY(list.waitForFinished());
    const QStringList files = QString::fromLocal8Bit(list.readAllStandardOutput()).split(QLatin1Char('\n'));
    int count = 0;
    // One host for the whole loop, so each load but the first also shows that the unload before it
    // left the host usable.
    VstPluginHost host;
    for (const QString& path : files) {
        // The listing names folders and documentation too, and the split leaves an empty last
        // entry; neither passes both conditions.
        if (!path.startsWith(kVstDir) || !path.endsWith(QLatin1String(".so")))
            continue;
        QVERIFY2(host.load(path) == 0, qPrintable(path));
        QCOMPARE(idText(host.uniqueId()).size(), 4);
        QVERIFY2(!host.effectName().isEmpty(), qPrintable(path));
        host.unload();
        ++count;
    }
    // Without a lower bound, an empty listing would run no checks and pass.
    QVERIFY2(count >= 10, "dpf-plugins-vst installs more than ten VST 2 plug-ins");
}

QTEST_GUILESS_MAIN(TestRealPlugins)
#include "tst_realplugins.moc"
