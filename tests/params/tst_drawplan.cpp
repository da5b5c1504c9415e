/*
 * Checks that ParamManager's planned draw gives the same bits as drawValue called index by index,
 * and leaves the random generator at the same place. A comparison fills two managers with the same
 * rows, gives both the same seed or the same scripted raw draws, takes three programs' worth of
 * values from each and compares the lists. The remaining tests look at what the plan is built on:
 * how rows are joined into runs, the table of fractions, and whether the rows look alike.
 */
#include "FloatBits.h"
#include "ParamRows.h"
#include "ScriptedDraws.h"

#include "params/ParamManager.h"
#include "params/RandomGenerator.h"

#include <QtTest>

// Lets a whole table of rows be a test data column; QTest stores column values through Qt's
// metatype system.
Q_DECLARE_METATYPE(QVector<ParamSetting>)

namespace {

// The name is the same for every row, so rows made here differ in mode and numbers alone.
ParamSetting setting(eRandomMode mode, float min, float max, float mid = 0.5f, float dev = 0.2f,
                     float val = 0.3f) {
    return paramSetting(QStringLiteral("p"), mode, min, max, mid, dev, val);
}

void fill(ParamManager& model, const QVector<ParamSetting>& rows) {
    // The size is set first because setParam writes into an existing row. It counts rows from 1
    // while the vector counts from 0, hence r + 1 below.
    model.resize(rows.size());
    for (int r = 0; r < rows.size(); ++r)
        model.setParam(r + 1, rows.at(r));
}

// Three programs' values the way the writers take them: one plan, one pass per program. Each value is
// kept with the index it was handed with.
QVector<quint32> drawnByPlan(ParamManager& model, int count) {
    // The plan is made once and used for all three passes, so a pass that altered it or relied on
    // a fresh one would show up as a difference.
    const std::vector<ParamManager::DrawRun> plan = model.drawPlan(count);
    QVector<quint32> values;
    for (int program = 0; program < 3; ++program) {
        // The index goes into the list beside the value's bits, so a right value handed over with
        // the wrong index, or in another order, fails the comparison too.
        model.drawValues(plan, [&values](int i, float v) { values << quint32(i) << bitsOf(v); });
    }
    return values;
}

// The reference list, in the same index and value layout. The count may exceed the number of rows,
// so drawValue is also asked for indexes that have no row.
QVector<quint32> drawnOneByOne(ParamManager& model, int count) {
    QVector<quint32> values;
    for (int program = 0; program < 3; ++program) {
        for (int i = 0; i < count; ++i)
            values << quint32(i) << bitsOf(model.drawValue(i));
    }
    return values;
}

} // namespace

// The writers' one-pass draw of a program gives exactly what drawValue gives parameter by parameter.
class TestDrawPlan : public QObject {
    Q_OBJECT

private slots:
    void sameDrawsAsOneByOne_data() {
        QTest::addColumn<QVector<ParamSetting>>("rows");
        QTest::addColumn<int>("count");
        const QVector<ParamSetting> defaults(500, setting(Uniform, 0.0f, 1.0f));
        QTest::newRow("rebuilt table") << defaults << 500;
        QVector<ParamSetting> bounds;
        // The minimum cycles through 0, 0.1, 0.2 and 0.3 and the maximum through 0.5, 0.6 and 0.7,
        // so no two neighbouring rows share bounds and the minimum stays below the maximum.
        for (int r = 0; r < 60; ++r)
            bounds << setting(Uniform, 0.1f * float(r % 4), 0.5f + 0.1f * float(r % 3));
        QTest::newRow("bounds that change from row to row") << bounds << 60;
        // Covers equal neighbours, all three modes, a mid of 5.0 far outside 0 to 1, and a -0.0
        // bound next to a 0.0 one: these compare equal as floats but differ in their bits.
        const QVector<ParamSetting> mixed{
            setting(Uniform, 0.2f, 0.8f),      setting(Uniform, 0.2f, 0.8f),
            setting(Normal, 0, 1, 0.5f, 0.2f), setting(Constant, 0, 1, 0, 0, 0.7f),
            setting(Uniform, -0.0f, 0.0f),     setting(Uniform, 0.0f, 0.0f),
            setting(Normal, 0, 1, 5.0f, 0.1f), setting(Uniform, 0.2f, 0.8f)};
        QTest::newRow("every method, and minus zero bounds") << mixed << mixed.size();
        QTest::newRow("fewer than the table") << mixed << 3;
        // Asks for 13 values from 8 rows, so indexes 8 to 12 lie beyond the table.
        QTest::newRow("more than the table") << mixed << mixed.size() + 5;
        QTest::newRow("empty table") << QVector<ParamSetting>() << 4;
        QTest::newRow("nothing asked") << mixed << 0;
    }

    void sameDrawsAsOneByOne() {
        QFETCH(QVector<ParamSetting>, rows);
        QFETCH(int, count);
        constexpr int kSeed = 4711;
        ParamManager byPlan(kSeed);
        ParamManager oneByOne(kSeed);
        fill(byPlan, rows);
        fill(oneByOne, rows);
        QCOMPARE(drawnByPlan(byPlan, count), drawnOneByOne(oneByOne, count));
        // Both generators stand at the same place afterwards.
        byPlan.resize(1);
        oneByOne.resize(1);
        byPlan.setParam(1, setting(Uniform, 0.0f, 1.0f));
        oneByOne.setParam(1, setting(Uniform, 0.0f, 1.0f));
        // Equal values above do not prove that equal numbers of raw draws were taken. One more
        // draw from an identical row does: a plan that had used a draw too many would be a step
        // ahead here.
        QCOMPARE(bitsOf(byPlan.drawValue(0)), bitsOf(oneByOne.drawValue(0)));
    }

