#include "match/MatchSearch.h"

#include "DistanceBowl.h"

#include <QtTest>

#include <cmath>

// The search on distances computed from the values alone, without a plug-in: the budget it keeps, a switch
// at the far end of its range that the CMA-ES run never reaches by itself, stepped parameters found at
// their exact levels, and candidates that follow from the seed alone.
class TestMatchSearch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void keepsTheBudgetAndAGeneration_data();
    void keepsTheBudgetAndAGeneration();
    void turnsASwitchLeftOnTheWrongSide();
    void turnsASwitchCoupledToAnotherParameter_data();
    void turnsASwitchCoupledToAnotherParameter();
    void endsNearTheBowlsFloor_data();
    void endsNearTheBowlsFloor();
    void startIsTheBestOfTheStartingSet();
    void findsSteppedParametersAtTheirLevels_data();
    void findsSteppedParametersAtTheirLevels();
    void candidatesFollowTheSeedAlone();
};

namespace {
// The search on the bowl, each of its parameters started at start.
Result<MatchResult> searchBowl(int parameters, double start, int budget) {
    MatchOptions options;
    options.start.assign(size_t(parameters), start);
    options.budget = budget;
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
    const auto smallest = [](int n) { return MatchSearch::smallestBudget(n, true); };
    QTest::newRow("one parameter, the smallest budget") << 1 << smallest(1);
    QTest::newRow("two parameters, the smallest budget") << 2 << smallest(2);
    QTest::newRow("41 parameters, the smallest budget") << 41 << smallest(41);
    QTest::newRow("41 parameters, one more") << 41 << smallest(41) + 1;
    QTest::newRow("41 parameters, 100 renders") << 41 << 100;
    QTest::newRow("8 parameters, 1000 renders") << 8 << 1000;
    QTest::newRow("2 parameters, 1500 renders") << 2 << 1500;
}

// Whatever the spread and the polish take, the renders stay within the budget and the first CMA-ES
// generation always has its room; the distances it gives are the bowl's own at its points.
void TestMatchSearch::keepsTheBudgetAndAGeneration() {
    QFETCH(int, parameters);
    QFETCH(int, budget);
    const Result<MatchResult> searched = searchBowl(parameters, 0.5, budget);
    QVERIFY2(searched, qPrintable(searched.message()));
    const MatchResult& result = searched.value();
    QVERIFY(result.renders <= budget);
    QVERIFY(result.generations.size() >= 2);
    QVERIFY(!result.generations.at(1).polish);
    QVERIFY(result.generations.at(1).population >= MatchSearch::populationSize(parameters, budget));
    QVERIFY(result.startDistance <= bowlDistance(std::vector<double>(size_t(parameters), 0.5)));
    QCOMPARE(result.startDistance, result.generations.at(0).best);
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
// time does it match. The runs and their restarts miss it; as a switch of two levels, it is found exactly.
void TestMatchSearch::turnsASwitchCoupledToAnotherParameter_data() {
    QTest::addColumn<bool>("stepped");
    QTest::newRow("continuous") << false;
    QTest::newRow("a switch of two levels") << true;
}

void TestMatchSearch::turnsASwitchCoupledToAnotherParameter() {
    QFETCH(bool, stepped);
    MatchOptions options;
    options.start = {0.9, 0.2, 0.6};
    if (stepped)
        options.levels = {{0.0, 1.0}, {}, {}};
    options.sigma = 0.02;
    options.centre = false;
    options.budget = 1000;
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
    QVERIFY2(result.best[0] <= (stepped ? 0.0 : 0.03), qPrintable(QString::number(result.best[0])));
    QVERIFY2(std::fabs(result.best[1] - 0.8) < 0.02, qPrintable(QString::number(result.best[1])));
    QVERIFY2(result.bestDistance < 0.01, qPrintable(QString::number(result.bestDistance)));
    QVERIFY(result.renders <= options.budget);
}

void TestMatchSearch::endsNearTheBowlsFloor_data() {
    QTest::addColumn<int>("parameters");
    QTest::addColumn<int>("budget");
    QTest::newRow("one parameter") << 1 << 400;
    QTest::newRow("two parameters") << 2 << 300;
    QTest::newRow("three parameters") << 3 << 1000;
    QTest::newRow("eight parameters") << 8 << 1000;
    QTest::newRow("41 parameters") << 41 << 1000;
}

// Started far from the floor, the search ends near it, within the budget, with the best's own distance.
void TestMatchSearch::endsNearTheBowlsFloor() {
    QFETCH(int, parameters);
    QFETCH(int, budget);
    const Result<MatchResult> searched = searchBowl(parameters, 0.9, budget);
    QVERIFY2(searched, qPrintable(searched.message()));
    const MatchResult& result = searched.value();
    QVERIFY(result.renders <= budget);
    QCOMPARE(result.bestDistance, bowlDistance(result.best));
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

namespace {
std::vector<double> evenLevels(int count) {
    std::vector<double> levels;
    for (int k = 0; k < count; ++k)
        levels.push_back(double(k) / (count - 1));
    return levels;
}
} // namespace

void TestMatchSearch::findsSteppedParametersAtTheirLevels_data() {
    QTest::addColumn<int>("levels");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("budget");
    // 25 levels, one of them right and all the others equally wrong: no slope leads to it.
    QTest::newRow("25 levels") << 25 << 17 << 400;
    QTest::newRow("25 levels, a small budget") << 25 << 2 << 200;
    QTest::newRow("8 levels") << 8 << 6 << 200;
}

// The first parameter is stepped, and only its answer's level sounds right; the two others are a bowl.
// The search renders the stepped one at its levels alone and ends on the answer exactly, the others near
// the bowl's floor.
void TestMatchSearch::findsSteppedParametersAtTheirLevels() {
    QFETCH(int, levels);
    QFETCH(int, answer);
    QFETCH(int, budget);
    const std::vector<double> values = evenLevels(levels);
    MatchOptions options;
    options.start = {0.1, 0.9, 0.9};
    options.levels = {values, {}, {}};
    options.budget = budget;
    options.seed = 4;
    bool onLevels = true;
    const MatchEvaluate needle = [&](const std::vector<std::vector<double>>& xs) {
        std::vector<double> ds;
        for (const auto& x : xs) {
            onLevels = onLevels && std::find(values.begin(), values.end(), x[0]) != values.end();
            ds.push_back((x[0] == values[size_t(answer)] ? 0.0 : 1.0) + bowlDistance({x[1], x[2]}));
        }
        return Result<std::vector<double>>(ds);
    };
    const Result<MatchResult> searched = MatchSearch::run(options, needle, {});
    QVERIFY2(searched, qPrintable(searched.message()));
    const MatchResult& result = searched.value();
    QVERIFY(onLevels);
    QCOMPARE(result.best[0], values[size_t(answer)]);
    QVERIFY2(result.bestDistance < 1e-3, qPrintable(QString::number(result.bestDistance)));
    QVERIFY(result.renders <= budget);
}

// Two searches of the same seed hand the evaluator the same batches, point for point, and another seed
// others; several runs side by side make the batches longer than one run's population.
void TestMatchSearch::candidatesFollowTheSeedAlone() {
    // A budget that leaves room for two runs of two parameters beside the polish's share.
    constexpr int kBudget = 4000;
    const auto batchesOf = [](unsigned seed) {
        std::vector<std::vector<std::vector<double>>> batches;
        MatchOptions options;
        options.start = {0.9, 0.9};
        options.budget = kBudget;
        options.seed = seed;
        const Result<MatchResult> searched =
            MatchSearch::run(options,
                             [&batches](const std::vector<std::vector<double>>& xs) {
                                 batches.push_back(xs);
                                 return distanceBowl(xs);
                             },
                             {});
        return searched ? batches : std::vector<std::vector<std::vector<double>>>();
    };
    const auto first = batchesOf(3);
    QVERIFY(first.size() > 2);
    QCOMPARE(batchesOf(3), first);
    QVERIFY(batchesOf(4) != first);
    QVERIFY2(int(first.at(1).size()) > MatchSearch::populationSize(2, kBudget),
             qPrintable(QString::number(first.at(1).size())));
}

QTEST_GUILESS_MAIN(TestMatchSearch)
#include "tst_matchsearch.moc"
