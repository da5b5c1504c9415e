/*
 * Tests a random number class both with chosen raw integers and with real seeded sequences. In the
 * scripted tests a ScriptedDraws object feeds its list to RandomGenerator through source(), and
 * taken() then shows how many raw values one result used up. Floating-point results are mostly
 * compared by their bits, so the rounding steps and the sign of zero count as part of the expected
 * behaviour. The remaining tests draw from seeded generators and check the exact sequence, the raw
 * range and the statistical shape.
 */
#include "FloatBits.h"
#include "ScriptedDraws.h"

#include "params/RandomGenerator.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

const double kInf = std::numeric_limits<double>::infinity();
// -ln(12055 / 32767), the largest exponential draw the bell-shaped routine accepts, and twice it.
const double kLargestAccepted = 0x1.fff8734188fb5p-1;
// Only the exponent differs from the constant above, so the doubling is exact. 32767 / 12055 is
// about 2.718125, just under e, which puts the logarithm at about 0.99994 and this value at about
// 1.99988.
const double kLargestResult = 0x1.fff8734188fb5p+0;
} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for its
// namesake, which then runs once per row, so the two names must stay matched, and so must the
// column names and types given to addColumn and QFETCH.
class TestRandomGenerator : public QObject {
    Q_OBJECT
private slots:
    void builtInGeneratorDrawsTheKnownSequence_data();
    void builtInGeneratorDrawsTheKnownSequence();
    void builtInGeneratorSpansFifteenBits();
    void uniform_data();
    void uniform();
    void exponential_data();
    void exponential();
    void standardNormalForcedDraws_data();
    void standardNormalForcedDraws();
    void standardNormalAcceptsExactlyTheDrawsUpToOne();
    void standardNormalShape();
    void normal_data();
    void normal();
    void normalOfInfiniteZWithoutSpreadIsNotANumber();
};

