#include "match/MatchSearch.h"

#include "DistanceBowl.h"

#include <QtTest>

#include <cmath>

// The search on distances computed from the values alone, without a plug-in: the budget it keeps, and a
// switch at the far end of its range that the CMA-ES run never reaches by itself.
class TestMatchSearch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void keepsTheBudgetAndAGeneration_data();
    void keepsTheBudgetAndAGeneration();
    void turnsASwitchLeftOnTheWrongSide();
    void turnsASwitchCoupledToAnotherParameter();
    void batchesFillTheWorkers_data();
    void batchesFillTheWorkers();
    void startIsTheBestOfTheStartingSet();
};

namespace {
// The search on the bowl, each of its parameters started at start.
Result<MatchResult> searchBowl(int parameters, double start, int budget, int parallel) {
    MatchOptions options;
    options.start.assign(size_t(parameters), start);
    options.budget = budget;
    options.parallel = parallel;
    return MatchSearch::run(options, distanceBowl, {});
}

// The bowl's own distance of a point, computed apart from the search.
double bowlDistance(const std::vector<double>& x) {
    return distanceBowl({x}).value().at(0);
}
} // namespace

void TestMatchSearch::initTestCase() {}

void TestMatchSearch::keepsTheBudgetAndAGeneration_data() {
    QTest::addColumn<int>("parameters");
    QTest::addColumn<int>("budget");
    QTest::addColumn<int>("parallel");
    const auto smallest = [](int n) { return MatchSearch::smallestBudget(n, true); };
    QTest::newRow("one parameter, the smallest budget") << 1 << smallest(1) << 1;
    QTest::newRow("two parameters, the smallest budget") << 2 << smallest(2) << 8;
    QTest::newRow("41 parameters, the smallest budget") << 41 << smallest(41) << 6;
    QTest::newRow("41 parameters, one more") << 41 << smallest(41) + 1 << 6;
    QTest::newRow("41 parameters, 100 renders") << 41 << 100 << 6;
    QTest::newRow("8 parameters, 1000 renders") << 8 << 1000 << 6;
}

// Whatever the spread and the polish take, the renders stay within the budget and the first CMA-ES
// generation always has its room; the distances it gives are the bowl's own at its points.
void TestMatchSearch::keepsTheBudgetAndAGeneration() {
    QFETCH(int, parameters);
    QFETCH(int, budget);
    QFETCH(int, parallel);
    const Result<MatchResult> searched = searchBowl(parameters, 0.5, budget, parallel);
    QVERIFY2(searched, qPrintable(searched.message()));
    const MatchResult& result = searched.value();
    QVERIFY(result.renders <= budget);
    QVERIFY(result.generations.size() >= 2);
    QVERIFY(!result.generations.at(1).polish);
    QVERIFY(result.generations.at(1).population >= MatchSearch::populationSize(parameters));
    QCOMPARE(result.startDistance, bowlDistance(std::vector<double>(size_t(parameters), 0.5)));
    QCOMPARE(result.bestDistance, bowlDistance(result.best));
}

// The first parameter is a switch that only its last few hundredths turn on; the second a level to find.
// Started around a program with the switch off and small steps, the run finds the level but never the
// switch: trying each parameter at its ends before the polish turns it on.
void TestMatchSearch::turnsASwitchLeftOnTheWrongSide() {
    MatchOptions options;
    options.start = {0.3, 0.5};
    options.sigma = 0.02;
    options.centre = false;
    options.budget = 200;
    const MatchEvaluate switched = [](const std::vector<std::vector<double>>& xs) {
        std::vector<double> ds;
        for (const auto& x : xs)
            ds.push_back((x[1] - 0.7) * (x[1] - 0.7) + (x[0] >= 0.97 ? 0.0 : 1.0));
        return Result<std::vector<double>>(ds);
    };
    const Result<MatchResult> searched = MatchSearch::run(options, switched, {});
    QVERIFY2(searched, qPrintable(searched.message()));
    const MatchResult& result = searched.value();
    QVERIFY2(result.best[0] >= 0.97, qPrintable(QString::number(result.best[0])));
    QVERIFY2(result.bestDistance < 0.01, qPrintable(QString::number(result.bestDistance)));
    QVERIFY(result.renders <= options.budget);
}

