#include "BatchProcess.h"
#include "CornerSynth.h"
#include "TestPaths.h"

#include "generate/PluginDescription.h"
#include "host/VstPluginHost.h"
#include "worker/WorkerPool.h"

#include <QFileInfo>
#include <QtTest>

// Batches of more programs than workers, through the real worker and the fixture synth, with programs that
// crash and hang among them: the others are answered meanwhile, by whichever worker is free, and every
// answer still lands at its own program's place.
namespace {
QString synth() {
    return CornerSynth::library();
}
using CornerSynth::kCrashCorner;
using CornerSynth::kHangCorner;
constexpr int kWorkers = 3;
} // namespace

class TestWorkerPool : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        CornerSynth::letCrashesKillWorkers();
        QVERIFY(dir.isValid());
        QCOMPARE(host.load(synth()), 0);
    }

    void answersLandAtTheirPrograms_data() {
        QTest::addColumn<QVector<int>>("crashes");
        QTest::addColumn<QVector<int>>("hangs");
        QTest::addColumn<int>("count");
        QTest::newRow("all rendered") << QVector<int>{} << QVector<int>{} << 14;
        QTest::newRow("fewer programs than workers") << QVector<int>{} << QVector<int>{} << 2;
        QTest::newRow("a crash and a hang") << QVector<int>{2} << QVector<int>{5} << 14;
        QTest::newRow("the first crashes, two hang together")
            << QVector<int>{0, 12} << QVector<int>{3, 4} << 13;
    }
    void answersLandAtTheirPrograms() {
        QFETCH(QVector<int>, crashes);
        QFETCH(QVector<int>, hangs);
        QFETCH(int, count);
        WorkerPool pool(PluginDescription::fromLoadedPlugin(host, synth()), host, CornerSynth::launch(),
                        kWorkers);
        QCOMPARE(pool.size(), kWorkers);
        // Two batches on the same pool: the second goes to the workers that replaced the lost ones.
        for (int batch = 0; batch < 2; ++batch) {
            QVector<QVector<float>> programs;
            for (int i = 0; i < count; ++i) {
                const float corner = crashes.contains(i) ? kCrashCorner
                                     : hangs.contains(i) ? kHangCorner
                                                         : 0.0f;
                programs.append({float(i + 1) / float(count + 1), 0.3f + 0.02f * float(batch), corner});
            }
            const QString wav =
                dir.filePath(QStringLiteral("first-%1-%2.wav").arg(QTest::currentDataTag()).arg(batch));
            std::vector<WorkerPool::Answer> answers;
            const Status rendered = pool.render(programs, &answers, wav);
            QVERIFY2(rendered.ok(), qPrintable(rendered.message()));
            QCOMPARE(int(answers.size()), count);
            for (int i = 0; i < count; ++i) {
                const WorkerPool::Answer& a = answers[size_t(i)];
                if (crashes.contains(i)) {
                    QVERIFY(!a.rendered);
                    QCOMPARE(a.problem, QStringLiteral("crashed (SIGSEGV)"));
                } else if (hangs.contains(i)) {
                    QVERIFY(!a.rendered);
                    QCOMPARE(a.problem, QStringLiteral("timeout (no answer within 2.0 s; worker killed)"));
                } else {
                    QVERIFY2(a.rendered, qPrintable(QStringLiteral("%1: %2").arg(i).arg(a.problem)));
                    // The values the plug-in took are those of the program at this place.
                    QCOMPARE(a.reply.values, programs.at(i));
                }
            }
            // The first program's sound is written only when it was rendered.
            QCOMPARE(QFileInfo(wav).isFile(), !crashes.contains(0));
        }
    }

private:
    QTemporaryDir dir;
    VstPluginHost host;
};

QTEST_MAIN(TestWorkerPool)
#include "tst_workerpool.moc"
