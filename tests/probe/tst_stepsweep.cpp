/*
 * Checks the parameter sweep at three depths: the rule that turns 201 displayed texts into levels,
 * the count of levels that a plug-in's properties promise, and the whole sweep on loaded plug-ins.
 * The first two work on tables of made-up input. The others load a library into a VstPluginHost,
 * run StepSweep::sweep and compare its ParameterSteps with known counts and texts, or compare the
 * host's values before and after. initTestCase pins amsynth before any of them, and rows on
 * Debian's libraries depend on those being installed.
 */
#include "host/VstPluginHost.h"
#include "probe/StepSweep.h"

#include "TestPaths.h"

#include <QLibrary>
#include <QtTest>

#include <cstring>
#include <memory>

// The display sweep on fixtures whose steps are known and on Debian's plug-ins as they show their own: the
// levels found, each level's value showing its text again, and every value set back after the sweep.
namespace {
const QString kZamTube = realPlugin(QStringLiteral("ZamTube-vst.so"));
const QString kAmsynth = realPlugin(QStringLiteral("amsynth_vst.so"));

// Builds the rows below from run lengths. The lengths of a row have to add up to 201, one text for
// each step from 0 to kSteps, as in 67 + 67 + 67 or 10 + 10 + 181.
QStringList repeated(const QString& text, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << text;
    return out;
}

// The 201 texts of a parameter that shows a number per step: continuous.
QStringList numbered(int runs) {
    QStringList out;
    // Integer division makes the runs: with runs = 65, steps 0 to 3 give 0 (3 * 65 / 201), step 4
    // gives 1 and step 200 gives 64. With runs = 201 the text is the step itself.
    for (int i = 0; i <= StepSweep::kSteps; ++i)
        out << QString::number(i * runs / (StepSweep::kSteps + 1));
    return out;
}

// The sign is part of the text compared: "-12" to "-1", then a bare "0", then "+1" to "+12", 25 in
// all.
QStringList semitones() {
    QStringList out;
    for (int s = -12; s <= 12; ++s)
        out << (s > 0 ? QStringLiteral("+%1").arg(s) : QString::number(s));
    return out;
}

QStringList numbers(const QVector<int>& values) {
    QStringList out;
    for (int v : values)
        out << QString::number(v);
    return out;
}

// QCOMPARE on floats allows a small relative difference, which would let a value that was rounded
// on its way back pass. Comparing the bytes also tells 0.0 from -0.0.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

class TestStepSweep : public QObject {
    Q_OBJECT
    // amsynth stays loaded: unloading it ends its process at exit with its own threads still running.
    std::unique_ptr<QLibrary> pinned;

private slots:
    void initTestCase();
    void levelsOfTexts_data();
    void levelsOfTexts();
    void levelCountOfProperties_data();
    void levelCountOfProperties();
    void findsThePluginsLevels_data();
    void findsThePluginsLevels();
    void amsynthShowsTenSteppedParameters();
    void setsEveryValueBack_data();
    void setsEveryValueBack();
};

// Runs before the test functions, so this handle is held before a VstPluginHost loads and releases
// the library. A missing amsynth is no failure here: the functions that need it decide that for
// themselves.
void TestStepSweep::initTestCase() {
    if (!QFile::exists(kAmsynth))
        return;
    pinned = std::make_unique<QLibrary>(kAmsynth);
    QVERIFY(pinned->load());
}

namespace {
// Fails or skips the test function when library is one of Debian's that is missing.
#define REQUIRE_IF_REAL(library)                                                                             \
    do {                                                                                                     \
        if (!(library).startsWith(QStringLiteral(OXL_PLUGIN_DIR "/")))                                       \
            OXL_REQUIRE_REAL_PLUGIN(library);                                                                \
    } while (false)
} // namespace

void TestStepSweep::levelsOfTexts_data() {
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QVector<float>>("values");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("a switch at the middle")
        << repeated("Off", 100) + repeated("On", 101) << QVector<float>{0, 1} << QStringList{"Off", "On"};
    // Three runs of 67: the middle one from 67 to 133, whose middle is 100 / 200.
    QTest::newRow("three levels") << repeated("a", 67) + repeated("b", 67) + repeated("c", 67)
                                  << QVector<float>{0, 0.5f, 1} << QStringList{"a", "b", "c"};
    // b from 10 to 19: its middle 14.5 / 200.
    QTest::newRow("uneven runs") << repeated("a", 10) + repeated("b", 10) + repeated("c", 181)
                                 << QVector<float>{0, 0.0725f, 1} << QStringList{"a", "b", "c"};
    // y from 50 to 149.
    QTest::newRow("a text that comes back is a level of its own")
        << repeated("x", 50) + repeated("y", 100) + repeated("x", 51) << QVector<float>{0, 0.4975f, 1}
        << QStringList{"x", "y", "x"};
    // One run offers nothing to choose between, so both lists stay empty instead of holding a
    // single level. The 201 empty texts of the next row are one run too.
    QTest::newRow("one text throughout") << repeated("0.5", 201) << QVector<float>{} << QStringList{};
    QTest::newRow("no display") << repeated(QString(), 201) << QVector<float>{} << QStringList{};
    QTest::newRow("a new text at every step") << numbered(201) << QVector<float>{} << QStringList{};
    // The texts hold for three or four steps each, so this is not a new text at every step, yet 65
    // runs are already too many to count as levels.
    QTest::newRow("65 runs, continuous") << numbered(65) << QVector<float>{} << QStringList{};
}

void TestStepSweep::levelsOfTexts() {
    QFETCH(QStringList, shown);
    QVector<float> values;
    QStringList texts;
    StepSweep::levelsOfTexts(shown, &values, &texts);
    QTEST(values, "values");
    QTEST(texts, "texts");
}

// A count of 0 means that the properties tell of no levels. A step of 0 stands for a range without
// a step of its own, which then counts in ones: 0 to 24 gives 25.
void TestStepSweep::levelCountOfProperties_data() {
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("isSwitch");
    QTest::addColumn<bool>("integers");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("count");
    QTest::newRow("not answered") << false << false << false << 0 << 0 << 0 << 0;
    QTest::newRow("answered, nothing told") << true << false << false << 0 << 0 << 0 << 0;
    QTest::newRow("a switch") << true << true << false << 0 << 0 << 0 << 2;
    QTest::newRow("0 to 24") << true << false << true << 0 << 24 << 0 << 25;
    // Both ends count: (12 - -12) / 3 + 1 = 9.
    QTest::newRow("-12 to 12 by 3") << true << false << true << -12 << 12 << 3 << 9;
    // Counting both ends would give 1 here, but a range with a single value is no choice and has
    // to come out as 0.
    QTest::newRow("an empty range") << true << false << true << 5 << 5 << 0 << 0;
    // The distance between the ends is 4294967295, which an int cannot hold. The count has to be
    // worked out in a wider type and held at the largest int instead of wrapping.
    QTest::newRow("the widest range")
        << true << false << true << std::numeric_limits<int>::min() << std::numeric_limits<int>::max() << 0
        << std::numeric_limits<int>::max();
}

void TestStepSweep::levelCountOfProperties() {
    QFETCH(bool, answered);
    QFETCH(int, step);
    // Stays empty for the row that is not answered, which is a different input from properties
    // that were answered with nothing set.
    std::optional<ParamProperties> properties;
    if (answered) {
        ParamProperties p;
        QFETCH(bool, isSwitch);
        QFETCH(bool, integers);
        QFETCH(int, lowest);
        QFETCH(int, highest);
        p.isSwitch = isSwitch;
        p.usesIntegerRange = integers;
        p.minInteger = lowest;
        p.maxInteger = highest;
        p.usesIntegerStep = step > 0;
        p.stepInteger = step;
        properties = p;
    }
    QTEST(StepSweep::levelCount(properties), "count");
}

// index is the parameter's position in the plug-in and count its expected number of levels, with 0
// for a continuous one. The fixture rows cover levels known by texts, by properties and by both.
void TestStepSweep::findsThePluginsLevels_data() {
    QTest::addColumn<QString>("library");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    // Empty: the texts are not checked one by one.
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("a switch, confirmed by its properties")
        << fixturePlugin("fx_switch") << 0 << 2 << QStringList{"Sine", "Square"};
    QTest::newRow("the continuous parameter it shapes")
        << fixturePlugin("fx_switch") << 1 << 0 << QStringList();
    QTest::newRow("25 levels by their texts alone")
        << fixturePlugin("fx_transpose") << 0 << 25 << semitones();
    QTest::newRow("continuous cents") << fixturePlugin("fx_transpose") << 1 << 0 << QStringList();
    // The texts are numbers at every step: the properties give the levels, at k / 24.
    QTest::newRow("25 levels by the properties alone")
        << fixturePlugin("fx_transpose_props") << 0 << 25 << QStringList();
    QTest::newRow("three decimals") << fixturePlugin("fx_params") << 0 << 0 << QStringList();
    QTest::newRow("ZamTube's Tone Stack Mode") << kZamTube << 4 << 25 << QStringList();
    QTest::newRow("ZamTube's Insane Boost") << kZamTube << 6 << 2 << QStringList{"0.000000", "1.000000"};
    QTest::newRow("ZamTube's Tube Drive") << kZamTube << 0 << 0 << QStringList();
    QTest::newRow("amsynth's osc1_waveform") << kAmsynth << 4 << 5 << numbers({0, 1, 2, 3, 4});
    QTest::newRow("amsynth's lfo_waveform") << kAmsynth << 16 << 7 << numbers({0, 1, 2, 3, 4, 5, 6});
    // The texts are powers of two from 2^-3 to 2^4, so the levels are found by where the text
    // changes and not by evenly spaced numbers.
    QTest::newRow("amsynth's osc2_range")
        << kAmsynth << 17 << 8 << QStringList{"0.125", "0.25", "0.5", "1", "2", "4", "8", "16"};
    QTest::newRow("amsynth's keyboard_mode") << kAmsynth << 32 << 3 << numbers({0, 1, 2});
    QTest::newRow("amsynth's osc2_pitch") << kAmsynth << 33 << 25 << QStringList();
    QTest::newRow("amsynth's osc2_sync") << kAmsynth << 30 << 2 << numbers({0, 1});
    QTest::newRow("amsynth's filter_cutoff") << kAmsynth << 11 << 0 << QStringList();
}

// Each level found is one the plug-in has: its value, set, shows its text again, the values ascend from 0
// to 1, and no two levels in a row show the same text.
void TestStepSweep::findsThePluginsLevels() {
    QFETCH(QString, library);
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(QStringList, texts);
    REQUIRE_IF_REAL(library);
    VstPluginHost host;
    QCOMPARE(host.load(library), 0);
    const ParameterSteps steps = StepSweep::sweep(host);
    // The sweep keeps an entry for continuous parameters too, with empty lists, so a parameter's
    // index can be used directly in levels and texts.
    QCOMPARE(steps.count(), host.numParams());
    const QVector<float> values = steps.levels.at(index);
    QCOMPARE(values.size(), count);
    QCOMPARE(steps.texts.at(index).size(), count);
    if (!texts.isEmpty())
        QCOMPARE(steps.texts.at(index), texts);
    // first() and last() need a list that is not empty, so a continuous parameter is done once its
    // sizes have matched 0.
    if (count == 0)
        return;
    QCOMPARE(values.first(), 0.0f);
    QCOMPARE(values.last(), 1.0f);
    for (int k = 0; k < count; ++k) {
        if (k > 0) {
            QVERIFY(values.at(k) > values.at(k - 1));
            QVERIFY(steps.texts.at(index).at(k) != steps.texts.at(index).at(k - 1));
        }
        // Asks the plug-in again instead of trusting the sweep's record: a level's value that lay
        // just outside its run would show a neighbour's text here.
        host.setParameter(index, values.at(k));
        QCOMPARE(host.paramDisplay(index), steps.texts.at(index).at(k));
    }
}

// Every stepped parameter amsynth shows, with its count of levels; the other 31 are continuous (its
// osc_mix_mode and portamento_mode show a number at every step).
void TestStepSweep::amsynthShowsTenSteppedParameters() {
    OXL_REQUIRE_REAL_PLUGIN(kAmsynth);
    VstPluginHost host;
    QCOMPARE(host.load(kAmsynth), 0);
    const ParameterSteps steps = StepSweep::sweep(host);
    // Comparing whole maps catches a stepped parameter that is missing, one too many, or one with
    // the wrong count, and a failure is not tied to the first index that differs.
    QMap<int, int> stepped;
    for (int i = 0; i < steps.count(); ++i)
        if (steps.isStepped(i))
            stepped.insert(i, steps.levels.at(i).size());
    const QMap<int, int> shown{{4, 5},  {13, 5},  {16, 7}, {17, 8}, {30, 2},
                               {32, 3}, {33, 25}, {34, 5}, {35, 2}, {36, 3}};
    QCOMPARE(stepped, shown);
    QCOMPARE(steps.count(), 41);
}

void TestStepSweep::setsEveryValueBack_data() {
    QTest::addColumn<QString>("library");
    QTest::newRow("switch fixture") << fixturePlugin("fx_switch");
    QTest::newRow("transpose fixture, properties") << fixturePlugin("fx_transpose_props");
    QTest::newRow("ZamTube") << kZamTube;
    QTest::newRow("amsynth") << kAmsynth;
}

// Values off the sweep's grid come back to the very bits they held.
void TestStepSweep::setsEveryValueBack() {
    QFETCH(QString, library);
    REQUIRE_IF_REAL(library);
    VstPluginHost host;
    QCOMPARE(host.load(library), 0);
    const int count = host.numParams();
    QVector<float> before(count);
    for (int i = 0; i < count; ++i) {
        // Gives seven values in turn, from 0.1013 for i = 0 to about 0.787 for i = 6. None is a
        // multiple of 1/200: 0.1013 * 200 is 20.26. A value left on the sweep's grid would
        // therefore show.
        host.setParameter(i, 0.1f + 0.8f * float(i % 7) / 7.0f + 0.0013f);
        // Reads the value back because a plug-in may store something other than what it was given.
        // What it holds before the sweep is what has to return.
        before[i] = host.getParameter(i);
    }
    // The steps found are dropped, as this test is about what the sweep leaves behind in the host.
    StepSweep::sweep(host);
    for (int i = 0; i < count; ++i)
        QVERIFY2(sameBits(host.getParameter(i), before.at(i)),
                 qPrintable(QStringLiteral("parameter %1: %2, was %3")
                                .arg(i)
                                .arg(double(host.getParameter(i)))
                                .arg(double(before.at(i)))));
}

QTEST_GUILESS_MAIN(TestStepSweep)
#include "tst_stepsweep.moc"
