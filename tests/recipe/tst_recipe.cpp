/*
 * Tests recipes without loading a plug-in. Most tests start from the same hand-made recipe of four
 * parameters and change their own copy to reach the case they need. Sampler results are checked
 * against ParamManager running on an equal seed, or against a counted raw sequence, so both the
 * values and the number of raw draws matter. The lock patterns are run over tables of parameter
 * names, with near misses beside the names that must lock.
 */
#include "params/ParamManager.h"
#include "params/RandomGenerator.h"
#include "recipe/LearntValues.h"
#include "recipe/Recipe.h"
#include "recipe/RecipeOptions.h"
#include "recipe/RecipeSampler.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

// The recipe itself: its JSON form read back whole, the default lock pattern, the sampler's draws beside
// the window's table, and what a set of programs teaches.
namespace {
// Gives each of the four methods one parameter, so a test that walks the list covers them all.
Recipe sampleRecipe() {
    Recipe r;
    r.plugin.name = QStringLiteral("Some Synth");
    r.plugin.fxId = QStringLiteral("SmSy");
    r.plugin.fxVersion = 1200;
    r.plugin.numParams = 4;
    r.plugin.isChunk = true;
    r.parameters.resize(4);
    for (int i = 0; i < 4; ++i) {
        r.parameters[i].index = i;
        r.parameters[i].name = QStringLiteral("P %1").arg(i);
    }
    // The method is left as constructed; the tests rely on that being Uniform.
    r.parameters[0].min = 0.1f;
    r.parameters[0].max = 0.7f;
    r.parameters[1].method = RecipeParameter::Method::Normal;
    r.parameters[1].mid = 0.3f;
    r.parameters[1].dev = 0.1f;
    r.parameters[2].method = RecipeParameter::Method::Constant;
    // This value and the third below have no short decimal form, so JSON written with too few
    // digits reads back as a different float. Nine significant digits are enough for any float.
    r.parameters[2].value = 0.123456789f;
    r.parameters[3].method = RecipeParameter::Method::Locked;
    r.parameters[3].value = 1.0f / 3.0f;
    return r;
}

bool sameParameter(const RecipeParameter& a, const RecipeParameter& b) {
    if (a.index != b.index || a.name != b.name || a.method != b.method)
        return false;
    // Only the fields the method uses are compared; the others may differ after a round trip. The
    // comparison is exact, so a lost last bit counts as a difference.
    switch (a.method) {
    case RecipeParameter::Method::Uniform:
        return a.min == b.min && a.max == b.max;
    case RecipeParameter::Method::Normal:
        return a.mid == b.mid && a.dev == b.dev;
    // Constant and Locked both keep their number in value.
    default:
        return a.value == b.value;
    }
}

// Whether the lock pattern, valid and case-insensitive as the builder takes it, locks the name.
bool locks(const char* pattern, const QString& name) {
    // The match may lie anywhere in the name, so the pattern itself has to say where a word begins
    // and ends. An invalid pattern locks nothing and so fails the rows that expect a lock.
    const QRegularExpression expression(QLatin1String(pattern), QRegularExpression::CaseInsensitiveOption);
    return expression.isValid() && expression.match(name).hasMatch();
}
} // namespace

class TestRecipe : public QObject {
    Q_OBJECT
private slots:
    void jsonRoundTrip();
    void defaultLockPattern_data();
    void defaultLockPattern();
    void tuningLockPattern_data();
    void tuningLockPattern();
    void samplerDrawsAsTheWindow();
    void samplerRestartsWithAFreshGenerator();
    void samplerClampsAndLockedTakesNoDraw();
    void learntRules();
};

