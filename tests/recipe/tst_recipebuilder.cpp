/*
 * Checks which draw method and values RecipeBuilder gives each parameter, working on a plug-in
 * that is really loaded through the host. Around each test case init() loads the fixture, reads
 * its description and writes a preset bank, and cleanup() unloads it again. In between, the case
 * fills a RecipeOptions, passes it to build() and compares the resulting Recipe, or the message of
 * a refusal, with known values. A locked parameter's value may come from the plug-in, a preset
 * program or a recipe file, so the numbers are chosen to tell these sources apart.
 */
#include "TestPaths.h"
#include "ValuePreset.h"

#include "generate/PluginDescription.h"
#include "host/VstPluginHost.h"
#include "recipe/RecipeBuilder.h"

#include <QTemporaryDir>
#include <QtTest>

// The recipe that recipe options give for the value fixture, whose parameters are Cutoff, Master Tune,
// Output, Resonance and Dry/Wet, each starting at (index + 1) / 8.
namespace {
// The ID that a preset or recipe must carry to count as the fixture's own; files with the ID XXXX
// play another plug-in.
const QString kId = QStringLiteral("RcPv");
const QVector<float> kStart = {0.125f, 0.25f, 0.375f, 0.5f, 0.625f};
// Two programs, counted from 0. Each value of program 1 differs from kStart and from program 0, so
// a result shows its source: Cutoff is 0.75 in program 1, 0.5 in program 0 and 0.125 in the
// plug-in.
const QVector<QVector<float>> kAroundBank = {{0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
                                             {0.75f, 0.0625f, 0.25f, 1.0f, 0.875f}};
using Method = RecipeParameter::Method;

// Keeps the recipe's order, so expected lists follow the parameters and not the patterns:
// "output|cutoff" gives {0, 2}, though output is named first.
QVector<int> lockedIndices(const Recipe& recipe) {
    QVector<int> locked;
    for (const RecipeParameter& p : recipe.parameters)
        if (p.method == Method::Locked)
            locked << p.index;
    return locked;
}
// A recipe for plug-in id whose Cutoff is locked at 0.875 and Master Tune drawn from 0.25 to 0.5.
QByteArray recipeJson(const char* id) {
    // The id goes into the JSON unescaped, so it must hold no quote or backslash. All else is
    // fixed, so the recipe for XXXX differs from the usable one in plugin.id alone.
    return QByteArray(R"({"format": "oxlumen-recipe", "version": 1,
        "plugin": {"chunk": false, "id": ")") +
           id + R"(", "name": "OxlRecipeValues", "parameters": 5, "version": 1},
        "parameters": [
            {"index": 0, "name": "Cutoff", "method": "locked", "value": 0.875},
            {"index": 1, "name": "Master Tune", "method": "uniform", "min": 0.25, "max": 0.5},
            {"index": 2, "name": "Output", "method": "uniform", "min": 0, "max": 1},
            {"index": 3, "name": "Resonance", "method": "uniform", "min": 0, "max": 1},
            {"index": 4, "name": "Dry/Wet", "method": "uniform", "min": 0, "max": 1}]})";
}
} // namespace

class TestRecipeBuilder : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void noOptionsDrawEveryParameterUniformly();
    void locksKeepTheBaseValue_data();
    void locksKeepTheBaseValue();
    void aroundDrawsNormallyAroundTheProgram();
    void learnTakesTheRangeOfThePresets();
    void recipeFileKeepsItsRecordedLocks();
    void refusals_data();
    void refusals();

private:
    Result<Recipe> build(const RecipeOptions& options);
    QString file(const QString& name) const { return dir.filePath(name); }

    // Qt Test runs all cases on one object, so files stay here from case to case. A name that a
    // case expects to be missing must therefore not be written by any other.
    QTemporaryDir dir;
    VstPluginHost host;
    FxHeaderStruct description;
    QString library = fixturePlugin(QStringLiteral("fx_recipe_values"));
    // Replaced by every build(), refused or not, so it has to be compared before the next one.
    QString learnt;
};

