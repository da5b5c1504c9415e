/*
 * Sends the programs of a table row to a worker process and checks what Audition answers for them.
 * They are all submitted to one WorkerRunner first and then judged one by one in the same order;
 * the verdict and the last reply are compared after each judgement, the loss lines, the counts and
 * the error at the end. The RunSummary, the list of lines and the set of kept fingerprints belong
 * to the test, which adds to that set itself between judgements. The host has to be loaded before
 * requests are built from it.
 */
#include "BatchProcess.h"
#include "CornerSynth.h"
#include "TestPaths.h"

#include "curate/Audition.h"
#include "generate/PluginDescription.h"
#include "host/VstPluginHost.h"
#include "recipe/ProgramWriter.h"
#include "worker/WorkerRunner.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The keep judge over the real worker and the fixture synth: each verdict with its summary counts and its
// loss lines, the stop after five losses in a row, and the stop on a failure every program would meet.
namespace {
QString synth() {
    return CornerSynth::library();
}
// Freq, Level, Corner: below Level 0.01 the synth is silent; Corner 0.80 gives NaN, 0.84 clips, 0.92 hangs
// and 0.96 crashes.
const QVector<float> kGood{0.3f, 0.5f, 0.0f};
const QVector<float> kHigher{0.9f, 0.5f, 0.0f};
const QVector<float> kSilent{0.3f, 0.0f, 0.0f};
// This and the next three Corner values lie inside their ranges, not on an edge: 0.82 falls
// between 0.80 and 0.84, so it gives NaN and does not clip.
const QVector<float> kNan{0.3f, 0.5f, 0.82f};
const QVector<float> kClipped{0.3f, 0.5f, 0.86f};
const QVector<float> kHang{0.3f, 0.5f, 0.93f};
const QVector<float> kCrash{0.3f, 0.5f, 0.97f};

using Verdicts = QVector<int>;
using Programs = QVector<QVector<float>>;
// The verdicts travel as ints, so the data table needs no metatype for the enum and a failed
// comparison prints the number.
constexpr int kKept = int(Audition::Verdict::Kept);
constexpr int kRejected = int(Audition::Verdict::Rejected);
constexpr int kLost = int(Audition::Verdict::Lost);
constexpr int kStop = int(Audition::Verdict::Stop);

// The rejected total is summed here from its four reasons: counts(5, 1, 1, 1, 1, 1, 0, 0) reads
// drawn 5, kept 1, rejected 4.
QString counts(int drawn, int kept, int silent, int notFinite, int clipped, int nearCopies, int crashed,
               int timedOut) {
    return QStringLiteral("drawn %1, kept %2, rejected %3 (%4 silent, %5 not finite, %6 clipped, %7 "
                          "near-copy), crashed %8, timed out %9")
        .arg(drawn)
        .arg(kept)
        .arg(silent + notFinite + clipped + nearCopies)
        .arg(silent)
        .arg(notFinite)
        .arg(clipped)
        .arg(nearCopies)
        .arg(crashed)
        .arg(timedOut);
}
// The summary line without its seconds.
QString withoutSeconds(const QString& line) {
    // Cuts only the last comma-separated part, which differs from run to run; the commas inside
    // the brackets stay.
    return line.section(QStringLiteral(", "), 0, -2);
}
QString crashLine(int number) {
    return QStringLiteral("program %1: crashed (SIGSEGV)").arg(number);
}
} // namespace