// The first parameter is a switch that only its first few hundredths turn off; the second's best value is
// 0.2 with it on, 0.8 with it off, where the sound matches. Started at the best with the switch on, turning
// it off alone sounds further off than the start: only with the second parameter moved far at the same
// time does it match. On six workers the run and its restarts miss it.
void TestMatchSearch::turnsASwitchCoupledToAnotherParameter() {
    MatchOptions options;
    options.start = {0.9, 0.2, 0.6};
    options.sigma = 0.02;
    options.centre = false;
    options.budget = 1000;
    options.parallel = 6;
    const MatchEvaluate coupled = [](const std::vector<std::vector<double>>& xs) {
        std::vector<double> ds;
        for (const auto& x : xs) {
            const double level = (x[2] - 0.6) * (x[2] - 0.6);
            ds.push_back(x[0] > 0.03 ? 0.1 + (x[1] - 0.2) * (x[1] - 0.2) + level
                                     : 4.0 * (x[1] - 0.8) * (x[1] - 0.8) + level);
        }
        return Result<std::vector<double>>(ds);
    };
    const Result<MatchResult> searched = MatchSearch::run(options, coupled, {});
    QVERIFY2(searched, qPrintable(searched.message()));
    const MatchResult& result = searched.value();
    QVERIFY2(result.best[0] <= 0.03, qPrintable(QString::number(result.best[0])));
    QVERIFY2(result.bestDistance < 0.01, qPrintable(QString::number(result.bestDistance)));
    QVERIFY(result.renders <= options.budget);
}

void TestMatchSearch::batchesFillTheWorkers_data() {
    QTest::addColumn<int>("parameters");
    QTest::addColumn<int>("budget");
    QTest::addColumn<int>("parallel");
    QTest::newRow("one parameter on 15") << 1 << 400 << 15;
    QTest::newRow("two parameters on 6") << 2 << 300 << 6;
    QTest::newRow("three parameters on 15") << 3 << 1000 << 15;
    QTest::newRow("eight parameters on 7") << 8 << 1000 << 7;
    QTest::newRow("41 parameters on 6") << 41 << 1000 << 6;
}

// Every batch of the probe and the polish is a multiple of the workers, unless it takes the last of the
// budget, and the best the search returns is a point near the floor with its own distance.
void TestMatchSearch::batchesFillTheWorkers() {
    QFETCH(int, parameters);
    QFETCH(int, budget);
    QFETCH(int, parallel);
    const Result<MatchResult> searched = searchBowl(parameters, 0.9, budget, parallel);
    QVERIFY2(searched, qPrintable(searched.message()));
    const MatchResult& result = searched.value();
    int polished = 0;
    for (const MatchGeneration& g : result.generations) {
        if (!g.polish)
            continue;
        ++polished;
        QVERIFY2(g.population % parallel == 0 || g.renders == budget,
                 qPrintable(QStringLiteral("%1 at %2").arg(g.population).arg(g.renders)));
    }
    QVERIFY(polished >= 2);
    QVERIFY(result.renders <= budget);
    QCOMPARE(result.bestDistance, bowlDistance(result.best));
    // Started far from the floor, the search ends near it.
    const double started = bowlDistance(std::vector<double>(size_t(parameters), 0.9));
    QVERIFY2(result.bestDistance < 0.01 * started,
             qPrintable(QStringLiteral("%1 from %2").arg(result.bestDistance).arg(started)));
}

// The start's distance is the nearest of everything rendered first, here an alternative far nearer than the
// start itself.
void TestMatchSearch::startIsTheBestOfTheStartingSet() {
    MatchOptions options;
    options.start.assign(4, 0.95);
    const std::vector<double> near(4, kBowlCentre + 0.01);
    options.alternatives = {std::vector<double>(4, 0.05), near};
    options.centre = false;
    options.budget = 100;
    const Result<MatchResult> searched = MatchSearch::run(options, distanceBowl, {});
    QVERIFY2(searched, qPrintable(searched.message()));
    QCOMPARE(searched.value().startDistance, bowlDistance(near));
    QVERIFY(searched.value().startDistance < bowlDistance(options.start));
    QCOMPARE(searched.value().generations.at(0).best, bowlDistance(near));
}

QTEST_GUILESS_MAIN(TestMatchSearch)
#include "tst_matchsearch.moc"
