/*
 * Loads installed VST 2 plug-ins through VstPluginHost and checks what the host reports about
 * them. One test takes three plug-ins whose ID, name and parameters are known and compares them
 * field by field. The other walks the whole plug-in folder, has nm say which libraries export an
 * entry point, and only then loads them, so the expected load code never comes from the host under
 * test. A single host serves that whole walk and is unloaded after each library.
 */
#include "ForeignLeaks.h"
#include "TestPaths.h"

#include "host/VstPluginHost.h"
#include "preset/FxHeaderStruct.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QtTest>

namespace {
const QString kEntryMain = QStringLiteral("main");
const QString kEntryPluginMain = QStringLiteral("VSTPluginMain");
// nm's letters for code a library exports: text, weak, indirect function.
const QStringList kCodeTypes = {QStringLiteral("T"), QStringLiteral("W"), QStringLiteral("i")};
// One nm run reads the whole set, so this limit covers all libraries together, not each one.
constexpr int kNmTimeoutMs = 60000;
// VstPluginHost::load's code for a library with neither entry point.
constexpr int kNoEntryPoint = 2;

// Relies on idToChars ending its text with a zero within the five bytes, since the conversion
// stops there. An ID with a zero byte inside comes out shorter than four characters, which the
// folder test reports.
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

    const QString path = realPlugin(file);
    OXL_REQUIRE_REAL_PLUGIN(path);

    VstPluginHost host;
    QCOMPARE(host.load(path), 0);
    QVERIFY(host.isLoaded());
    QCOMPARE(idText(host.uniqueId()), id);
    QCOMPARE(host.effectName(), name);
    QCOMPARE(host.numParams(), params.size());
    QVERIFY(!host.programsAreChunks());
    QVERIFY(host.vendorVersion() > 0);
    // The names are compared as one list, so a wrong order fails as well as a wrong name.
    QStringList names;
    for (int i = 0; i < host.numParams(); ++i)
        names << host.paramName(i);
    QCOMPARE(names, params);

    // A value plug-in has no chunk to give.
    void* data = nullptr;
    QCOMPARE(host.getBankChunk(&data), std::intptr_t(0));

    host.unload();
    QVERIFY(!host.isLoaded());
    QCOMPARE(host.numParams(), 0);
}

// What each library exports, read from its dynamic symbol table by binutils' nm rather than by loading it:
// whether it defines "main" or "VSTPluginMain". One run for all files; nm heads each file's symbols with
// its name.
QHash<QString, bool> entryPoints(const QStringList& paths) {
    QProcess nm;
    // --defined-only drops symbols a library merely imports, so one that only refers to main does
    // not count as having an entry point.
    nm.start(QStringLiteral("nm"),
             QStringList{QStringLiteral("-D"), QStringLiteral("--defined-only")} + paths);
    // Also reached when nm cannot be started. The empty result then fails the caller's size
    // comparison.
    if (!nm.waitForFinished(kNmTimeoutMs))
        return {};
    QHash<QString, bool> result;
    QString current;
    const QStringList lines = QString::fromLocal8Bit(nm.readAllStandardOutput()).split('\n');
    for (const QString& line : lines) {
        // nm prints these headings only when given more than one file, so paths needs at least two
        // entries.
        if (line.endsWith(':') && paths.contains(line.chopped(1))) {
            current = line.chopped(1);
            // Entered as false at once, so a library without an entry point still counts as read.
            result.insert(current, false);
            continue;
        }
        // A defined symbol has three fields, as in "0000000000001a20 T main": address, type, name.
        const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
        if (!current.isEmpty() && fields.size() == 3 && kCodeTypes.contains(fields.at(1)) &&
            (fields.at(2) == kEntryMain || fields.at(2) == kEntryPluginMain))
            result[current] = true;
    }
    return result;
}

void TestRealPlugins::everyInstalledPluginLoads() {
    // Folders of installed plug-ins may be links (the IEM suite's is).
    OXL_REQUIRE_REAL_PLUGIN(realPlugin(QStringLiteral("3BandEQ-vst.so")));
    QDirIterator it(realPluginDir(), {QStringLiteral("*.so")}, QDir::Files,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    QStringList paths;
    while (it.hasNext())
        paths << it.next();
    // Gives the loads and the failure report a stable order.
    paths.sort();
    const QHash<QString, bool> exported = entryPoints(paths);
    QCOMPARE(exported.size(), paths.size());

    // Every library is tried and every failure named, so one report shows them all.
    QStringList failures;
    int plugins = 0;
    // Declared before the host, so it is destroyed after it and spans every load and unload.
    const ForeignLeaks ignored;
    VstPluginHost host;
    for (const QString& path : paths) {
        const int expected = exported.value(path) ? 0 : kNoEntryPoint;
        const int code = host.load(path);
        if (code != expected) {
            failures << QStringLiteral("%1: load gave %2, its exports ask for %3")
                            .arg(path)
                            .arg(code)
                            .arg(expected);
        } else if (code == 0) {
            ++plugins;
            if (idText(host.uniqueId()).size() != 4)
                failures << path + QStringLiteral(": ID \"") + idText(host.uniqueId()) + QStringLiteral("\"");
            if (host.effectName().isEmpty())
                failures << path + QStringLiteral(": no name");
        }
        // Runs after a failed load too, so the next library starts from an emptied host.
        host.unload();
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
    // Without a minimum, a folder in which no library had an entry point would pass with nothing
    // loaded.
    QVERIFY2(plugins >= 10, "dpf-plugins-vst installs more than ten VST 2 plug-ins");
}

QTEST_GUILESS_MAIN(TestRealPlugins)
#include "tst_realplugins.moc"