void TestRecipe::jsonRoundTrip() {
    const Recipe written = sampleRecipe();
    Recipe read;
    QString error;
    QVERIFY2(Recipe::fromJson(written.toJson(), QStringLiteral("r.json"), &read, &error), qPrintable(error));
    QCOMPARE(read.plugin.name, written.plugin.name);
    QCOMPARE(read.plugin.fxId, written.plugin.fxId);
    QCOMPARE(read.plugin.fxVersion, written.plugin.fxVersion);
    QCOMPARE(read.plugin.numParams, written.plugin.numParams);
    QCOMPARE(read.plugin.isChunk, written.plugin.isChunk);
    QCOMPARE(read.parameters.size(), written.parameters.size());
    for (int i = 0; i < written.parameters.size(); ++i)
        QVERIFY2(sameParameter(read.parameters.at(i), written.parameters.at(i)),
                 qPrintable(QString::number(i)));

    // Entries may come in any order; each lands at its index.
    QByteArray json = written.toJson();
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    QJsonArray reversed;
    // Prepending turns the order 0, 1, 2, 3 into 3, 2, 1, 0.
    for (const QJsonValue& v : root.value(QStringLiteral("parameters")).toArray())
        reversed.prepend(v);
    QJsonObject shuffled = root;
    shuffled.insert(QStringLiteral("parameters"), reversed);
    QVERIFY(Recipe::fromJson(QJsonDocument(shuffled).toJson(), QStringLiteral("r.json"), &read, &error));
    // A reader that went by position would put "P 0" here.
    QVERIFY(sameParameter(read.parameters.at(3), written.parameters.at(3)));
}

void TestRecipe::defaultLockPattern_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("locked");
    QTest::newRow("master tune") << "Master Tune" << true;
    QTest::newRow("master_vol") << "master_vol" << true;
    QTest::newRow("output level") << "Output Level" << true;
    QTest::newRow("out") << "OUT" << true;
    // A digit ends a word, as the underscore does in "master_vol".
    QTest::newRow("gain with a number") << "Gain2" << true;
    QTest::newRow("volume") << "Volume" << true;
    QTest::newRow("bypass") << "Bypass" << true;
    QTest::newRow("dry/wet") << "Dry/Wet" << true;
    QTest::newRow("reverb_wet") << "reverb_wet" << true;
    QTest::newRow("fine tuning") << "Fine Tuning" << true;
    QTest::newRow("cutoff") << "Cutoff" << false;
    // From here the names hold a locking word only as part of a longer one: "tune" in detune,
    // "out" in Outer, "gain" in Against, "master" in Mastering.
    QTest::newRow("detune") << "osc2_detune" << false;
    QTest::newRow("outer") << "Outer Ring" << false;
    QTest::newRow("vocal") << "Vocal Formant" << false;
    QTest::newRow("again") << "Against" << false;
    QTest::newRow("mastering") << "Mastering" << false;
}

void TestRecipe::defaultLockPattern() {
    QFETCH(QString, name);
    // Compares the result with the row's "locked" column.
    QTEST(locks(RecipeOptions::kDefaultLockPattern, name), "locked");
}

// match's locks: what moves the note a program plays, and nothing that only shapes its sound.
void TestRecipe::tuningLockPattern_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("locked");
    QTest::newRow("tuning") << "Tuning" << true;
    QTest::newRow("master tune") << "Master Tune" << true;
    QTest::newRow("octave") << "Octave" << true;
    QTest::newRow("amsynth's range") << "osc2_range" << true;
    QTest::newRow("amsynth's pitch") << "osc2_pitch" << true;
    QTest::newRow("coarse") << "Osc 1 Coarse" << true;
    QTest::newRow("semitones") << "Osc2 Semitones" << true;
    // Needs both parts: neither "Freq" alone nor "filter_mod_amount" locks, as the rows below
    // show.
    QTest::newRow("pitch modulation") << "freq_mod_amount" << true;
    QTest::newRow("vibrato") << "Vibrato Depth" << true;
    // The rows from here on set the limits. The range and pitch of an oscillator lock, but "LFO
    // Range" and a bare "Pitch" do not, so single words are not enough. "master_vol" is locked by
    // the default pattern but not by this one.
    QTest::newRow("detune") << "osc2_detune" << false;
    QTest::newRow("bare pitch") << "Pitch" << false;
    QTest::newRow("transpose") << "Transpose" << false;
    QTest::newRow("volume") << "master_vol" << false;
    QTest::newRow("cutoff modulation") << "filter_mod_amount" << false;
    QTest::newRow("oscillator mix") << "osc_mix" << false;
    QTest::newRow("lfo range") << "LFO Range" << false;
    QTest::newRow("frequency") << "Freq" << false;
}