void TestRecipeBuilder::init() {
    QVERIFY(dir.isValid());
    // The description is read from the loaded plug-in, so the load must come first. A failed check
    // here keeps the test function from running at all.
    QCOMPARE(host.load(library), 0);
    description = PluginDescription::fromLoadedPlugin(host, library);
    QCOMPARE(description.fxId, kId);
    QVERIFY(writeValuePreset(file(QStringLiteral("around.fxb")), kId, kAroundBank));
}

void TestRecipeBuilder::cleanup() {
    host.unload();
}

// Makes a new builder each time, so that nothing carries over between two builds in one test. The
// note is fetched after build() and kept in learnt, because the builder is gone once this returns.
Result<Recipe> TestRecipeBuilder::build(const RecipeOptions& options) {
    RecipeBuilder builder(description, library, host);
    Result<Recipe> built = builder.build(options);
    learnt = builder.learntNote();
    return built;
}

void TestRecipeBuilder::noOptionsDrawEveryParameterUniformly() {
    const Result<Recipe> built = build(RecipeOptions());
    QVERIFY2(built.ok(), qPrintable(built.message()));
    const Recipe& r = built.value();
    QCOMPARE(r.plugin.fxId, kId);
    QCOMPARE(r.parameters.size(), 5);
    const QStringList names{"Cutoff", "Master Tune", "Output", "Resonance", "Dry/Wet"};
    // The start values leave no trace in the ranges: Cutoff starts at 0.125, yet is drawn from the
    // full 0 to 1.
    for (int i = 0; i < r.parameters.size(); ++i) {
        QCOMPARE(r.parameters[i].index, i);
        QCOMPARE(r.parameters[i].name, names[i]);
        QCOMPARE(r.parameters[i].method, Method::Uniform);
        QCOMPARE(r.parameters[i].min, 0.0f);
        QCOMPARE(r.parameters[i].max, 1.0f);
    }
    QVERIFY(learnt.isEmpty());
}

// A pattern may match any part of a name, and a parameter is locked as soon as one pattern fits.
// In the last row the default locks give Master Tune, Output and Dry/Wet, and "reso" adds
// Resonance, which leaves only Cutoff free.
void TestRecipeBuilder::locksKeepTheBaseValue_data() {
    QTest::addColumn<QStringList>("locks");
    QTest::addColumn<bool>("defaultLocks");
    QTest::addColumn<QVector<int>>("locked");
    QTest::newRow("anywhere in the name") << QStringList{"cut"} << false << QVector<int>{0};
    QTest::newRow("case-insensitive, anchored") << QStringList{"^RES"} << false << QVector<int>{3};
    QTest::newRow("two patterns") << QStringList{"tune", "wet$"} << false << QVector<int>{1, 4};
    QTest::newRow("alternatives") << QStringList{"output|cutoff"} << false << QVector<int>{0, 2};
    // Word-bounded: Cutoff holds no "out" word.
    QTest::newRow("default locks with one more") << QStringList{"reso"} << true << QVector<int>{1, 2, 3, 4};
}

void TestRecipeBuilder::locksKeepTheBaseValue() {
    QFETCH(QStringList, locks);
    QFETCH(bool, defaultLocks);
    QFETCH(QVector<int>, locked);
    RecipeOptions options;
    options.locks = locks;
    options.defaultLocks = defaultLocks;
    const Result<Recipe> built = build(options);
    QVERIFY2(built.ok(), qPrintable(built.message()));
    QCOMPARE(lockedIndices(built.value()), locked);
    for (int i : locked)
        QCOMPARE(built.value().parameters[i].value, kStart[i]);
}

