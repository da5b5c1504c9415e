/*
 * Drives WorkerRunner's submit and take against real worker processes that load the fixture synth,
 * where a program's third value picks a normal render, a crash or a hang. initTestCase loads the
 * same synth once into host, and the tests that submit work build their requests from that host
 * and the shared temporary directory. Each test makes its own runner, so loss counts never carry
 * over from one test to the next. The wording test needs no worker: it fills an Outcome by hand
 * and reads its text.
 */
#include "BatchProcess.h"
#include "CornerSynth.h"
#include "TestPaths.h"

#include "generate/PluginDescription.h"
#include "host/VstPluginHost.h"
#include "recipe/ProgramWriter.h"
#include "worker/WorkerRunner.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

// The runner over the real worker and the fixture synth: answers by key across workers, losses counted in
// the order taken, the stop after five in a row, the stop request, and the one wording of a loss.
namespace {
QString synth() {
    return CornerSynth::library();
}
using CornerSynth::kCrashCorner;
using CornerSynth::kHangCorner;
} // namespace

class TestWorkerRunner : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this slot before the others and skips them all when a check here fails, so no
    // test meets an unloaded host.
    void initTestCase() {
        CornerSynth::letCrashesKillWorkers();
        QVERIFY(dir.isValid());
        QCOMPARE(host.load(synth()), 0);
    }

    // The crash and hang indices must stay below the nine programs submitted, or the totals
    // checked at the end could not match.
    void answersComeByKey_data() {
        QTest::addColumn<int>("workers");
        QTest::addColumn<QVector<int>>("crashes");
        QTest::addColumn<QVector<int>>("hangs");
        QTest::newRow("one worker") << 1 << QVector<int>{} << QVector<int>{};
        QTest::newRow("one worker, a crash and a hang") << 1 << QVector<int>{1} << QVector<int>{4};
        QTest::newRow("three workers, a crash and a hang") << 3 << QVector<int>{0} << QVector<int>{5};
    }
    // Everything is submitted before the first take: the runner holds what the workers have no room for.
    // The keys are taken backwards, so that every answer but the last is kept while others are waited for.
    void answersComeByKey() {
        QFETCH(int, workers);
        QFETCH(QVector<int>, crashes);
        QFETCH(QVector<int>, hangs);
        constexpr int kCount = 9;
        WorkerRunner::Options options;
        options.workers = workers;
        WorkerRunner runner(launch(), options);
        QCOMPARE(runner.size(), workers);
        QVector<QVector<float>> programs;
        for (int i = 0; i < kCount; ++i) {
            // The first value tells the programs apart, from 0.1 for program 0 to 0.9 for program
            // 8, so an answer filed under the wrong key shows up when the values are compared.
            const float corner = crashes.contains(i) ? kCrashCorner : hangs.contains(i) ? kHangCorner : 0.0f;
            programs.append({float(i + 1) / float(kCount + 1), 0.4f, corner});
            runner.submit(keyOf(i), request(i, programs.last()));
        }
        for (int i = kCount - 1; i >= 0; --i) {
            const WorkerClient::Outcome outcome = runner.take(keyOf(i));
            if (crashes.contains(i)) {
                // Kinds are compared as int so that a failed check prints both numbers.
                QCOMPARE(int(outcome.kind), int(WorkerClient::Outcome::Kind::Crashed));
            } else if (hangs.contains(i)) {
                QCOMPARE(int(outcome.kind), int(WorkerClient::Outcome::Kind::Timeout));
            } else {
                QVERIFY2(outcome.kind == WorkerClient::Outcome::Kind::Rendered,
                         qPrintable(outcome.problem()));
                QCOMPARE(outcome.reply.values, programs.at(i));
            }
        }
        QCOMPARE(runner.crashed(), crashes.size());
        QCOMPARE(runner.timedOut(), hangs.size());
        // Taken once: a key is not answered twice.
        QCOMPARE(int(runner.take(keyOf(0)).kind), int(WorkerClient::Outcome::Kind::Failed));
        // The run goes on with fresh workers.
        runner.submit(keyOf(kCount), request(kCount, {0.5f, 0.5f, 0.0f}));
        // The loop used indices 0 to 8, so the key made from 9 is new to the runner and can't meet
        // an answer already taken.
        QCOMPARE(int(runner.take(keyOf(kCount)).kind), int(WorkerClient::Outcome::Kind::Rendered));
    }

    void lossesInARowStopOnlyWhenAsked_data() {
        QTest::addColumn<bool>("stopAfterLosses");
        QTest::newRow("render, dataset, --keep") << true;
        QTest::newRow("match") << false;
    }
    // The rendered program at index 4 ends the first row of losses at four. Indices 5 to 9 then
    // make a row of five, so the stop may show only after the take of index 9. A runner that
    // counted losses in total would already report it at index 5.
    void lossesInARowStopOnlyWhenAsked() {
        QFETCH(bool, stopAfterLosses);
        WorkerRunner::Options options;
        options.stopAfterLosses = stopAfterLosses;
        WorkerRunner runner(launch(), options);
        const QVector<float> crash{0.3f, 0.5f, kCrashCorner};
        const QVector<float> good{0.3f, 0.5f, 0.0f};
        // Four losses, a program rendered, then five losses.
        const QVector<QVector<float>> programs{crash, crash, crash, crash, good,
                                               crash, crash, crash, crash, crash};
        for (int i = 0; i < programs.size(); ++i)
            runner.submit(i, request(i, programs.at(i)));
        for (int i = 0; i < programs.size(); ++i) {
            // The outcome is dropped on purpose: taking it is what moves the count of losses in a
            // row.
            runner.take(i);
            QCOMPARE(runner.lostTooOften(), stopAfterLosses && i == programs.size() - 1);
        }
        // The total is not reset by a rendered program: ten programs less the good one give 9
        // crashes.
        QCOMPARE(runner.crashed(), programs.size() - 1);
        QCOMPARE(WorkerRunner::lostTooOftenText(),
                 QStringLiteral("stopped: the plug-in crashed or hung 5 times in a row"));
    }

    // The callback reads the flag by reference, so changing it after the runner is built must
    // change the answer; a runner that asked once and kept the result would fail the second check.
    // Without a callback no stop is ever requested.
    void stopRequestIsAskedEachTime() {
        bool requested = false;
        WorkerRunner::Options options;
        options.stopRequest = [&requested] { return requested; };
        WorkerRunner runner(launch(), options);
        QVERIFY(!runner.stopRequested());
        requested = true;
        QVERIFY(runner.stopRequested());
        QVERIFY(!WorkerRunner(launch(), WorkerRunner::Options()).stopRequested());
    }

    // The kind travels as int, a type the data table can hold without registration, and
    // lossWording casts it back to the enum.
    void lossWording_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QString>("problem");
        const int crashed = int(WorkerClient::Outcome::Kind::Crashed);
        const int timeout = int(WorkerClient::Outcome::Kind::Timeout);
        const int failed = int(WorkerClient::Outcome::Kind::Failed);
        QTest::newRow("crash") << crashed << int(SIGSEGV) << "SIGSEGV" << 0 << "crashed (SIGSEGV)";
        QTest::newRow("exit") << crashed << 0 << "exit status 3" << 0 << "crashed (exit status 3)";
        QTest::newRow("timeout") << timeout << 0 << "" << 2000
                                 << "timeout (no answer within 2.0 s; worker killed)";
        // The limit is given in milliseconds but told in seconds with one decimal, so 1500 becomes
        // 1.5 s and 2000 becomes 2.0 s.
        QTest::newRow("timeout, tenths")
            << timeout << 0 << "" << 1500 << "timeout (no answer within 1.5 s; worker killed)";
        QTest::newRow("worker's error") << failed << 0 << "bad preset" << 0 << "bad preset";
        QTest::newRow("worker's error, unsaid")
            << failed << 0 << "" << 0 << "the worker failed without saying why";
    }
    void lossWording() {
        QFETCH(int, kind);
        QFETCH(int, signal);
        QFETCH(QString, error);
        QFETCH(int, timeoutMs);
        QFETCH(QString, problem);
        WorkerClient::Outcome outcome;
        outcome.kind = WorkerClient::Outcome::Kind(kind);
        outcome.signal = signal;
        outcome.error = error;
        outcome.timeoutMs = timeoutMs;
        QCOMPARE(outcome.problem(), problem);
    }

    // A real hang's outcome says the limit it went past.
    void hangSaysItsLimit() {
        // Unlike the wording table, which sets timeoutMs by hand, this checks that the runner's
        // own outcome carries the limit.
        WorkerRunner runner(launch(), WorkerRunner::Options());
        runner.submit(0, request(0, {0.3f, 0.5f, kHangCorner}));
        QCOMPARE(runner.take(0).problem(), QStringLiteral("timeout (no answer within 2.0 s; worker killed)"));
    }

private:
    // The index sits in the high half and the low half is always 7, so index 1 gives 4294967303.
    // Code that cut keys to 32 bits would see 7 for every program. The cast must come before the
    // shift, since shifting a 32-bit int by 32 is undefined.
    static qint64 keyOf(int i) { return (qint64(i) << 32) | 7; }
    static WorkerLaunch launch() { return CornerSynth::launch(); }
    WorkerRequest request(int number, const QVector<float>& values) {
        return CornerSynth::request(host, QDir(dir.path()), number, values);
    }

    // Members are destroyed in reverse order, so host goes before the directory and its files are
    // removed.
    QTemporaryDir dir;
    VstPluginHost host;
};

QTEST_MAIN(TestWorkerRunner)
#include "tst_workerrunner.moc"