void TestRandomGenerator::builtInGeneratorDrawsTheKnownSequence_data() {
    QTest::addColumn<int>("seed");
    QTest::addColumn<QVector<int>>("expected");
    // The sequences the Windows C runtime's rand() gives after srand(seed).
    QTest::newRow("seed 1") << 1
                            << QVector<int>{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    QTest::newRow("seed 0") << 0
                            << QVector<int>{38, 7719, 21238, 2437, 8855, 11797, 8365, 32285, 10450, 30612};
}

void TestRandomGenerator::builtInGeneratorDrawsTheKnownSequence() {
    QFETCH(int, seed);
    QFETCH(QVector<int>, expected);
    RandomGenerator generator(seed);
    QVector<int> drawn;
    for (int i = 0; i < expected.size(); ++i)
        drawn << generator.raw();
    QCOMPARE(drawn, expected);

    // The same seed starts the same sequence again.
    RandomGenerator again(seed);
    QCOMPARE(again.raw(), expected.first());
}

// A million draws over 32768 possible values is about 30 for each, enough to expect both ends to
// turn up. The seed is fixed, so every run sees the same draws.
void TestRandomGenerator::builtInGeneratorSpansFifteenBits() {
    RandomGenerator generator(86399);
    // Each extreme starts at the opposite end of the range, so the first draw already replaces it
    // or equals it.
    int lowest = RandomGenerator::kRawMax;
    int highest = 0;
    for (int i = 0; i < 1000000; ++i) {
        const int r = generator.raw();
        lowest = qMin(lowest, r);
        highest = qMax(highest, r);
    }
    QCOMPARE(lowest, 0);
    QCOMPARE(highest, 32767);
}

void TestRandomGenerator::uniform_data() {
    QTest::addColumn<int>("raw");
    QTest::addColumn<float>("a");
    QTest::addColumn<float>("b");
    QTest::addColumn<quint32>("expected");

    QTest::newRow("raw 0 gives a") << 0 << 0.25f << 0.75f << bitsOf(0.25f);
    QTest::newRow("raw 32767 gives b") << 32767 << 0.25f << 0.75f << bitsOf(0.75f);
    // The upper bound has to come out exactly, even though 0.2 has no exact float representation.
    QTest::newRow("raw 32767 up to 0.2") << 32767 << 0.0f << 0.2f << bitsOf(0.2f);
    QTest::newRow("equal bounds") << 12345 << 0.6f << 0.6f << bitsOf(0.6f);
    // Reversed bounds are not swapped: raw 0 still gives a and raw 32767 still gives b.
    QTest::newRow("a above b, raw 0") << 0 << 0.75f << 0.25f << bitsOf(0.75f);
    QTest::newRow("a above b, raw 32767") << 32767 << 0.75f << 0.25f << bitsOf(0.25f);
    // The divisor is 32767, not 32768, so 16384 lands at about 0.50001526 instead of 0.5. The
    // expected bits are 0.5 plus 2^-16.
    QTest::newRow("just above the middle") << 16384 << 0.0f << 1.0f << quint32(0x3f000100);
    QTest::newRow("inside") << 10000 << 0.1f << 0.9f << quint32(0x3eb0342d);
    // One rounding in double precision would give 0x3ddd0021: the product and the sum are rounded apart.
    QTest::newRow("rounded step by step") << 324 << 0.1f << 0.9f << quint32(0x3ddd0020);
}

void TestRandomGenerator::uniform() {
    QFETCH(int, raw);
    QFETCH(float, a);
    QFETCH(float, b);
    QFETCH(quint32, expected);
    ScriptedDraws draws({raw});
    RandomGenerator generator(draws.source());
    const float value = generator.uniform(a, b);
    // QCOMPARE on two floats allows a small relative difference, which would hide a change in the
    // last bit; comparing the bit patterns does not.
    QCOMPARE(bitsOf(value), expected);
    QCOMPARE(draws.taken(), 1);
}

void TestRandomGenerator::exponential_data() {
    QTest::addColumn<int>("raw");
    QTest::addColumn<double>("rate");
    QTest::addColumn<quint64>("expected");

    QTest::newRow("raw 0 is infinite") << 0 << 1.0 << bitsOf(kInf);
    // -ln(1) is a negative zero.
    QTest::newRow("raw 32767 is zero") << 32767 << 1.0 << bitsOf(-0.0);
    QTest::newRow("raw 12055") << 12055 << 1.0 << bitsOf(kLargestAccepted);
    // Dividing by the rate of 2 only lowers the binary exponent from -1 to -2, so the digits match
    // those of kLargestAccepted.
    QTest::newRow("rate 2 halves it") << 12055 << 2.0 << bitsOf(0x1.fff8734188fb5p-2);
}

void TestRandomGenerator::exponential() {
    QFETCH(int, raw);
    QFETCH(double, rate);
    QFETCH(quint64, expected);
    ScriptedDraws draws({raw});
    RandomGenerator generator(draws.source());
    // Bits are compared because -0.0 == 0.0 holds, so an ordinary comparison could not tell the
    // zero row's sign.
    QCOMPARE(bitsOf(generator.exponential(rate)), expected);
    QCOMPARE(draws.taken(), 1);
}

void TestRandomGenerator::standardNormalForcedDraws_data() {
    QTest::addColumn<QVector<int>>("script");
    QTest::addColumn<quint64>("expected");

    QTest::newRow("largest accepted, odd sign") << QVector<int>{12055, 1} << bitsOf(kLargestResult);
    QTest::newRow("largest accepted, even sign") << QVector<int>{12055, 0} << bitsOf(-kLargestResult);
    // 12054 is the nearest miss: -ln(12054 / 32767) is about 1.000025, just over 1. The three
    // rejected values take no sign draw; only the accepted 12055 is followed by one, the odd 7,
    // which makes the result positive.
    QTest::newRow("rejections first") << QVector<int>{1, 12054, 6000, 12055, 7} << bitsOf(kLargestResult);
    // The exponential draw of 32767 is -0.0, which an even sign draw turns into +0.0.
    QTest::newRow("zero, even sign") << QVector<int>{32767, 32766} << bitsOf(0.0);
    QTest::newRow("zero, odd sign") << QVector<int>{32767, 32767} << bitsOf(-0.0);
    // Raw 0 ends the loop despite its infinite exponential draw: the script holds just that value
    // and the sign draw, and both must be used.
    QTest::newRow("infinite, odd sign") << QVector<int>{0, 3} << bitsOf(kInf);
    QTest::newRow("infinite, even sign") << QVector<int>{0, 2} << bitsOf(-kInf);
}

void TestRandomGenerator::standardNormalForcedDraws() {
    QFETCH(QVector<int>, script);
    QFETCH(quint64, expected);
    ScriptedDraws draws(script);
    RandomGenerator generator(draws.source());
    QCOMPARE(bitsOf(generator.standardNormal()), expected);
    QCOMPARE(draws.taken(), script.size());
    QCOMPARE(draws.overruns(), 0);
}

void TestRandomGenerator::standardNormalAcceptsExactlyTheDrawsUpToOne() {
    // Starts at 1 because raw 0 gives an infinite result, which the bound on z below would report
    // as a failure.
    for (int r = 1; r <= RandomGenerator::kRawMax; ++r) {
        // A rejected r is followed by 32767 (x = 0, accepted); then comes the sign draw.
        ScriptedDraws draws({r, 32767, 1});
        RandomGenerator generator(draws.source());
        const double z = generator.standardNormal();
        // An accepted r uses two values, itself and 32767 as the odd sign draw. A rejected r uses
        // all three, so the count alone tells the cases apart.
        const bool accepted = draws.taken() == 2;
        if (accepted != (r >= 12055))
            QFAIL(
                qPrintable(QStringLiteral("raw draw %1 %2").arg(r).arg(accepted ? "accepted" : "rejected")));
        // Written as a negated comparison so that a NaN fails too.
        if (!(std::fabs(z) < 2.0))
            QFAIL(qPrintable(QStringLiteral("raw draw %1 gave %2").arg(r).arg(z)));
    }
}

void TestRandomGenerator::standardNormalShape() {
    // A real seeded generator behind a counter, to learn how many passes the rejection loop made.
    RandomGenerator inner(4242);
    qint64 rawDraws = 0;
    // The lambda holds references to inner and rawDraws, so both must be declared before the
    // generator and outlive its last draw.
    RandomGenerator generator([&inner, &rawDraws]() {
        ++rawDraws;
        return inner.raw();
    });

    const int count = 200000;
    double sum = 0.0;
    double sumOfSquares = 0.0;
    int positive = 0;
    int nearZero = 0;
    int nearEdge = 0;
    double largest = 0.0;
    int infinite = 0;
    for (int i = 0; i < count; ++i) {
        const double z = generator.standardNormal();
        // A raw 0 in the exponential step gives an infinity, about once in 32768 passes.
        if (std::isinf(z)) {
            // Infinities are counted but kept out of the totals, since a single one would spoil
            // the mean, the deviation and the largest value.
            ++infinite;
            continue;
        }
        largest = qMax(largest, std::fabs(z));
        sum += z;
        sumOfSquares += z * z;
        if (z > 0.0)
            ++positive;
        if (std::fabs(z) < 0.2)
            ++nearZero;
        if (std::fabs(z) > 1.8)
            ++nearEdge;
    }
    QVERIFY(largest < 2.0);
    QVERIFY(largest > 1.99);

    // 200000 results need about 316000 passes, so roughly ten infinities are expected; 40 leaves a
    // wide margin.
    QVERIFY2(infinite < 40, qPrintable(QString::number(infinite)));

    const int finite = count - infinite;
    const double mean = sum / finite;
    const double deviation = std::sqrt(sumOfSquares / finite - mean * mean);
    QVERIFY2(std::fabs(mean) < 0.02, qPrintable(QString::number(mean)));
    QVERIFY2(std::fabs(double(positive) / finite - 0.5) < 0.01, qPrintable(QString::number(positive)));
    // 1.008 follows from the shape: for an exponential draw x cut off at 1, the mean of x * x is
    // about 0.254, and doubling x makes that about 1.016, whose square root is 1.008.
    QVERIFY2(std::fabs(deviation - 1.008) < 0.01, qPrintable(QString::number(deviation)));
    // Densest near 0: the bands of the same width at the middle and at the edges hold about
    // 15 % and 6 % of the draws.
    QVERIFY2(nearZero > 2 * nearEdge, qPrintable(QStringLiteral("%1 %2").arg(nearZero).arg(nearEdge)));

    // Each result takes its passes plus one sign draw; 20713 of the 32768 raw values end the loop.
    const double passes = double(rawDraws - count);
    // One result per accepted pass, so this ratio should be near 0.632.
    const double acceptance = count / passes;
    QVERIFY2(std::fabs(acceptance - 20713.0 / 32768.0) < 0.01, qPrintable(QString::number(acceptance)));
}

void TestRandomGenerator::normal_data() {
    QTest::addColumn<QVector<int>>("script");
    QTest::addColumn<float>("mid");
    QTest::addColumn<float>("dev");
    QTest::addColumn<quint32>("expected");

    QTest::newRow("upper edge") << QVector<int>{12055, 1} << 0.5f << 0.1f << quint32(0x3f333272);
    QTest::newRow("lower edge") << QVector<int>{12055, 0} << 0.5f << 0.1f << quint32(0x3e999b1c);
    // Computed in single precision it would be 0x3ee14394.
    QTest::newRow("rounded once") << QVector<int>{12057, 1} << 0.3f << 0.07f << quint32(0x3ee14395);
    // A zero dev must return mid bit for bit when z is finite.
    QTest::newRow("no spread gives mid") << QVector<int>{12055, 1} << 0.3f << 0.0f << bitsOf(0.3f);
    // The result is about 5.2, well above 1, and must come back as it is. The expected value
    // widens 0.1f to double, because the double literal 0.1 is a slightly different number.
    QTest::newRow("not clamped") << QVector<int>{12055, 1} << 5.0f << 0.1f
                                 << bitsOf(float(5.0 + kLargestResult * double(0.1f)));
    QTest::newRow("infinite z") << QVector<int>{0, 1} << 0.5f << 0.1f
                                << bitsOf(std::numeric_limits<float>::infinity());
    // A negative dev is used with its sign, so a positive infinite z ends up at negative infinity.
    QTest::newRow("infinite z, negative dev")
        << QVector<int>{0, 1} << 0.5f << -0.1f << bitsOf(-std::numeric_limits<float>::infinity());
}

void TestRandomGenerator::normal() {
    QFETCH(QVector<int>, script);
    QFETCH(float, mid);
    QFETCH(float, dev);
    QFETCH(quint32, expected);
    ScriptedDraws draws(script);
    RandomGenerator generator(draws.source());
    const float value = generator.normal(mid, dev);
    // On failure the message shows the value in decimal and as eight hex digits, ready to set
    // against the bit patterns in the table.
    QVERIFY2(bitsOf(value) == expected,
             qPrintable(
                 QStringLiteral("%1 (0x%2)").arg(double(value)).arg(bitsOf(value), 8, 16, QLatin1Char('0'))));
    QCOMPARE(draws.taken(), script.size());
}

// Infinity times a zero dev is NaN, and adding mid keeps it so. NaN has many bit patterns, so this
// case uses isnan instead of a row in the table above.
void TestRandomGenerator::normalOfInfiniteZWithoutSpreadIsNotANumber() {
    ScriptedDraws draws({0, 1});
    RandomGenerator generator(draws.source());
    QVERIFY(std::isnan(generator.normal(0.5f, 0.0f)));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRandomGenerator)
#include "tst_randomgenerator.moc"