void TestRecipeBuilder::aroundDrawsNormallyAroundTheProgram() {
    RecipeOptions options;
    options.around = file(QStringLiteral("around.fxb"));
    // Programs count from 0, so 1 picks the second row of kAroundBank.
    options.program = 1;
    options.hasAmount = true;
    options.amount = 0.3f;
    options.locks = QStringList{"cutoff"};
    const Result<Recipe> built = build(options);
    QVERIFY2(built.ok(), qPrintable(built.message()));
    const Recipe& r = built.value();
    // The lock keeps the --around program's value, not the plug-in's.
    QCOMPARE(r.parameters[0].method, Method::Locked);
    QCOMPARE(r.parameters[0].value, kAroundBank[1][0]);
    // The deviation is the plain amount even at the edge of the range: Resonance has its middle at
    // 1.0 and still gets 0.3.
    for (int i = 1; i < 5; ++i) {
        QCOMPARE(r.parameters[i].method, Method::Normal);
        QCOMPARE(r.parameters[i].mid, kAroundBank[1][i]);
        QCOMPARE(r.parameters[i].dev, 0.3f);
    }
}

void TestRecipeBuilder::learnTakesTheRangeOfThePresets() {
    // A folder of its own keeps around.fxb out of what is learnt. That bank carries the fixture's
    // ID, and its 0.0625 for Master Tune would widen a range expected to stay at 0.5.
    QVERIFY(QDir().mkpath(file(QStringLiteral("learn"))));
    QVERIFY(writeValuePreset(file(QStringLiteral("learn/a.fxp")), kId, {{0.25f, 0.5f, 0.0f, 1.0f, 0.5f}}));
    QVERIFY(writeValuePreset(file(QStringLiteral("learn/b.fxb")), kId,
                             {{0.75f, 0.5f, 0.5f, 0.0f, 0.5f}, {0.5f, 0.5f, 0.25f, 0.5f, 0.5f}}));
    // All zeros, so that counting this file by mistake would show: Cutoff's minimum would drop
    // from 0.25 to 0.
    QVERIFY(writeValuePreset(file(QStringLiteral("learn/other.fxp")), QStringLiteral("XXXX"),
                             {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f}}));
    RecipeOptions options;
    options.learnPaths = QStringList{file(QStringLiteral("learn"))};
    const Result<Recipe> built = build(options);
    QVERIFY2(built.ok(), qPrintable(built.message()));
    // Taken over all three programs: Cutoff is 0.25, 0.75 and 0.5, which gives 0.25 to 0.75.
    // Master Tune and Dry/Wet are 0.5 throughout, so both ends meet.
    const QVector<float> mins{0.25f, 0.5f, 0.0f, 0.0f, 0.5f};
    const QVector<float> maxs{0.75f, 0.5f, 0.5f, 1.0f, 0.5f};
    for (int i = 0; i < 5; ++i) {
        const RecipeParameter& p = built.value().parameters[i];
        // A parameter that never varies may come back as a constant or as a uniform range of no
        // width; both draw the same value.
        QVERIFY2(p.method == Method::Uniform || p.method == Method::Constant, qPrintable(p.name));
        if (p.method == Method::Uniform) {
            QCOMPARE(p.min, mins[i]);
            QCOMPARE(p.max, maxs[i]);
        } else {
            QCOMPARE(mins[i], maxs[i]);
            QCOMPARE(p.value, mins[i]);
        }
    }
    // One program from a.fxp and two from b.fxb make 3 from 2 files; other.fxp counts only as
    // skipped.
    QCOMPARE(learnt,
             QStringLiteral("learnt 3 programs from 2 files; skipped 1 of other plug-ins, 0 unreadable"));
}

