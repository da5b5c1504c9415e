#include "TestPaths.h"

#include "host/SharedDependencies.h"

#include <QFile>
#include <QtTest>

#include <dlfcn.h>

// What a fresh load of a plug-in starts from once its shared dependencies are kept: its own code and the
// libraries beside it afresh, those from elsewhere as they were left.
class TestSharedDependencies : public QObject {
    Q_OBJECT

    using Calls = int (*)();

    static bool loaded(const QString& path) {
        void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr)
            dlclose(handle);
        return handle != nullptr;
    }

    // Loads the plug-in, calls both of its dependencies once and unloads it; their counts after the call.
    static std::pair<int, int> callOnce(const QString& plugin) {
        void* handle = dlopen(QFile::encodeName(plugin).constData(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return {-1, -1};
        const auto beside = reinterpret_cast<Calls>(dlsym(handle, "fx_with_deps_beside"));
        const auto outside = reinterpret_cast<Calls>(dlsym(handle, "fx_with_deps_outside"));
        const std::pair<int, int> counts{beside(), outside()};
        dlclose(handle);
        return counts;
    }

private slots:
    void onlyWhatLiesOutsideThePluginsFolderStays() {
        const QString plugin = fixturePlugin("fx_with_deps");
        const QString beside = OXL_PLUGIN_DIR "/libfx_beside.so";
        const QString outside = OXL_BINARY_DIR "/fixture-libs/libfx_outside.so";
        QVERIFY(!loaded(outside));
        // Without it, every load starts both dependencies afresh.
        QCOMPARE(callOnce(plugin), std::make_pair(1, 1));
        QCOMPARE(callOnce(plugin), std::make_pair(1, 1));

        QVERIFY(SharedDependencies::keep(plugin));
        QVERIFY(!loaded(plugin));
        QVERIFY(!loaded(beside));
        QVERIFY(loaded(outside));
        QCOMPARE(callOnce(plugin), std::make_pair(1, 1));
        QCOMPARE(callOnce(plugin), std::make_pair(1, 2));
        QVERIFY(!loaded(plugin));
        QVERIFY(!loaded(beside));
    }

    void aLibraryThatDoesNotLoadIsSaidSo() {
        QVERIFY(!SharedDependencies::keep(fixturePlugin("no_such_plugin")));
        QVERIFY(!SharedDependencies::keep(OXL_SOURCE_DIR "/README.md"));
    }
};

QTEST_GUILESS_MAIN(TestSharedDependencies)
#include "tst_shareddependencies.moc"
