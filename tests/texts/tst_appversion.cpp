// Included first: glibc may define major() and minor() as macros here, and the record must still compile.
#include <sys/sysmacros.h>

#include "texts/AppVersion.h"

#include <QtTest>

namespace {
// The build's data model as the compiler announces it, not as the code measures it.
#if defined(__LP64__) || defined(_WIN64)
constexpr int kBuildArchitecture = 1;
// This text and the numbers compared in holdsTheBuildsVersion are written out by hand, so they
// must change together whenever the version does.
const char* const kBuildFullVersion = "0.2.6 - 64 bits";
#elif defined(__ILP32__) || defined(__i386__) || defined(__arm__) || defined(_WIN32)
// 64-bit Windows defines _WIN32 as well, so this branch is right only because _WIN64 is tested
// before it.
constexpr int kBuildArchitecture = 0;
const char* const kBuildFullVersion = "0.2.6 - 32 bits";
#else
#error "the compiler names neither a 64-bit nor a 32-bit data model"
#endif
} // namespace

// The version record and its texts.
class TestAppVersion : public QObject {
    Q_OBJECT
private slots:
    void holdsTheBuildsVersion() {
        AppVersion* version = AppVersion::instance();
        QVERIFY(version);
        // A second call must return the same address, which shows that one record is shared and
        // not built anew.
        QCOMPARE(AppVersion::instance(), version);
        QCOMPARE(version->major, 0);
        QCOMPARE(version->minor, 2);
        QCOMPARE(version->patch, 6);
        QCOMPARE(version->architecture, kBuildArchitecture);
        QCOMPARE(version->versionString(), QString("0.2.6"));
        QCOMPARE(version->fullVersionString(), QString(kBuildFullVersion));
    }

    void formatsAnyRecord_data() {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("patch");
        QTest::addColumn<int>("architecture");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("full");
        QTest::newRow("64-bit") << 0 << 2 << 6 << 1 << "0.2.6"
                                << "64 bits"
                                << "0.2.6 - 64 bits";
        QTest::newRow("32-bit") << 0 << 2 << 6 << 0 << "0.2.6"
                                << "32 bits"
                                << "0.2.6 - 32 bits";
        // An architecture other than 0 or 1 gives an empty word, but the full text keeps its
        // separator, including the trailing space.
        QTest::newRow("unknown 2") << 0 << 2 << 6 << 2 << "0.2.6"
                                   << ""
                                   << "0.2.6 - ";
        QTest::newRow("unknown -1") << 0 << 2 << 6 << -1 << "0.2.6"
                                    << ""
                                    << "0.2.6 - ";
        // Numbers of several digits appear without padding, and a zero in the middle is kept.
        QTest::newRow("many digits") << 10 << 0 << 123 << 1 << "10.0.123"
                                     << "64 bits"
                                     << "10.0.123 - 64 bits";
    }

    void formatsAnyRecord() {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, patch);
        QFETCH(int, architecture);
        QFETCH(QString, version);
        QFETCH(QString, word);
        QFETCH(QString, full);
        // The record is built apart from the shared instance, so its texts must come from its own
        // fields. The four values are matched by position and are all int, so reordering the
        // fields would still compile and mix them up.
        const AppVersion record{major, minor, patch, architecture};
        QCOMPARE(record.versionString(), version);
        QCOMPARE(record.architectureString(), word);
        QCOMPARE(record.fullVersionString(), full);
    }
};

// No application object is created, so the version texts must work without one.
QTEST_APPLESS_MAIN(TestAppVersion)
#include "tst_appversion.moc"