void TestRecipe::tuningLockPattern() {
    QFETCH(QString, name);
    QTEST(locks(RecipeOptions::kTuningLockPattern, name), "locked");
}

// Uniform, normal and constant rows draw what the window's table draws, from the same raw sequence.
void TestRecipe::samplerDrawsAsTheWindow() {
    Recipe recipe = sampleRecipe();
    // Replaces the locked parameter with a second bell curve near the top of the range. With
    // middle 0.9 and deviation 0.2, a draw half a deviation above the middle already reaches 1, so
    // the treatment of values outside the range is compared too.
    recipe.parameters[3].method = RecipeParameter::Method::Normal;
    recipe.parameters[3].mid = 0.9f;
    recipe.parameters[3].dev = 0.2f;
    // Must be the same seed as the generator's below, or the two sides share no sequence.
    ParamManager window(77);
    window.resize(4);
    const eRandomMode modes[] = {Uniform, Normal, Constant, Normal};
    for (int i = 0; i < 4; ++i) {
        const RecipeParameter& p = recipe.parameters.at(i);
        ParamSetting s = ParamManager::rebuildSetting(p.name);
        s.mode = modes[i];
        s.min = p.min;
        s.max = p.max;
        s.mid = p.mid;
        s.dev = p.dev;
        s.val = p.value;
        // setParam counts parameters from 1, drawValue below from 0.
        window.setParam(i + 1, s);
    }
    RandomGenerator generator(77);
    RecipeSampler sampler(recipe, generator);
    QVector<float> drawn;
    // Both sides must take equally many raw numbers for each parameter and in the same parameter
    // order. One draw too many shifts everything after it, which many programs in a row bring to
    // light.
    for (int program = 0; program < 200; ++program) {
        sampler.draw(&drawn);
        QCOMPARE(drawn.size(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(drawn.at(i), window.drawValue(i));
    }
}

// A program drawn from its own seed is the same whatever was drawn before.
void TestRecipe::samplerRestartsWithAFreshGenerator() {
    const Recipe recipe = sampleRecipe();
    RandomGenerator generator(5);
    RecipeSampler sampler(recipe, generator);
    QVector<float> first;
    sampler.draw(&first);
    QVector<float> other;
    sampler.draw(&other);
    // Shows that the generator had moved on, without which the last comparison would prove
    // nothing.
    QVERIFY(other != first);
    // The sampler draws from this very object, so assigning to it restarts the sampler. The
    // sampler itself must carry nothing over from the programs before.
    generator = RandomGenerator(5);
    QVector<float> again;
    sampler.draw(&again);
    QCOMPARE(again, first);
}

void TestRecipe::samplerClampsAndLockedTakesNoDraw() {
    Recipe recipe = sampleRecipe();
    // The range is five wide and only a fifth of it lies within 0..1, so draws fall beyond both
    // ends.
    recipe.parameters[0].min = -2.0f;
    recipe.parameters[0].max = 3.0f;
    recipe.parameters[1].method = RecipeParameter::Method::Constant;
    recipe.parameters[1].value = 1.5f;
    recipe.parameters[2].method = RecipeParameter::Method::Locked;
    recipe.parameters[2].value = -0.25f;
    recipe.parameters[3].method = RecipeParameter::Method::Locked;
    recipe.parameters.append(recipe.parameters.at(3));
    recipe.parameters[4].index = 4;
    // NaN is neither below 0 nor above 1, so two plain comparisons would let it through; it must
    // come out as 0.
    recipe.parameters[4].value = std::nanf("");
    // Kept in step with the parameter appended above.
    recipe.plugin.numParams = 5;
    int draws = 0;
    // Stands in for the random source and counts its calls. The raw numbers start 0, 7919, 15838
    // and wrap at kRawMax + 1; the largest product in 100 draws is 99 * 7919 = 783981, well within
    // an int.
    RandomGenerator generator([&draws]() { return (draws++ * 7919) % (RandomGenerator::kRawMax + 1); });
    RecipeSampler sampler(recipe, generator);
    QVector<float> drawn;
    bool low = false;
    bool high = false;
    for (int program = 0; program < 100; ++program) {
        sampler.draw(&drawn);
        QVERIFY(drawn.at(0) >= 0.0f && drawn.at(0) <= 1.0f);
        low = low || drawn.at(0) == 0.0f;
        high = high || drawn.at(0) == 1.0f;
        QCOMPARE(drawn.at(1), 1.0f);
        QCOMPARE(drawn.at(2), 0.0f);
        QCOMPARE(drawn.at(3), 1.0f / 3.0f);
        QCOMPARE(drawn.at(4), 0.0f);
    }
    // Both ends were hit, so the clamp was at work on either side.
    QVERIFY(low && high);
    // Only the uniform parameter drew: one raw draw per program.
    QCOMPARE(draws, 100);
}

void TestRecipe::learntRules() {
    // Each add is one program with a value for each of the three parameters. Read downwards,
    // parameter 0 gets 0.2, 0.6, 0.4, parameter 1 stays at 0.5, and parameter 2 gets 1.5, 0.25,
    // 0.75.
    LearntValues learnt(3);
    learnt.add({0.2f, 0.5f, 1.5f});
    learnt.add({0.6f, 0.5f, 0.25f});
    learnt.add({0.4f, 0.5f, 0.75f});
    QCOMPARE(learnt.programs(), 3);
    Recipe range = sampleRecipe();
    // Cut to the number of parameters learnt, and copied before the first apply so that both ways
    // of learning start from the same recipe.
    range.parameters.resize(3);
    Recipe normal = range;
    learnt.apply(RecipeOptions::LearnAs::Range, &range);
    QCOMPARE(range.parameters.at(0).method, RecipeParameter::Method::Uniform);
    QCOMPARE(range.parameters.at(0).min, 0.2f);
    QCOMPARE(range.parameters.at(0).max, 0.6f);
    // All programs agree on 0.5, so there is no spread to draw from and the bell curve of the
    // sample recipe gives way to a constant.
    QCOMPARE(range.parameters.at(1).method, RecipeParameter::Method::Constant);
    QCOMPARE(range.parameters.at(1).value, 0.5f);
    // A value outside [0, 1] counts as the nearest end.
    QCOMPARE(range.parameters.at(2).max, 1.0f);
    normal.parameters[2].method = RecipeParameter::Method::Locked;
    normal.parameters[2].value = 0.9f;
    learnt.apply(RecipeOptions::LearnAs::Normal, &normal);
    // A lock stays a lock, at its value.
    QCOMPARE(normal.parameters.at(2).method, RecipeParameter::Method::Locked);
    QCOMPARE(normal.parameters.at(2).value, 0.9f);
    QCOMPARE(normal.parameters.at(0).method, RecipeParameter::Method::Normal);
    // The mean is (0.2 + 0.6 + 0.4) / 3 = 0.4.
    QVERIFY(std::fabs(normal.parameters.at(0).mid - 0.4f) < 1e-6f);
    // The squared distances from the mean are 0.04, 0.04 and 0. Their sum 0.08 is divided by the
    // number of programs, 3, not by one less, which gives about 0.163.
    QVERIFY(std::fabs(normal.parameters.at(0).dev - std::sqrt(0.08f / 3.0f)) < 1e-6f);
    // Equal values become a constant here too, rather than a bell curve of no width.
    QCOMPARE(normal.parameters.at(1).method, RecipeParameter::Method::Constant);
}

QTEST_GUILESS_MAIN(TestRecipe)
#include "tst_recipe.moc"
