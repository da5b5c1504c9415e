#include "match/MatchLevels.h"
#include "match/MatchPolish.h"

#include "DistanceBowl.h"

#include <QtTest>

#include <numeric>

// The polish on its own, from points given here: on the distance bowl (its minimum 0 at 0.3 in every
// parameter), on a switch only the end of its range turns on, and with an evaluator that fails.
class TestMatchPolish : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void findsTheBowlsFloor_data();
    void findsTheBowlsFloor();
    void turnsASwitchAtTheEndOfItsRange();
    void stopsAtTheEvaluatorsFailure();
};

namespace {
MatchStanding standingAt(const std::vector<double>& x, int renders) {
    return {x, distanceBowl({x}).value().at(0), renders};
}
} // namespace

void TestMatchPolish::initTestCase() {}

void TestMatchPolish::findsTheBowlsFloor_data() {
    QTest::addColumn<int>("parameters");
    QTest::addColumn<double>("from");
    QTest::addColumn<int>("budget");
    QTest::addColumn<int>("width");
    QTest::newRow("one parameter from its far end") << 1 << 1.0 << 60 << 1;
    QTest::newRow("three parameters, batches of 4") << 3 << 0.9 << 200 << 4;
    QTest::newRow("eight parameters, batches of 7") << 8 << 0.05 << 400 << 7;
}

// From far off, every parameter alone reaches the floor; the renders stay within the budget, every batch
// but the budget's last is a multiple of the width, and what is reported adds up to what is returned.
void TestMatchPolish::findsTheBowlsFloor() {
    QFETCH(int, parameters);
    QFETCH(double, from);
    QFETCH(int, budget);
    QFETCH(int, width);
    const int spent = 10;
    const MatchStanding start = standingAt(std::vector<double>(size_t(parameters), from), spent);
    std::vector<int> batches;
    MatchStanding last;
    const Result<MatchStanding> polished = MatchPolish::run(start, budget, width, MatchLevels(), distanceBowl,
                                                            [&](const MatchStanding& now, int batch) {
                                                                batches.push_back(batch);
                                                                last = now;
                                                            });
    QVERIFY2(polished, qPrintable(polished.message()));
    const MatchStanding& end = polished.value();
    QVERIFY(!batches.empty());
    QCOMPARE(end.renders, spent + std::accumulate(batches.begin(), batches.end(), 0));
    QVERIFY(end.renders <= budget);
    for (size_t i = 0; i + 1 < batches.size(); ++i)
        QVERIFY2(batches[i] % width == 0, qPrintable(QString::number(batches[i])));
    QCOMPARE(last.renders, end.renders);
    QCOMPARE(last.bestDistance, end.bestDistance);
    QCOMPARE(end.bestDistance, distanceBowl({end.best}).value().at(0));
    QVERIFY2(end.bestDistance < 1e-3 * start.bestDistance, qPrintable(QString::number(end.bestDistance)));
}

// The first parameter is a switch that only its last few hundredths turn on, far from where the point has
// it; a small step never gets there, the ends of its range do.
void TestMatchPolish::turnsASwitchAtTheEndOfItsRange() {
    const MatchEvaluate switched = [](const std::vector<std::vector<double>>& xs) {
        std::vector<double> ds;
        for (const auto& x : xs)
            ds.push_back((x[1] - 0.7) * (x[1] - 0.7) + (x[0] >= 0.97 ? 0.0 : 1.0));
        return Result<std::vector<double>>(ds);
    };
    const MatchStanding start{{0.3, 0.7}, 1.0, 0};
    const Result<MatchStanding> polished =
        MatchPolish::run(start, 40, 1, MatchLevels(), switched, [](const MatchStanding&, int) {});
    QVERIFY2(polished, qPrintable(polished.message()));
    QVERIFY2(polished.value().best[0] >= 0.97, qPrintable(QString::number(polished.value().best[0])));
    QVERIFY(polished.value().bestDistance < 0.01);
}

// A failing render stops the polish with its message, after the batches that were answered.
void TestMatchPolish::stopsAtTheEvaluatorsFailure() {
    int calls = 0;
    const MatchEvaluate failsSecond = [&calls](const std::vector<std::vector<double>>& xs) {
        if (++calls == 2)
            return Result<std::vector<double>>(Status::failure(QStringLiteral("the worker went away")));
        return distanceBowl(xs);
    };
    int reported = 0;
    const Result<MatchStanding> polished =
        MatchPolish::run(standingAt({0.9, 0.9}, 0), 200, 2, MatchLevels(), failsSecond,
                         [&reported](const MatchStanding&, int) { ++reported; });
    QVERIFY(!polished);
    QCOMPARE(polished.message(), QStringLiteral("the worker went away"));
    QCOMPARE(calls, 2);
    QCOMPARE(reported, 1);
}

QTEST_GUILESS_MAIN(TestMatchPolish)
#include "tst_matchpolish.moc"
