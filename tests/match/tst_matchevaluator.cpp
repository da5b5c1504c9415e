/*
 * Sends batches of points to a MatchEvaluator that drives worker processes, and checks the
 * distances, records and messages that come back. initTestCase has to run first: it loads the
 * plug-in into the shared host and writes the target sound, and evaluator() uses both. Each test
 * then makes evaluators of its own, so the counts of kept and lost programs start from nothing. A
 * batch answers with one distance for each point, in the order given, or fails as a whole with a
 * message; programs() then tells what was recorded on the way.
 */
#include "BatchProcess.h"
#include "TestPaths.h"

#include "generate/PluginDescription.h"
#include "host/VstPluginHost.h"
#include "match/MatchEvaluator.h"
#include "recipe/Recipe.h"
#include "render/RenderedAudio.h"
#include "render/WavFile.h"
#include "worker/FreshRender.h"
#include "worker/WorkerLaunch.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>

// Batches of points through real workers and the fixture synth (Freq, Level, Corner; it crashes from
// Corner 0.96), against a sine target: the distances land at their points, a lost render costs its point
// alone and says why, and a start that cannot be rendered stops the search whatever its batch holds.
namespace {
QString synth() {
    return fixturePlugin(QStringLiteral("fx_synth"));
}
// Just past the corner where the fixture starts to crash. It is a float because sound() takes
// float values; in point() it widens to double without change.
constexpr float kCrashCorner = 0.97f;
constexpr int kLimitMs = 5000;
constexpr int kWorkers = 3;
constexpr int kRate = 48000;
constexpr int kParameters = 3;
constexpr double kTargetHz = 440.0;
// As long as what the workers are told to render in evaluator(): 0.2 s of length and 0.1 s of
// tail.
constexpr double kTargetSeconds = 0.3;
// Compared word for word in three tests: alone for a lost point and for a lost sound, and after a
// prefix for a lost start.
const QString kCrashed = QStringLiteral("crashed (SIGSEGV)");

// The order is that of the parameter indices 0, 1 and 2 set in everyParameterMoves(). The default
// corner of 0 keeps a point clear of the crash.
std::vector<double> point(double freq, double level, double corner = 0.0) {
    return {freq, level, corner};
}

// Every parameter moves, so a point is the whole program.
MatchStart everyParameterMoves() {
    Recipe recipe;
    // Only the index is set, so a parameter moves by the defaults of RecipeParameter. The value()
    // below relies on that: MatchStart::of gives no start when nothing moves.
    for (int i = 0; i < kParameters; ++i) {
        RecipeParameter p;
        p.index = i;
        recipe.parameters.append(p);
    }
    return MatchStart::of(recipe, QVector<float>(kParameters, 0.0f)).value();
}
} // namespace

class TestMatchEvaluator : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void distancesLandAtTheirPoints();
    void aLostRenderCostsItsPointAlone_data();
    void aLostRenderCostsItsPointAlone();
    void aLostStartStops_data();
    void aLostStartStops();
    void theSoundIsReadBackOrSaysWhy();

private:
    // Needs the target path and the loaded host, so it may be called only after initTestCase. The
    // rate given to the workers is the one the target is written at.
    std::unique_ptr<MatchEvaluator> evaluator() {
        const WorkerLaunch launch{BatchProcess::program(),
                                  {"worker", synth(), "--length", "0.2", "--tail", "0.1", "--rate",
                                   QString::number(kRate), "--target", target},
                                  kLimitMs};
        return std::make_unique<MatchEvaluator>(PluginDescription::fromLoadedPlugin(host, synth()), host,
                                                launch, kWorkers, everyParameterMoves());
    }

    QTemporaryDir dir;
    // Empty until initTestCase has the folder and writes the file.
    QString target;
    VstPluginHost host;
};

void TestMatchEvaluator::initTestCase() {
    // The sanitizer build would catch the crashing fixture's SIGSEGV itself; let it kill the worker.
    const BatchProcess tool({BatchProcess::LeakCheck::On, true, BatchProcess::kDefaultTimeoutMs});
    // Set in this process's own environment before the first evaluator is made, since a child
    // process inherits it from here.
    qputenv("ASAN_OPTIONS", tool.environment({}).value(QStringLiteral("ASAN_OPTIONS")).toLocal8Bit());
    QVERIFY(dir.isValid());
    QCOMPARE(host.load(synth()), 0);
    RenderedAudio sine;
    sine.rate = kRate;
    // Both channels must exist before the loop, which appends each sample to the channels it
    // finds.
    sine.channels.resize(2);
    // 0.3 s at 48000 Hz gives 14400 samples a channel, with a peak of 0.5.
    for (int i = 0; i < int(kTargetSeconds * kRate); ++i)
        for (QVector<float>& channel : sine.channels)
            channel.append(float(0.5 * std::sin(2.0 * M_PI * kTargetHz * i / kRate)));
    target = dir.filePath(QStringLiteral("target.wav"));
    QString error;
    QVERIFY2(writeWav(target, sine, &error), qPrintable(error));
}

