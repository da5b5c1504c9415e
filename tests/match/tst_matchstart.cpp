/*
 * Builds small recipes by hand, passes each with a list of current values to MatchStart::of, and
 * compares what comes out with the expected columns of the row. fixed() has a value for every
 * parameter, while moving() and start() run in step and cover just the parameters to search.
 * valuesOf() then goes the other way, from a point back to a whole program. A recipe with nothing
 * to search must give a message instead.
 */
#include "match/MatchStart.h"
#include "recipe/Recipe.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

// Where a match starts, from a recipe and the plug-in's current values: which parameters are fixed at
// which values, which move, and from where.
namespace {
using Method = RecipeParameter::Method;

// A held parameter, Locked or Constant, takes its value; a Normal one starts from mid. A Uniform
// one uses neither and starts from the current value.
RecipeParameter parameter(int index, Method method, float value = 0.0f, float mid = 0.5f) {
    RecipeParameter p;
    p.index = index;
    p.method = method;
    p.value = value;
    p.mid = mid;
    return p;
}
} // namespace

// Needed before addColumn and QFETCH can carry these types, and it has to stand outside any
// namespace.
Q_DECLARE_METATYPE(QVector<RecipeParameter>)
Q_DECLARE_METATYPE(std::vector<double>)

class TestMatchStart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {}

    void fixesTheHeldAndStartsTheRest_data() {
        QTest::addColumn<QVector<RecipeParameter>>("parameters");
        QTest::addColumn<QVector<float>>("current");
        // For a moving parameter this is the current value as it came, even when it is out of
        // range or not a number.
        QTest::addColumn<QVector<float>>("fixed");
        QTest::addColumn<QVector<int>>("moving");
        QTest::addColumn<std::vector<double>>("start");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("everything moves, from the current values")
            << QVector<RecipeParameter>{parameter(0, Method::Uniform), parameter(1, Method::Uniform)}
            << QVector<float>{0.25f, 0.75f} << QVector<float>{0.25f, 0.75f} << QVector<int>{0, 1}
            << std::vector<double>{0.25, 0.75};
        // Only index 1 moves, so the start has a single entry. It is written double(0.4f) because
        // the vectors are compared exactly and 0.4f widened is not the double 0.4.
        QTest::newRow("a lock and a constant held at their values")
            << QVector<RecipeParameter>{parameter(0, Method::Locked, 0.9f), parameter(1, Method::Uniform),
                                        parameter(2, Method::Constant, 0.1f)}
            << QVector<float>{0.2f, 0.4f, 0.6f} << QVector<float>{0.9f, 0.4f, 0.1f} << QVector<int>{1}
            << std::vector<double>{double(0.4f)};
        QTest::newRow("around a preset: from the normal mid, not the plug-in's value")
            << QVector<RecipeParameter>{parameter(0, Method::Normal, 0.0f, 0.8f),
                                        parameter(1, Method::Locked, 0.3f)}
            << QVector<float>{0.1f, 0.5f} << QVector<float>{0.1f, 0.3f} << QVector<int>{0}
            << std::vector<double>{double(0.8f)};
        // The start becomes 0 for -0.5, 0.5 for the NaN and 1 for the mid of 1.5, while the fixed
        // values keep -0.5 and NaN untouched.
        QTest::newRow("values out of range start clamped, not a number in the middle")
            << QVector<RecipeParameter>{parameter(0, Method::Uniform), parameter(1, Method::Uniform),
                                        parameter(2, Method::Normal, 0.0f, 1.5f)}
            << QVector<float>{-0.5f, nan, 0.0f} << QVector<float>{-0.5f, nan, 0.0f} << QVector<int>{0, 1, 2}
            << std::vector<double>{0.0, 0.5, 1.0};
    }
    void fixesTheHeldAndStartsTheRest() {
        QFETCH(QVector<RecipeParameter>, parameters);
        QFETCH(QVector<float>, current);
        QFETCH(QVector<float>, fixed);
        QFETCH(QVector<int>, moving);
        QFETCH(std::vector<double>, start);
        Recipe recipe;
        recipe.parameters = parameters;
        const Result<MatchStart> made = MatchStart::of(recipe, current);
        QVERIFY2(made, qPrintable(made.message()));
        QCOMPARE(made.value().moving(), moving);
        QCOMPARE(made.value().start(), start);
        QCOMPARE(made.value().fixed().size(), fixed.size());
        // NaN equals nothing, itself included, so a place where both are NaN needs a test of its
        // own.
        for (int i = 0; i < fixed.size(); ++i)
            QVERIFY2(made.value().fixed()[i] == fixed[i] ||
                         (std::isnan(fixed[i]) && std::isnan(made.value().fixed()[i])),
                     qPrintable(QString::number(i)));
        // A point puts its values in the moving places alone.
        std::vector<double> point;
        // Gives 0.05, 0.1, 0.15 in turn, all different, so that a value put in another's place
        // shows.
        for (int k = 0; k < moving.size(); ++k)
            point.push_back(0.05 * (k + 1));
        const QVector<float> values = made.value().valuesOf(point);
        for (int i = 0; i < fixed.size(); ++i) {
            // k is the place in the point and i the place in the program. In the row with the
            // lock, i = 1 gives k = 0 and takes 0.05, while 0 and 2 give -1 and keep 0.9 and 0.1.
            const int k = moving.indexOf(i);
            if (k >= 0)
                QCOMPARE(values[i], float(point[size_t(k)]));
            else
                QCOMPARE(values[i], fixed[i]);
        }
    }

    // One of each held method, so both count as not moving.
    void refusesWhenNothingMoves() {
        Recipe recipe;
        recipe.parameters = {parameter(0, Method::Locked, 0.2f), parameter(1, Method::Constant, 0.4f)};
        const Result<MatchStart> made = MatchStart::of(recipe, {0.5f, 0.5f});
        QVERIFY(!made);
        QCOMPARE(made.message(), QStringLiteral("every parameter is locked: nothing to search"));
    }
};

QTEST_GUILESS_MAIN(TestMatchStart)
#include "tst_matchstart.moc"