    // A scripted source is asked draw by draw, as drawValue asks it.
    void scriptedSourceGivesTheSameDraws() {
        const QVector<int> raws{0, 32767, 12000, 20000, 5, 13000, 32766, 1, 9999, 25000, 17, 30000};
        const QVector<ParamSetting> rows{setting(Uniform, 0.2f, 0.8f), setting(Normal, 0, 1, 0.5f, 0.2f),
                                         setting(Constant, 0, 1, 0, 0, 0.7f), setting(Uniform, 0.0f, 1.0f)};
        // Each manager gets its own script, because a script's generators share one position.
        // After the twelve raws, every further draw is 32767 on both sides.
        ScriptedDraws planDraws(raws, 32767);
        ScriptedDraws singleDraws(raws, 32767);
        ParamManager byPlan(planDraws.generator());
        ParamManager oneByOne(singleDraws.generator());
        fill(byPlan, rows);
        fill(oneByOne, rows);
        QCOMPARE(drawnByPlan(byPlan, rows.size()), drawnOneByOne(oneByOne, rows.size()));
        QCOMPARE(planDraws.taken(), singleDraws.taken());
        // Guards against an empty success: two counts of zero would also be equal.
        QVERIFY(planDraws.taken() > 0);
    }

    void planJoinsRowsDrawnAlike() {
        ParamManager model(1);
        fill(model,
             {setting(Uniform, 0.0f, 1.0f), setting(Uniform, 0.0f, 1.0f), setting(Uniform, -0.0f, 1.0f),
              setting(Constant, 0, 1), setting(Normal, 0, 1), setting(Uniform, 0.0f, 1.0f)});
        // Eight values are asked of six rows, so the plan must also cover two indexes without a
        // row.
        const std::vector<ParamManager::DrawRun> plan = model.drawPlan(8);
        QStringList runs;
        for (const ParamManager::DrawRun& run : plan)
            runs << QStringLiteral("%1-%2%3").arg(run.begin).arg(run.end).arg(run.uniform ? " uniform" : "");
        // Runs are half-open. Rows 0 and 1 share bounds and join as 0-2; row 2 stands alone
        // because its minimum is -0.0; constant and normal rows join as 3-5 without the uniform
        // mark, as do the missing rows in 6-8.
        QCOMPARE(runs, QStringList({"0-2 uniform", "2-3 uniform", "3-5", "5-6 uniform", "6-8"}));
    }

    // The table of fractions holds, for every raw draw, the quotient by 32767 in double precision.
    void fractionsAreTheDivision() {
        const float* fractions = RandomGenerator::fractions();
        for (int r = 0; r <= RandomGenerator::kRawMax; ++r) {
            // The division is done in double and rounded to float once, at the end; dividing in
            // float could differ in the last bit.
            const float expected = static_cast<float>(static_cast<double>(r) / 32767.0);
            if (bitsOf(fractions[r]) != bitsOf(expected))
                QFAIL(qPrintable(QStringLiteral("fraction of %1").arg(r)));
        }
        QCOMPARE(bitsOf(fractions[0]), bitsOf(0.0f));
        QCOMPARE(bitsOf(fractions[RandomGenerator::kRawMax]), bitsOf(1.0f));
    }

    void rowsLookAlike_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("changedRow");
        QTest::addColumn<bool>("alike");
        // A changedRow of -1 matches no row, so the settings stay as rebuilt from the names.
        QTest::newRow("empty") << QStringList() << -1 << true;
        QTest::newRow("plain names") << QStringList({"p0", "Gain2", "CUTOFF"}) << -1 << true;
        QTest::newRow("the same words") << QStringList({"unknown name", "unknown name"}) << -1 << true;
        QTest::newRow("different words") << QStringList({"p0", "p 1"}) << -1 << false;
        QTest::newRow("first of several words") << QStringList({"a b", "p1"}) << -1 << false;
        QTest::newRow("punctuation") << QStringList({"p0", "p-1"}) << -1 << false;
        QTest::newRow("beyond ASCII") << QStringList({"p0", QString::fromUtf8("\xc3\xa9")}) << -1 << false;
        QTest::newRow("an empty name") << QStringList({"p0", ""}) << -1 << false;
        QTest::newRow("another setting") << QStringList({"p0", "p1", "p2"}) << 2 << false;
    }

    void rowsLookAlike() {
        QFETCH(QStringList, names);
        QFETCH(int, changedRow);
        QFETCH(bool, alike);
        ParamManager model(1);
        model.resize(names.size());
        for (int r = 0; r < names.size(); ++r) {
            ParamSetting s = ParamManager::rebuildSetting(names.at(r));
            // One differing number in one row is enough to make the answer false, even when all
            // the names are plain.
            if (r == changedRow)
                s.dev = 0.02f;
            model.setParam(r + 1, s);
        }
        QCOMPARE(model.rowsLookAlike(), alike);
    }
};

QTEST_GUILESS_MAIN(TestDrawPlan)
#include "tst_drawplan.moc"