// The same points in reverse order on fresh workers: each distance moves with its point.
void TestMatchEvaluator::distancesLandAtTheirPoints() {
    std::vector<std::vector<double>> points;
    // Seven points for three workers, so a worker has to take more than one. They run from (0.1,
    // 0.3) to (0.7, 0.6) in frequency and level, with the corner at 0.
    for (int i = 0; i < 7; ++i)
        points.push_back(point(0.1 + 0.1 * i, 0.3 + 0.05 * i));
    const Result<std::vector<double>> forward = (*evaluator())(points);
    QVERIFY2(forward, qPrintable(forward.message()));
    std::vector<std::vector<double>> reversed(points.rbegin(), points.rend());
    // Held in a variable, unlike the first evaluator, because its programs() are read after the
    // batch.
    const auto second = evaluator();
    const Result<std::vector<double>> backward = (*second)(reversed);
    QVERIFY2(backward, qPrintable(backward.message()));
    std::vector<double> expected(forward.value().rbegin(), forward.value().rend());
    QCOMPARE(backward.value(), expected);
    // Sorting brings equal distances side by side, where adjacent_find sees them. Were two of them
    // equal, a swap of their points would pass the comparison above unnoticed.
    std::vector<double> sorted = forward.value();
    std::sort(sorted.begin(), sorted.end());
    QVERIFY2(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end(), "two points sound alike");
    // The programs kept are the points' whole values with their distances, in order.
    const QVector<MatchProgram>& kept = second->programs().all();
    QCOMPARE(kept.size(), int(reversed.size()));
    for (int i = 0; i < kept.size(); ++i) {
        QCOMPARE(kept[i].values, QVector<float>({float(reversed[size_t(i)][0]), float(reversed[size_t(i)][1]),
                                                 float(reversed[size_t(i)][2])}));
        QCOMPARE(kept[i].distance, backward.value()[size_t(i)]);
        QVERIFY(!kept[i].fingerprint.isEmpty());
    }
    QCOMPARE(second->programs().lost(), 0);
}

void TestMatchEvaluator::aLostRenderCostsItsPointAlone_data() {
    QTest::addColumn<int>("batches");
    QTest::addColumn<int>("lostAt"); // in the last batch
    // Index 2 leaves the start, at index 0 of the first batch, to render well.
    QTest::newRow("in the first batch, behind the start") << 1 << 2;
    // Index 0 is the start's place in the first batch only; in the second, a loss there must cost
    // no more than any other point.
    QTest::newRow("first of a later batch") << 2 << 0;
}

void TestMatchEvaluator::aLostRenderCostsItsPointAlone() {
    QFETCH(int, batches);
    QFETCH(int, lostAt);
    const auto evaluate = evaluator();
    Result<std::vector<double>> answered = std::vector<double>();
    for (int b = 0; b < batches; ++b) {
        // Only one point of the last batch gets the crashing corner. With 2 batches and lostAt 0,
        // the first batch is whole and the second opens with (0.2, 0.5, 0.97).
        std::vector<std::vector<double>> points;
        for (int i = 0; i < 5; ++i)
            points.push_back(point(0.2 + 0.1 * i, 0.5, b == batches - 1 && i == lostAt ? kCrashCorner : 0.0));
        answered = (*evaluate)(points);
        QVERIFY2(answered, qPrintable(answered.message()));
    }
    // Holds the last batch's answer alone, as each turn of the loop replaces the one before.
    const std::vector<double>& distances = answered.value();
    for (size_t i = 0; i < distances.size(); ++i) {
        if (int(i) == lostAt)
            QCOMPARE(distances[i], FreshRender::kWorstDistance);
        else
            QVERIFY(distances[i] < FreshRender::kWorstDistance);
    }
    QCOMPARE(evaluate->programs().lost(), 1);
    QCOMPARE(evaluate->programs().firstLoss(), kCrashed);
    // A lost point is recorded as well, so one batch leaves 5 programs and two leave 10.
    QCOMPARE(evaluate->programs().all().size(), 5 * batches);
}

void TestMatchEvaluator::aLostStartStops_data() {
    QTest::addColumn<int>("size");
    QTest::newRow("the start alone") << 1;
    QTest::newRow("the start with others") << 4;
}

void TestMatchEvaluator::aLostStartStops() {
    QFETCH(int, size);
    // The first point of an evaluator's first batch is the start, here one that crashes.
    std::vector<std::vector<double>> points{point(0.3, 0.5, kCrashCorner)};
    for (int i = 1; i < size; ++i)
        points.push_back(point(0.1 * i, 0.5));
    const Result<std::vector<double>> answered = (*evaluator())(points);
    // No distances come back, not even for the three other points of the larger row.
    QVERIFY(!answered);
    QCOMPARE(answered.message(), QStringLiteral("the start program could not be rendered: ") + kCrashed);
}

// For the report, the best program again with its sound; one that cannot be had says why.
void TestMatchEvaluator::theSoundIsReadBackOrSaysWhy() {
    const auto evaluate = evaluator();
    // Asked of an evaluator that has had no batch yet: sound() does not depend on one.
    const Result<RenderedAudio> sound = evaluate->sound({0.3f, 0.5f, 0.0f}, dir.filePath("best.wav"));
    QVERIFY2(sound, qPrintable(sound.message()));
    QCOMPARE(sound.value().rate, kRate);
    QVERIFY(sound.value().frames() > 0);
    const Result<RenderedAudio> crashed = evaluate->sound({0.3f, 0.5f, kCrashCorner}, dir.filePath("c.wav"));
    QVERIFY(!crashed);
    QCOMPARE(crashed.message(), kCrashed);
    // The values are those that rendered above, so only the path, in a folder that does not exist,
    // can make this fail.
    const Result<RenderedAudio> unwritten =
        evaluate->sound({0.3f, 0.5f, 0.0f}, dir.filePath(QStringLiteral("no-folder/best.wav")));
    QVERIFY(!unwritten);
    QVERIFY2(unwritten.message().contains(QStringLiteral("no-folder")), qPrintable(unwritten.message()));
}

QTEST_MAIN(TestMatchEvaluator)
#include "tst_matchevaluator.moc"
