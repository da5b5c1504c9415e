#include "FixtureLog.h"
#include "TestPaths.h"

#include "host/VstPluginHost.h"

#include <QtTest>

// setParameter is the one request sent millions of times, and it takes a shorter road than the others:
// it still sends only indexes the plug-in reports, and nothing without a plug-in.
class TestSetParameter : public QObject {
    Q_OBJECT

private slots:
    void onlyTheRecordsOwnIndexesAreSent() {
        FixtureLog log;
        QVERIFY(log.isValid());
        VstPluginHost host;
        QCOMPARE(host.load(fixturePlugin(QStringLiteral("fx_chunk"))), 0);
        log.clear();
        for (int index : {-1, 0, 3, 4, 1000})
            host.setParameter(index, 0.5f);
        QCOMPARE(log.take(), QStringList({"setParameter 0 0.5", "setParameter 3 0.5"}));

        host.unload();
        host.setParameter(0, 0.25f);
        QCOMPARE(log.take(), QStringList({"dispatcher 1 0 0 null 0"}));
    }

    // A record that reports fewer parameters than it keeps is asked only for those it reports.
    void reportedCountIsTheLimit() {
        FixtureLog log;
        VstPluginHost host;
        QCOMPARE(host.load(fixturePlugin(QStringLiteral("fx_params_minus1"))), 0);
        log.clear();
        host.setParameter(0, 0.5f);
        QCOMPARE(log.lines(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestSetParameter)
#include "tst_setparameter.moc"