class TestAudition : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        CornerSynth::letCrashesKillWorkers();
        QVERIFY(dir.isValid());
        // A failure here keeps Qt Test from running the test functions, which would otherwise
        // build requests from a host with no plugin.
        QCOMPARE(host.load(synth()), 0);
    }

    void judgesEachAnswer_data() {
        QTest::addColumn<QString>("keep");
        QTest::addColumn<Programs>("programs");
        QTest::addColumn<Verdicts>("verdicts");
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QString>("summary");
        const QString all = QStringLiteral("audible,finite,unclipped,distinct");
        QTest::newRow("kept") << all << Programs{kGood} << Verdicts{kKept} << QStringList()
                              << counts(1, 1, 0, 0, 0, 0, 0, 0);
        // The first three fail one test each. The first kGood is kept, and the second, the same
        // program again, is then its near-copy: 5 drawn, 1 kept, 4 rejected.
        QTest::newRow("each rejection") << all << Programs{kSilent, kNan, kClipped, kGood, kGood}
                                        << Verdicts{kRejected, kRejected, kRejected, kKept, kRejected}
                                        << QStringList() << counts(5, 1, 1, 1, 1, 1, 0, 0);
        // With audible alone, neither the clipping nor the repeated program counts against them,
        // so all three are kept.
        QTest::newRow("only the tests asked")
            << QStringLiteral("audible") << Programs{kClipped, kGood, kGood} << Verdicts{kKept, kKept, kKept}
            << QStringList() << counts(3, 3, 0, 0, 0, 0, 0, 0);
        QTest::newRow("another sound is no near-copy")
            << QStringLiteral("distinct") << Programs{kGood, kHigher} << Verdicts{kKept, kKept}
            << QStringList() << counts(2, 2, 0, 0, 0, 0, 0, 0);
        // The programs after the crash and after the hang still get their answers, so a lost
        // worker does not end the run.
        QTest::newRow("a crash and a hang cost their programs")
            << all << Programs{kCrash, kGood, kHang, kHigher} << Verdicts{kLost, kKept, kLost, kKept}
            << QStringList{crashLine(0),
                           QStringLiteral("program 2: timeout (no answer within 2.0 s; worker killed)")}
            << counts(4, 2, 0, 0, 0, 0, 1, 1);
        // The fifth loss answers Stop in place of Lost, but still has its own line and is still
        // counted among the crashed.
        QTest::newRow("five losses in a row stop")
            << all << Programs{kCrash, kCrash, kCrash, kCrash, kCrash}
            << Verdicts{kLost, kLost, kLost, kLost, kStop}
            << QStringList{crashLine(0), crashLine(1), crashLine(2), crashLine(3), crashLine(4)}
            << counts(5, 0, 0, 0, 0, 0, 5, 0);
        // Program 4 is silent, yet it was rendered, so the count of losses in a row starts again
        // and the crash of program 5 is only the first. A rejection writes no line, which is why
        // the notes go from 3 to 5.
        QTest::newRow("a program rendered breaks the row")
            << all << Programs{kCrash, kCrash, kCrash, kCrash, kSilent, kCrash}
            << Verdicts{kLost, kLost, kLost, kLost, kRejected, kLost}
            << QStringList{crashLine(0), crashLine(1), crashLine(2), crashLine(3), crashLine(5)}
            << counts(6, 0, 1, 0, 0, 0, 5, 0);
    }
    // Programs are judged in order, each kept one's fingerprint kept as the commands keep it. The reply is
    // the last one rendered, a loss leaves it as it was.
    void judgesEachAnswer() {
        QFETCH(QString, keep);
        QFETCH(Programs, programs);
        QFETCH(Verdicts, verdicts);
        QFETCH(QStringList, notes);
        QFETCH(QString, summary);
        KeepRules rules;
        QString error;
        QVERIFY2(KeepRules::parse(keep, &rules, &error), qPrintable(error));
        WorkerRunner runner(launch(), WorkerRunner::Options());
        for (int i = 0; i < programs.size(); ++i)
            runner.submit(i, request(i, programs.at(i)));
        RunSummary counted;
        QStringList told;
        Audition audition(runner, rules, counted, [&told](const QString& line) { told.append(line); });
        // The judge only reads this set. Without the append below, a repeated kGood would meet an
        // empty set and be kept.
        FingerprintSet kept;
        // Empty until a program renders. In the row with a crash and a hang it is empty, then
        // kGood, still kGood after the hang, then kHigher.
        QVector<float> lastRendered;
        for (int i = 0; i < programs.size(); ++i) {
            const Audition::Verdict verdict = audition.judge(i, QStringLiteral("program %1").arg(i), kept);
            QCOMPARE(int(verdict), verdicts.at(i));
            if (verdict == Audition::Verdict::Kept)
                kept.append(audition.reply().fingerprint);
            if (verdict == Audition::Verdict::Kept || verdict == Audition::Verdict::Rejected)
                lastRendered = programs.at(i);
            QCOMPARE(audition.reply().values, lastRendered);
        }
        QCOMPARE(told, notes);
        QCOMPARE(withoutSeconds(counted.line()), summary);
        // Looking at the last verdict is enough, since no row goes on after a Stop.
        QCOMPARE(audition.error(), verdicts.last() == kStop ? WorkerRunner::lostTooOftenText() : QString());
    }

    // A failure the worker would meet with every program stops the run at once, with no loss line.
    void failureStops() {
        // Nothing is submitted to this runner, so no answer for program 0 can come.
        WorkerRunner runner(launch(), WorkerRunner::Options());
        RunSummary counted;
        QStringList told;
        Audition audition(runner, KeepRules(), counted, [&told](const QString& line) { told.append(line); });
        QCOMPARE(int(audition.judge(0, QStringLiteral("program 0"), FingerprintSet())), kStop);
        QCOMPARE(audition.error(), QStringLiteral("no program was sent to the worker"));
        QCOMPARE(told, QStringList());
        // The program counts as drawn although it was neither kept, rejected nor lost.
        QCOMPARE(withoutSeconds(counted.line()), counts(1, 0, 0, 0, 0, 0, 0, 0));
    }

private:
    static WorkerLaunch launch() { return CornerSynth::launch(); }
    WorkerRequest request(int number, const QVector<float>& values) {
        return CornerSynth::request(host, QDir(dir.path()), number, values);
    }

    QTemporaryDir dir;
    VstPluginHost host;
};

// The moc output is included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestAudition)
#include "tst_audition.moc"