void TestRecipeBuilder::recipeFileKeepsItsRecordedLocks() {
    const QByteArray json = recipeJson("RcPv");
    const QString recipeFile = file(QStringLiteral("recipe.json"));
    QFile out(recipeFile);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(json) == json.size());
    // QFile buffers its writes, so the file must be closed before the builder reads it.
    out.close();

    RecipeOptions options;
    options.recipeFile = recipeFile;
    options.locks = QStringList{"^res"};
    Result<Recipe> built = build(options);
    QVERIFY2(built.ok(), qPrintable(built.message()));
    // The recorded lock keeps its value; the command line's takes the plug-in's.
    QCOMPARE(lockedIndices(built.value()), (QVector<int>{0, 3}));
    QCOMPARE(built.value().parameters[0].value, 0.875f);
    QCOMPARE(built.value().parameters[3].value, kStart[3]);
    // Unlocked, Master Tune keeps the range recorded in the recipe instead of the 0 to 1 of a
    // build without options.
    QCOMPARE(built.value().parameters[1].min, 0.25f);
    QCOMPARE(built.value().parameters[1].max, 0.5f);

    // Around a preset, every lock takes the preset's value.
    options.around = file(QStringLiteral("around.fxb"));
    options.hasAmount = true;
    options.amount = 0.1f;
    built = build(options);
    QVERIFY2(built.ok(), qPrintable(built.message()));
    // The options still hold the recipe file and the lock. With program left alone, program 0
    // applies, and its 0.5 replaces the recorded 0.875.
    QCOMPARE(built.value().parameters[0].value, kAroundBank[0][0]);
    QCOMPARE(built.value().parameters[3].value, kAroundBank[0][3]);
}

// The option column picks the branch in refusals() that receives the value. Messages write {dir}
// for the temporary directory, whose path differs from run to run.
void TestRecipeBuilder::refusals_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("invalid lock") << "lock"
                                  << "("
                                  << "--lock (: invalid regular expression";
    QTest::newRow("lock naming nothing") << "lock"
                                         << "zzz"
                                         << "--lock zzz: matches no parameter name";
    QTest::newRow("learning from nothing") << "learn"
                                           << "missing"
                                           << "--learn {dir}/missing: no such file or folder";
    QTest::newRow("learning another plug-in") << "learn"
                                              << "other.fxp"
                                              << "--learn {dir}/other.fxp: nothing learnt, no program of "
                                                 "plug-in 'RcPv' found; skipped 1 of other plug-ins";
    QTest::newRow("around a missing program") << "program"
                                              << "2"
                                              << "--program 2: {dir}/around.fxb holds programs 0 to 1";
    QTest::newRow("missing recipe") << "recipe"
                                    << "missing.json"
                                    << "{dir}/missing.json: cannot be read";
    QTest::newRow("another plug-in's recipe")
        << "recipe"
        << "other.json"
        << "{dir}/other.json: plugin.id: 'XXXX' is not the plug-in's ID 'RcPv'";
}

void TestRecipeBuilder::refusals() {
    QFETCH(QString, option);
    QFETCH(QString, value);
    QFETCH(QString, message);
    // Both files for XXXX are written for every row, though only two rows name them; the rows with
    // a missing file use names that are never created.
    QVERIFY(writeValuePreset(file(QStringLiteral("other.fxp")), QStringLiteral("XXXX"), {kStart}));
    const QByteArray otherRecipe = recipeJson("XXXX");
    QFile out(file(QStringLiteral("other.json")));
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(otherRecipe) == otherRecipe.size());
    out.close();

    RecipeOptions options;
    if (option == QLatin1String("lock"))
        options.locks << value;
    else if (option == QLatin1String("learn"))
        options.learnPaths << file(value);
    else if (option == QLatin1String("recipe"))
        options.recipeFile = file(value);
    else {
        options.around = file(QStringLiteral("around.fxb"));
        options.program = value.toInt();
        options.hasAmount = true;
        options.amount = 0.5f;
    }
    const Result<Recipe> built = build(options);
    QVERIFY(!built.ok());
    const QString expected = QString(message).replace(QStringLiteral("{dir}"), dir.path());
    // Only the start is compared, so further detail may follow, such as the reason why a regular
    // expression is invalid.
    QVERIFY2(built.message().startsWith(expected), qPrintable(built.message()));
}

// No window or font is used here, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestRecipeBuilder)
#include "tst_recipebuilder.moc"
