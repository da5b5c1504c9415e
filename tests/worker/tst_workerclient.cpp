#include "BatchProcess.h"
#include "TestPaths.h"

#include "generate/PluginDescription.h"
#include "host/VstPluginHost.h"
#include "recipe/ProgramWriter.h"
#include "worker/WorkerClient.h"
#include "worker/WorkerRequest.h"

#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

// Requests sent ahead of their answers, through the real worker and the fixture synth: answers come in
// order, and a program that crashes or hangs costs only itself, not the requests queued behind it.
namespace {
QString synth() {
    return fixturePlugin(QStringLiteral("fx_synth"));
}
// Freq, Level, Corner: the synth crashes from Corner 0.96 and hangs from 0.92.
const QVector<float> kCrash{0.3f, 0.5f, 0.97f};
const QVector<float> kHang{0.3f, 0.5f, 0.93f};
constexpr int kLimitMs = 2000;
QString leanWorker() {
    return buildPath(QStringLiteral("batch/oxlumen-batch-worker"));
}
} // namespace

class TestWorkerClient : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The sanitizer build would catch the crashing fixture's SIGSEGV itself; let it kill the worker.
        const BatchProcess tool({BatchProcess::LeakCheck::On, true, BatchProcess::kDefaultTimeoutMs});
        const QString asan = tool.environment({}).value(QStringLiteral("ASAN_OPTIONS"));
        qputenv("ASAN_OPTIONS", asan.toLocal8Bit());
        QVERIFY(dir.isValid());
    }

    void lossCostsOnlyItsOwnProgram_data() {
        QTest::addColumn<QVector<float>>("bad");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("program");
        const QString lean = leanWorker();
        QTest::newRow("crash") << kCrash << int(WorkerClient::Outcome::Kind::Crashed)
                               << BatchProcess::program();
        QTest::newRow("hang") << kHang << int(WorkerClient::Outcome::Kind::Timeout)
                              << BatchProcess::program();
        QTest::newRow("crash, the worker alone")
            << kCrash << int(WorkerClient::Outcome::Kind::Crashed) << lean;
        QTest::newRow("hang, the worker alone") << kHang << int(WorkerClient::Outcome::Kind::Timeout) << lean;
    }
    void lossCostsOnlyItsOwnProgram() {
        QFETCH(QVector<float>, bad);
        QFETCH(int, kind);
        QFETCH(QString, program);
        const QVector<QVector<float>> programs{
            {0.1f, 0.2f, 0.0f}, {0.2f, 0.3f, 0.1f}, bad, {0.4f, 0.6f, 0.3f}, {0.5f, 0.7f, 0.4f}};
        WorkerClient worker(program, {"worker", synth(), "--length", "0.2", "--tail", "0.1"});
        for (int p = 0; p < programs.size(); ++p)
            worker.send(preset(p, programs.at(p)), QString());
        QCOMPARE(worker.pending(), programs.size());
        for (int p = 0; p < programs.size(); ++p) {
            const WorkerClient::Outcome outcome = worker.receive(kLimitMs);
            if (programs.at(p) == bad) {
                QCOMPARE(int(outcome.kind), kind);
                if (kind == int(WorkerClient::Outcome::Kind::Crashed))
                    QCOMPARE(outcome.error, QStringLiteral("SIGSEGV"));
                continue;
            }
            QVERIFY2(outcome.kind == WorkerClient::Outcome::Kind::Rendered, qPrintable(outcome.error));
            // Each answer belongs to its own request: the values the plug-in took are that preset's.
            QCOMPARE(outcome.reply.values, programs.at(p));
        }
        QCOMPARE(worker.pending(), 0);
        QCOMPARE(int(worker.receive(kLimitMs).kind), int(WorkerClient::Outcome::Kind::Failed));
    }

    // oxlumen-batch-worker, which the commands start beside the tool, answers as the tool's own worker
    // command does, to the bit, with or without "worker" first.
    void workerAloneAnswersAsTheTool() {
        const QVector<QVector<float>> programs{{0.1f, 0.2f, 0.0f}, {0.6f, 0.9f, 0.2f}};
        const QStringList options{synth(), "--length", "0.2", "--tail", "0.1"};
        WorkerClient tool(BatchProcess::program(), QStringList{"worker"} + options);
        WorkerClient alone(leanWorker(), QStringList{"worker"} + options);
        WorkerClient bare(leanWorker(), options);
        for (WorkerClient* worker : {&tool, &alone, &bare}) {
            for (int p = 0; p < programs.size(); ++p) {
                WorkerRequest request;
                request.presetPath = preset(20 + p, programs.at(p));
                request.thumbnail = true;
                worker->send(request);
            }
        }
        for (int p = 0; p < programs.size(); ++p) {
            const WorkerClient::Outcome expected = tool.receive(kLimitMs);
            QVERIFY2(expected.kind == WorkerClient::Outcome::Kind::Rendered, qPrintable(expected.error));
            QVERIFY(!expected.reply.spectrogram.isEmpty());
            for (WorkerClient* worker : {&alone, &bare}) {
                const WorkerClient::Outcome outcome = worker->receive(kLimitMs);
                QVERIFY2(outcome.kind == WorkerClient::Outcome::Kind::Rendered, qPrintable(outcome.error));
                QCOMPARE(outcome.reply.toWire(), expected.reply.toWire());
            }
        }
    }

    // A worker that takes most of the limit to start still gets the whole limit for its first program:
    // on a busy machine its start is no hang. A stand-in worker that only greets and answers shows it.
    void slowStartIsNotCountedAgainstTheFirstProgram() {
        WorkerClient worker(QStringLiteral("/bin/sh"),
                            {"-c", "sleep 0.6; echo '{\"ready\":true}'; read line; sleep 0.6; "
                                   "echo '{\"error\":\"answered\"}'; read line"});
        worker.send(QStringLiteral("unused.fxp"), QString());
        const WorkerClient::Outcome outcome = worker.receive(1000);
        QCOMPARE(int(outcome.kind), int(WorkerClient::Outcome::Kind::Failed));
        QCOMPARE(outcome.error, QStringLiteral("answered"));
    }

    // A pool launches its workers ahead of their first receive: requests sent before and after the launch
    // reach the worker, and a greeting that came long before the client waits on it is no hang.
    void launchedAheadRendersWhatWasSentBeforeAndAfter() {
        const QVector<float> first{0.1f, 0.2f, 0.0f};
        const QVector<float> second{0.4f, 0.6f, 0.3f};
        WorkerClient worker(BatchProcess::program(), {"worker", synth(), "--length", "0.2", "--tail", "0.1"});
        worker.send(preset(10, first), QString());
        worker.launch(kLimitMs);
        worker.send(preset(11, second), QString());
        QThread::msleep(kLimitMs + 500);
        for (const QVector<float>& values : {first, second}) {
            const WorkerClient::Outcome outcome = worker.receive(kLimitMs);
            QVERIFY2(outcome.kind == WorkerClient::Outcome::Kind::Rendered, qPrintable(outcome.error));
            QCOMPARE(outcome.reply.values, values);
        }
    }

    void launchedAheadThatCannotStartIsReportedAtReceive() {
        WorkerClient worker(dir.filePath(QStringLiteral("no-such-worker")), {});
        worker.send(QStringLiteral("unused.fxp"), QString());
        worker.launch(kLimitMs);
        const WorkerClient::Outcome outcome = worker.receive(kLimitMs);
        QCOMPARE(int(outcome.kind), int(WorkerClient::Outcome::Kind::Failed));
        QVERIFY2(outcome.error.startsWith(QStringLiteral("cannot start ")), qPrintable(outcome.error));
        QCOMPARE(worker.pending(), 0);
    }

    void requestsLeftWithAHungWorkerAreDropped() {
        WorkerClient worker(BatchProcess::program(), {"worker", synth(), "--length", "0.2", "--tail", "0.1"});
        worker.send(preset(0, {0.1f, 0.2f, 0.0f}), QString());
        QCOMPARE(int(worker.receive(kLimitMs).kind), int(WorkerClient::Outcome::Kind::Rendered));
        worker.send(preset(1, kHang), QString());
        worker.send(preset(2, {0.2f, 0.3f, 0.1f}), QString());
        worker.stop();
        QCOMPARE(worker.pending(), 0);
        // A later request goes to a fresh worker.
        const QVector<float> after{0.6f, 0.4f, 0.2f};
        worker.send(preset(3, after), QString());
        const WorkerClient::Outcome outcome = worker.receive(kLimitMs);
        QVERIFY2(outcome.kind == WorkerClient::Outcome::Kind::Rendered, qPrintable(outcome.error));
        QCOMPARE(outcome.reply.values, after);
    }

private:
    QString preset(int number, const QVector<float>& values) {
        VstPluginHost host;
        if (host.load(synth()) != 0)
            return QString();
        ProgramWriter writer(PluginDescription::fromLoadedPlugin(host, synth()), host);
        const QString path = dir.filePath(QStringLiteral("p%1.fxp").arg(number));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            writer.writeProgram(&file, number, values) != ProgramWriter::Result::Written)
            return QString();
        return path;
    }

    QTemporaryDir dir;
};

QTEST_GUILESS_MAIN(TestWorkerClient)
#include "tst_workerclient.moc"
