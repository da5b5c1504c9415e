/*
 * Runs the command-line tool on fixtures and real plug-ins and checks its exit status, its
 * messages, its JSON and the parameter values in the presets it writes. What is expected comes
 * from outside the tool: presets built field by field, recipes put together as JSON here, and
 * values asked of the plug-in inside the test process. Many cases draw twice from the same seed by
 * two different routes and demand equal bytes. One temporary folder serves the whole class, so
 * files with fixed names are written anew from row to row, and some _data slots write the inputs
 * their rows refer to.
 */
#include "../preset/PresetBytes.h"
#include "BatchProcess.h"
#include "FileBytes.h"
#include "PresetPrograms.h"
#include "TestPaths.h"

#include "host/VstPluginHost.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

// The recipe roads of the command-line tool, run as a real process: info --json, recipe, and generate with
// recipes, locks, variation around a preset and learnt ranges, judged by the values in the files written
// (chunk presets loaded into a fresh plug-in and read back).
namespace {
const QString kEq = realPlugin(QStringLiteral("3BandEQ-vst.so"));
const QString kAmsynth = realPlugin(QStringLiteral("amsynth_vst.so"));
const QString kZyn = realPlugin(QStringLiteral("ZynAddSubFX.so"));
const BatchProcess kTool({BatchProcess::LeakCheck::OffForDebianPlugins});
// Written to the output path before a failing run, so both a replaced and a truncated file can be
// told from an untouched one.
const QByteArray kKeep = QByteArrayLiteral("an existing file that no failure may touch");
// What both recipe fixtures start from: parameter i at (i + 1) / 8.
const QVector<float> kFixtureStart = {0.125f, 0.25f, 0.375f, 0.5f, 0.625f};

// Its presets list the parameters one by one as floats, under the ID RcPv, so they can be built
// and read without loading it.
QString values() {
    return fixturePlugin(QStringLiteral("fx_recipe_values"));
}
// The counterpart with the ID RcPc, whose presets hold a chunk that only the plug-in can turn into
// values.
QString chunks() {
    return fixturePlugin(QStringLiteral("fx_recipe_chunk"));
}

// A value program or bank of the given programs, as a plug-in's own preset would be.
QByteArray valuePreset(const char* id, const QVector<QVector<float>>& programs, bool bank) {
    // The length of the first program is used for all, so programs must not be empty and its
    // members must be equally long. Without bank, one program is expected, since the programs are
    // simply written one after another.
    const auto n = std::uint32_t(programs.first().size());
    PresetBytes b;
    if (bank)
        b.text("CcnK")
            .be32(148 + std::uint32_t(programs.size()) * (56 + 4 * n))
            .text("FxBk")
            .be32(1)
            .text(id)
            .be32(1)
            .be32(std::uint32_t(programs.size()))
            .zeros(128);
    // The size field leaves out the first eight bytes. With five parameters a program takes 56 +
    // 20 = 76 bytes and states 68; a bank of two takes 156 + 2 * 76 = 308 bytes and states 300.
    for (const QVector<float>& program : programs) {
        b.text("CcnK").be32(48 + 4 * n).text("FxCk").be32(1).text(id).be32(1).be32(n).name("mine");
        for (float v : program)
            b.f32(v);
    }
    return b.bytes;
}

// Bytes that are no JSON, or whose root is no object, give an empty object. The checks on its
// members then fail, and no separate test for a parse error is needed.
QJsonObject jsonObject(const QByteArray& bytes) {
    return QJsonDocument::fromJson(bytes).object();
}

// A recipe giving every parameter the same rule, written here independently of the tool.
QByteArray recipeFor(const char* id, int count, bool chunk, const QJsonObject& rule, int version = 1) {
    // The rule is copied and given the indexes 0 to count - 1 in turn. The same count goes into
    // the plug-in's description, so the recipe agrees with itself even where a test makes it
    // disagree with the plug-in.
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        QJsonObject p = rule;
        p.insert(QStringLiteral("index"), i);
        list.append(p);
    }
    // The name is deliberately no plug-in's name. Recipes made here are accepted for several
    // plug-ins, so it is the ID and the parameter count that must fit.
    const QJsonObject plugin{
        {"name", "any"}, {"id", id}, {"version", 1}, {"parameters", count}, {"chunk", chunk}};
    // The default indented form puts one space after a colon. The failure cases rely on this when
    // they search the text for pieces such as "index": 4.
    return QJsonDocument(QJsonObject{{"format", "oxlumen-recipe"},
                                     {"version", version},
                                     {"plugin", plugin},
                                     {"parameters", list}})
        .toJson();
}

// The index of the parameter named name, by the plug-in's own names.
int paramIndex(const QString& library, const QString& name) {
    // Asks the plug-in in the test process, not the tool. A library that does not load and a name
    // that is not found both give -1; of several equal names the first counts.
    VstPluginHost host;
    if (host.load(library) != 0)
        return -1;
    for (int i = 0; i < host.numParams(); ++i)
        if (host.paramName(i) == name)
            return i;
    return -1;
}

// The values a freshly loaded plug-in starts with, in index order. If it does not load the list is
// empty, which shows when its size is compared.
QVector<float> currentValues(const QString& library) {
    VstPluginHost host;
    QVector<float> v;
    if (host.load(library) != 0)
        return v;
    for (int i = 0; i < host.numParams(); ++i)
        v.append(host.getParameter(i));
    return v;
}
} // namespace

// Each _data slot runs before its test and may write files into dir, which must therefore last as
// long as the object. The order of the slots matters little, since a test makes the files it reads
// or has its _data slot make them.
class TestRecipeCommand : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Pointers, because a QLibrary is a QObject and can be neither copied nor moved into a growing
    // vector.
    std::vector<std::unique_ptr<QLibrary>> pinned;
    QString path(const QString& name) const { return dir.filePath(name); }

    // Reads a written preset back as one list of values per program. The library is needed for
    // chunk presets. A failure is only logged here, and the caller sees it from the number of
    // programs returned.
    QVector<QVector<float>> programsOf(const QString& preset, const QString& library) {
        QVector<QVector<float>> programs;
        QString error;
        if (!presetPrograms(preset, library, &programs, &error))
            qWarning("%s", qPrintable(error));
        return programs;
    }

private slots:
    void initTestCase();
    void infoJson_data();
    void infoJson();
    void infoJsonParameters();
    void infoJsonGivesTheLevels();
    void plainRulesGiveTheWindowsBytes_data();
    void plainRulesGiveTheWindowsBytes();
    void recipeFileGivesTheSameFile_data();
    void recipeFileGivesTheSameFile();
    void locksKeepTheBase_data();
    void locksKeepTheBase();
    void describedPresetGivesTheBase();
    void defaultLocks_data();
    void defaultLocks();
    void aroundCentresOnTheBase();
    void aroundAChunkPreset_data();
    void aroundAChunkPreset();
    void learntRanges();
    void learntNormal();
    void learntFromChunks();
    void failures_data();
    void failures();
};

void TestRecipeCommand::initTestCase() {
    QVERIFY(dir.isValid());
    // Checked first, so that a tool that was not built is named once and does not appear as a
    // failure of every test.
    QVERIFY2(QFileInfo(BatchProcess::program()).isExecutable(), qPrintable(BatchProcess::program()));
    for (const QString& real : {kEq, kAmsynth, kZyn})
        OXL_REQUIRE_REAL_PLUGIN(real);
    // The synths leak; kept mapped to the end, the leak check can name them and let them be (lsan.supp).
    for (const QString& leaking : {kAmsynth, kZyn}) {
        // This mapping is in the test process, where presets are read back and parameters looked
        // up; the tool's own process is not affected by it.
        pinned.emplace_back(std::make_unique<QLibrary>(leaking));
        QVERIFY(pinned.back()->load());
    }
}

// A programs value of -1 means that the number is not checked. The other columns are compared in
// each row.
void TestRecipeCommand::infoJson_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("parameters");
    QTest::addColumn<bool>("chunk");
    QTest::addColumn<int>("programs");
    QTest::addColumn<bool>("synth");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<int>("outputs");
    QTest::newRow("value fixture") << fixturePlugin("fx_params") << "PaRm" << 3 << false << 0 << false << 1
                                   << 3;
    QTest::newRow("chunk synth fixture")
        << fixturePlugin("fx_chunk") << "ChNk" << 4 << true << 16 << true << 0 << 2;
    QTest::newRow("3 Band EQ") << kEq << "D3EQ" << 6 << false << 1 << false << 2 << 2;
    QTest::newRow("amsynth") << kAmsynth << "amsy" << 41 << true << -1 << true << 0 << 2;
}

void TestRecipeCommand::infoJson() {
    QFETCH(QString, file);
    const BatchRun r = kTool.run({"info", file, "--json"});
    QCOMPARE(r.exitCode, 0);
    const QJsonObject o = jsonObject(r.out);
    QFETCH(QString, id);
    QFETCH(int, parameters);
    QFETCH(bool, chunk);
    QFETCH(int, programs);
    QCOMPARE(o.value("id").toString(), id);
    QCOMPARE(o.value("parameters").toInt(), parameters);
    // toBool gives false for a missing key too, so without this check a row expecting false would
    // pass when the key is absent.
    QVERIFY(o.value("chunk").isBool());
    QCOMPARE(o.value("chunk").toBool(), chunk);
    if (programs >= 0)
        QCOMPARE(o.value("programs").toInt(), programs);
    QVERIFY(o.value("synth").isBool());
    QTEST(o.value("synth").toBool(), "synth");
    QTEST(o.value("inputs").toInt(), "inputs");
    QTEST(o.value("outputs").toInt(), "outputs");
    // The tool reports the absolute path even if it was given another spelling.
    QCOMPARE(o.value("path").toString(), QFileInfo(file).absoluteFilePath());
    const QJsonArray params = o.value("params").toArray();
    QCOMPARE(params.size(), parameters);
    // The position in the array and the stated index must agree, so a reader may use either of
    // them.
    for (int i = 0; i < params.size(); ++i)
        QCOMPARE(params.at(i).toObject().value("index").toInt(), i);
}

void TestRecipeCommand::infoJsonParameters() {
    const BatchRun loaded = kTool.run({"info", values(), "--json"});
    QCOMPARE(loaded.exitCode, 0);
    const QJsonArray params = jsonObject(loaded.out).value("params").toArray();
    const QStringList names = {"Cutoff", "Master Tune", "Output", "Resonance", "Dry/Wet"};
    QCOMPARE(params.size(), names.size());
    for (int i = 0; i < params.size(); ++i) {
        const QJsonObject p = params.at(i).toObject();
        QCOMPARE(p.value("name").toString(), names.at(i));
        QCOMPARE(p.value("label").toString(), QStringLiteral("L%1").arg(i));
        // The fixture shows its values with three decimals: 0.5 appears as "0.500" and 0.375 as
        // "0.375".
        QCOMPARE(p.value("display").toString(), QString::number(double(kFixtureStart.at(i)), 'f', 3));
        // Multiples of an eighth are exact in binary, so neither the step from float to double nor
        // the decimal text in between changes them.
        QCOMPARE(p.value("value").toDouble(), double(kFixtureStart.at(i)));
    }

    // A value preset tells no audio facts and no current values, but what each program holds.
    const QVector<float> second = {0.9f, 0.8f, 0.7f, 0.6f, 0.5f};
    // The two programs hold different values, so swapping them or reporting the first one twice
    // would be noticed.
    QVERIFY(writeFileBytes(path("info.fxb"), valuePreset("RcPv", {kFixtureStart, second}, true)));
    const BatchRun preset = kTool.run({"info", path("info.fxb"), "--json"});
    QCOMPARE(preset.exitCode, 0);
    const QJsonObject o = jsonObject(preset.out);
    QCOMPARE(o.value("id").toString(), QStringLiteral("RcPv"));
    QCOMPARE(o.value("programs").toInt(), 2);
    // isNull is true only for a key that is there with null. A missing key is undefined and would
    // fail, so the output must say that the fact is unknown.
    QVERIFY(o.value("synth").isNull());
    QVERIFY(o.value("inputs").isNull());
    const QJsonObject first = o.value("params").toArray().at(0).toObject();
    QCOMPARE(first.value("index").toInt(), 0);
    // Unlike the audio facts, the current value is left out altogether, since a preset has no
    // current state apart from its programs.
    QVERIFY(!first.contains("value"));
    const QJsonArray list = o.value("program_list").toArray();
    QCOMPARE(list.size(), 2);
    for (int p = 0; p < 2; ++p) {
        const QJsonObject program = list.at(p).toObject();
        QCOMPARE(program.value("number").toInt(), p);
        QCOMPARE(program.value("name").toString(), QStringLiteral("mine"));
        QVector<float> values;
        // JSON numbers are doubles; the cast leads back to the float the preset stored, 0.9 to
        // 0.9f, before the lists are compared.
        for (const QJsonValue& v : program.value("values").toArray())
            values.append(float(v.toDouble()));
        QCOMPARE(values, p == 0 ? kFixtureStart : second);
    }
}

// Each parameter's levels, each a value that shows its text, kept in the user's cache folder; a damaged
// cache file is replaced, and a cache that cannot be written is noted and changes nothing else.
void TestRecipeCommand::infoJsonGivesTheLevels() {
    // The tool's cache is led into the temporary folder, so the test neither reads nor changes the
    // user's own and surely starts without a cache file.
    const QString cache = path("levels-cache");
    const QByteArray home = qgetenv("XDG_CACHE_HOME");
    // The checks return from the function on failure, so only a guard restores the variable on
    // every way out. One that was unset comes back empty, which the XDG specification treats in
    // the same way.
    const auto restore = qScopeGuard([home] { qputenv("XDG_CACHE_HOME", home); });
    qputenv("XDG_CACHE_HOME", cache.toLocal8Bit());
    const QString file = cache + "/oxlumen/steps-53745472-1.json";
    QByteArray first;
    // The first round starts with no cache file, the second with one cut off before its closing
    // brace. The first must come first, because the tool then makes the folder into which the
    // damaged file is written.
    for (const QByteArray& before : {QByteArray(), QByteArray("{\"format\": \"oxlumen-steps\", \"id\": 7")}) {
        if (!before.isEmpty())
            QVERIFY(writeFileBytes(file, before));
        const BatchRun r = kTool.run({"info", fixturePlugin("fx_transpose"), "--json"});
        QCOMPARE(r.exitCode, 0);
        // Neither a missing nor a damaged cache file is worth a message; both are simply made
        // again.
        QVERIFY2(r.err.isEmpty(), r.err.constData());
        const QJsonArray params = jsonObject(r.out).value("params").toArray();
        const QJsonArray transpose = params.at(0).toObject().value("levels").toArray();
        // From -12 to +12 there are 25 semitones with 0 included, so level 12 is the middle one.
        QCOMPARE(transpose.size(), 25);
        QCOMPARE(transpose.at(0).toObject().value("text").toString(), QStringLiteral("-12"));
        QCOMPARE(transpose.at(0).toObject().value("value").toDouble(), 0.0);
        QCOMPARE(transpose.at(12).toObject().value("text").toString(), QStringLiteral("0"));
        QCOMPARE(transpose.at(24).toObject().value("text").toString(), QStringLiteral("+12"));
        QCOMPARE(transpose.at(24).toObject().value("value").toDouble(), 1.0);
        // Semitone round(24 v) - 12: level k's value lies within half a semitone of k / 24.
        for (int k = 0; k < 25; ++k)
            QVERIFY(std::fabs(transpose.at(k).toObject().value("value").toDouble() * 24 - k) < 0.5);
        // The second parameter has no levels, which shows that the list is not filled for
        // parameters without steps.
        QVERIFY(params.at(1).toObject().value("levels").toArray().isEmpty());
        // The display and value are the plug-in's own, as before the sweep.
        QCOMPARE(params.at(0).toObject().value("display").toString(), QStringLiteral("0"));
        // By the fixture's rule, 24 * 0.5 - 12 gives the 0 shown. Trying out the levels must not
        // leave the parameter at the last value tried.
        QCOMPARE(params.at(0).toObject().value("value").toDouble(), 0.5);
        // After both rounds the file holds whole JSON again; in the second this proves that the
        // damaged one was replaced.
        QVERIFY(QJsonDocument::fromJson(fileBytes(file)).isObject());
        // The first round's output becomes the measure for the later ones, so that the state of
        // the cache never shows in the result.
        if (first.isEmpty())
            first = r.out;
        else
            QCOMPARE(r.out, first);
    }
    QVERIFY(writeFileBytes(path("not-a-folder"), "a file"));
    // No folder can be made below a plain file, so the cache fails for root as well.
    qputenv("XDG_CACHE_HOME", path("not-a-folder").toLocal8Bit());
    const BatchRun unkept = kTool.run({"info", fixturePlugin("fx_transpose"), "--json"});
    QCOMPARE(unkept.exitCode, 0);
    // The failure stays on standard error, so a program reading the JSON gets the same bytes with
    // or without a cache.
    QCOMPARE(unkept.out, first);
    QVERIFY2(unkept.err.startsWith("the parameters' steps are not kept: ") && unkept.err.count('\n') == 1,
             unkept.err.constData());
}

// An empty method leaves --method out and so tests the default, which must equal uniform over 0 to
// 1. An empty bank asks for a single program.
void TestRecipeCommand::plainRulesGiveTheWindowsBytes_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("chunk");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("bank");
    const QJsonObject uniform{{"method", "uniform"}, {"min", 0}, {"max", 1}};
    // Runs the same six cases for a program and for a bank of four, so that drawing several
    // programs in a row is compared as well.
    for (const char* bank : {"", "4"}) {
        const QByteArray kind = bank[0] ? " bank" : " program";
        QTest::newRow(("values uniform" + kind).constData())
            << values() << "RcPv" << 5 << false << "" << bank;
        QTest::newRow(("values normal" + kind).constData())
            << values() << "RcPv" << 5 << false << "normal" << bank;
        QTest::newRow(("values constant" + kind).constData())
            << values() << "RcPv" << 5 << false << "constant" << bank;
        QTest::newRow(("chunk uniform" + kind).constData()) << chunks() << "RcPc" << 5 << true << "" << bank;
        QTest::newRow(("chunk normal" + kind).constData())
            << chunks() << "RcPc" << 5 << true << "normal" << bank;
        QTest::newRow(("3 Band EQ normal" + kind).constData())
            << kEq << "D3EQ" << 6 << false << "normal" << bank;
    }
    QTest::newRow("amsynth normal program") << kAmsynth << "amsy" << 41 << true << "normal"
                                            << "";
}

// A recipe of only uniform, normal and constant rules draws exactly as the window's methods.
void TestRecipeCommand::plainRulesGiveTheWindowsBytes() {
    QFETCH(QString, file);
    QFETCH(QString, id);
    QFETCH(int, count);
    QFETCH(bool, chunk);
    QFETCH(QString, method);
    QFETCH(QString, bank);
    // The window's global commands: normal around 0.5 by the float nearest 0.1, constant 0.5.
    QJsonObject rule{{"method", "uniform"}, {"min", 0}, {"max", 1}};
    // Written as the float widened to double, about 0.10000000149, and not as 0.1. A deviation
    // that differs this far down could already change the last bit of a drawn value, and the files
    // are compared byte by byte.
    if (method == "normal")
        rule = {{"method", "normal"}, {"mid", 0.5}, {"dev", double(0.1f)}};
    if (method == "constant")
        rule = {{"method", "constant"}, {"value", 0.5}};
    QVERIFY(writeFileBytes(path("plain.json"), recipeFor(qPrintable(id), count, chunk, rule)));
    // Both runs share the plug-in, seed and bank size; only the way the rule is given differs.
    QStringList common = {"generate", file, "--seed", "4242"};
    if (!bank.isEmpty())
        common << "--bank" << bank;
    QStringList plain = common;
    plain << "-o" << path("plain.out");
    if (!method.isEmpty())
        plain << "--method" << method;
    const BatchRun a = kTool.run(plain);
    QCOMPARE(a.exitCode, 0);
    const BatchRun b =
        kTool.run(QStringList(common) << "-o" << path("recipe.out") << "--recipe" << path("plain.json"));
    QCOMPARE(b.exitCode, 0);
    // The recipe route must not add or lose a message either.
    QCOMPARE(b.err, a.err);
    const QByteArray expected = fileBytes(path("plain.out"));
    // Guards against two equally empty results. The header of a chunk program alone takes 60 bytes
    // and that of a value program 56, so the file must hold more than its header.
    QVERIFY(expected.size() > 60);
    QCOMPARE(fileBytes(path("recipe.out")), expected);
}

void TestRecipeCommand::recipeFileGivesTheSameFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("options");
    // The value 0.9 for Output lies well away from the fixture's start of 0.375, so drawing around
    // the wrong base would give other results.
    QVERIFY(writeFileBytes(path("around.fxp"), valuePreset("RcPv", {{0.1f, 0.2f, 0.9f, 0.4f, 0.5f}}, false)));
    QVERIFY(QDir().mkpath(path("learn")));
    // The second parameter is 0.2 in both programs, so this folder also covers a parameter that
    // never varied, next to four that did.
    QVERIFY(writeFileBytes(
        path("learn/a.fxb"),
        valuePreset("RcPv", {{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, {0.3f, 0.2f, 0.6f, 0.1f, 0.9f}}, true)));
    // Patterns match anywhere in a name and without regard to case: cut finds Cutoff, and ^out
    // finds Output because it begins that way.
    QTest::newRow("locks") << values() << QStringList{"--lock", "cut", "--lock", "^out"};
    QTest::newRow("around") << values() << QStringList{"--around", path("around.fxp"), "--amount",
                                                       "0.2",      "--lock",           "res"};
    QTest::newRow("learnt range") << values() << QStringList{"--learn", path("learn")};
    QTest::newRow("learnt normal") << values()
                                   << QStringList{"--learn", path("learn"), "--learn-as", "normal"};
    QTest::newRow("chunk locks") << chunks() << QStringList{"--lock", "tune"};
}

// What recipe writes, generate --recipe reads back into the very file the options give; a seed repeats.
void TestRecipeCommand::recipeFileGivesTheSameFile() {
    QFETCH(QString, file);
    QFETCH(QStringList, options);
    // recipe adds locks of its own unless told otherwise, while generate does not. Without this
    // option the recorded recipe would hold more locks than the direct run and the files would
    // differ.
    const BatchRun made =
        kTool.run(QStringList{"recipe", file, "--no-default-locks", "-o", path("made.json")} + options);
    QCOMPARE(made.exitCode, 0);
    const QStringList generate = {"generate", file, "--bank", "3", "--seed", "99"};
    QCOMPARE(kTool.run(generate + QStringList{"-o", path("direct.fxb")} + options).exitCode, 0);
    QCOMPARE(kTool.run(generate + QStringList{"-o", path("again.fxb")} + options).exitCode, 0);
    // No options besides the recipe file are passed here, so whatever they meant must be in the
    // file.
    QCOMPARE(
        kTool.run(generate + QStringList{"-o", path("byfile.fxb"), "--recipe", path("made.json")}).exitCode,
        0);
    const QByteArray direct = fileBytes(path("direct.fxb"));
    QVERIFY(!direct.isEmpty());
    QCOMPARE(fileBytes(path("byfile.fxb")), direct);
    QCOMPARE(fileBytes(path("again.fxb")), direct);
    // Seed 100 in place of 99 must change the bytes. Otherwise the equalities above would also
    // hold for a tool that ignores the seed or draws nothing.
    QCOMPARE(kTool
                 .run(QStringList{"generate", file, "--bank", "3", "--seed", "100", "-o", path("other.fxb")} +
                      options)
                 .exitCode,
             0);
    QVERIFY(fileBytes(path("other.fxb")) != direct);
}

// base is what the locked parameters must keep. For the fixtures it is written down, for the real
// plug-ins it is asked of a freshly loaded copy when the rows are made.
void TestRecipeCommand::locksKeepTheBase_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("bank");
    QTest::addColumn<QStringList>("locked");
    QTest::addColumn<QVector<float>>("base");
    QTest::addColumn<float>("tolerance");
    QTest::newRow("value library") << values() << values() << "50" << QStringList{"Cutoff", "Resonance"}
                                   << kFixtureStart << 0.0f;
    QTest::newRow("chunk library bank")
        << chunks() << chunks() << "4" << QStringList{"Cutoff", "Dry/Wet"} << kFixtureStart << 0.0f;
    QTest::newRow("chunk library program")
        << chunks() << chunks() << "" << QStringList{"Output"} << kFixtureStart << 0.0f;
    QTest::newRow("3 Band EQ") << kEq << kEq << "30" << QStringList{"Master", "Low-Mid Freq"}
                               << currentValues(kEq) << 0.0f;
    // amsynth keeps a value as text with six digits in its chunk.
    QTest::newRow("ZynAddSubFX") << kZyn << kZyn << "" << QStringList{"Slot 2", "Slot 5"}
                                 << currentValues(kZyn) << 0.0f;
    QTest::newRow("amsynth") << kAmsynth << kAmsynth << "" << QStringList{"master_vol", "filter_cutoff"}
                             << currentValues(kAmsynth) << 1e-5f;
}

void TestRecipeCommand::locksKeepTheBase() {
    QFETCH(QString, file);
    QFETCH(QString, library);
    QFETCH(QString, bank);
    QFETCH(QStringList, locked);
    QFETCH(QVector<float>, base);
    QFETCH(float, tolerance);
    QStringList args = {"generate", file, "-o", path("locked.out"), "--seed", "5"};
    // The name is escaped and anchored at both ends, so it is taken literally and as a whole.
    // Without the anchors, "Slot 2" would also lock a "Slot 20" and the list of locked indexes
    // would be wrong.
    for (const QString& name : locked)
        args << "--lock" << QStringLiteral("^%1$").arg(QRegularExpression::escape(name));
    if (!bank.isEmpty())
        args << "--bank" << bank;
    const BatchRun r = kTool.run(args);
    QCOMPARE(r.exitCode, 0);
    const QVector<QVector<float>> programs = programsOf(path("locked.out"), library);
    // Without --bank a single program is expected. Checking the count first keeps the loops below
    // from passing over an empty list.
    QCOMPARE(programs.size(), bank.isEmpty() ? 1 : bank.toInt());
    QVector<int> lockedIndexes;
    for (const QString& name : locked) {
        lockedIndexes.append(paramIndex(library, name));
        // A name the plug-in does not have gives -1, which would match no index and let the
        // comparison below be skipped unnoticed.
        QVERIFY(lockedIndexes.last() >= 0);
    }
    for (const QVector<float>& program : programs) {
        QCOMPARE(program.size(), base.size());
        for (int i = 0; i < program.size(); ++i) {
            // Holds for locked and drawn values alike, the base values included.
            QVERIFY(program.at(i) >= 0.0f && program.at(i) <= 1.0f);
            if (lockedIndexes.contains(i))
                QVERIFY2(std::fabs(program.at(i) - base.at(i)) <= tolerance,
                         qPrintable(
                             QStringLiteral("%1: %2 against %3").arg(i).arg(program.at(i)).arg(base.at(i))));
        }
    }
    // What is not locked is drawn: it changes between programs (or, in a program, leaves its base).
    bool drawn = false;
    // One free value that differs is enough. In a bank it is compared with program 0, so the same
    // draw repeated throughout fails; a single program has no neighbour and is compared with the
    // base.
    for (int i = 0; i < base.size(); ++i) {
        if (lockedIndexes.contains(i))
            continue;
        for (const QVector<float>& program : programs)
            drawn = drawn || program.at(i) != (programs.size() > 1 ? programs.first().at(i) : base.at(i));
    }
    QVERIFY(drawn);
}

// A value preset given as FILE gives the base values (its first program) of the locks the command line adds;
// the locks of a recipe file keep the values it records, so that the recipe repeats.
void TestRecipeCommand::describedPresetGivesTheBase() {
    const QVector<float> described = {0.9f, 0.8f, 0.7f, 0.6f, 0.55f};
    // kFixtureStart is put second on purpose: it is also what the library starts with, so a base
    // taken from the wrong program or from the plug-in would not give the described values.
    QVERIFY(writeFileBytes(path("described.fxb"), valuePreset("RcPv", {described, kFixtureStart}, true)));
    // The pattern "." matches any name that is not empty, so all five parameters are locked and
    // nothing is left to draw.
    QCOMPARE(
        kTool.run({"generate", path("described.fxb"), "-o", path("based.fxb"), "--bank", "3", "--lock", "."})
            .exitCode,
        0);
    // With everything locked, the three programs must equal the first described one exactly.
    QCOMPARE(programsOf(path("based.fxb"), values()), QVector<QVector<float>>(3, described));

    // Records 0.1 for all five parameters, a value neither the described preset nor the library
    // holds at any place.
    QVERIFY(writeFileBytes(path("lockall.json"),
                           recipeFor("RcPv", 5, false, {{"method", "locked"}, {"value", double(0.1f)}})));
    // The described preset begins at 0.9 and the library at 0.125. The outcome must be 0.1 with
    // both, so the recorded value wins over either base.
    for (const QString& file : {path("described.fxb"), values()}) {
        QCOMPARE(kTool
                     .run({"generate", file, "-o", path("recorded.fxb"), "--bank", "2", "--recipe",
                           path("lockall.json")})
                     .exitCode,
                 0);
        QCOMPARE(programsOf(path("recorded.fxb"), values()),
                 QVector<QVector<float>>(2, QVector<float>(5, 0.1f)));
    }
}

// Only the names listed are judged. A parameter in neither list may be locked or free, so the rows
// need not follow a real plug-in's whole parameter list.
void TestRecipeCommand::defaultLocks_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("lockedNames");
    QTest::addColumn<QStringList>("freeNames");
    QTest::newRow("fixture") << chunks() << QStringList{"Master Tune", "Output", "Dry/Wet"}
                             << QStringList{"Cutoff", "Resonance"};
    QTest::newRow("3 Band EQ") << kEq << QStringList{"Master"}
                               << QStringList{"Low", "Mid", "High", "Low-Mid Freq"};
    QTest::newRow("amsynth") << kAmsynth << QStringList{"master_vol", "reverb_wet"}
                             << QStringList{"osc2_detune", "filter_cutoff", "osc_mix", "amp_attack"};
}

void TestRecipeCommand::defaultLocks() {
    QFETCH(QString, file);
    QFETCH(QStringList, lockedNames);
    QFETCH(QStringList, freeNames);
    const BatchRun withDefaults = kTool.run({"recipe", file});
    // Without -o the recipe goes to standard output, from where it is parsed below.
    QCOMPARE(withDefaults.exitCode, 0);
    const BatchRun without = kTool.run({"recipe", file, "--no-default-locks"});
    QCOMPARE(without.exitCode, 0);
    const QJsonArray locked = jsonObject(withDefaults.out).value("parameters").toArray();
    const QJsonArray plain = jsonObject(without.out).value("parameters").toArray();
    QVERIFY(!locked.isEmpty());
    // Read from a fresh copy in the test process, because a default lock must record the value the
    // plug-in starts with.
    const QVector<float> current = currentValues(file);
    for (int i = 0; i < locked.size(); ++i) {
        const QJsonObject p = locked.at(i).toObject();
        const QString name = p.value("name").toString();
        // With default locks off, even the names that would have been locked are uniform, so the
        // difference between the two outputs comes from the defaults alone.
        QCOMPARE(plain.at(i).toObject().value("method").toString(), QStringLiteral("uniform"));
        if (lockedNames.contains(name)) {
            QCOMPARE(p.value("method").toString(), QStringLiteral("locked"));
            // Equal as doubles, so the recipe must keep the float in full and not a shortened
            // decimal.
            QCOMPARE(p.value("value").toDouble(), double(current.at(i)));
        }
        if (freeNames.contains(name))
            QCOMPARE(p.value("method").toString(), QStringLiteral("uniform"));
    }
    // generate locks nothing unless told.
    QCOMPARE(kTool.run({"generate", file, "-o", path("d1.fxp"), "--seed", "3"}).exitCode, 0);
    // A recipe without locks serves as the measure. If plain generate locked anything by itself,
    // the two files from seed 3 would differ.
    QCOMPARE(kTool.run({"recipe", file, "--no-default-locks", "-o", path("d0.json")}).exitCode, 0);
    QCOMPARE(kTool.run({"generate", file, "-o", path("d2.fxp"), "--seed", "3", "--recipe", path("d0.json")})
                 .exitCode,
             0);
    QCOMPARE(fileBytes(path("d2.fxp")), fileBytes(path("d1.fxp")));
}

// The first two values of the base are close to an edge and in the middle, the third is close to
// the other edge. Program 1 holds the base and program 0 other values, so a run that ignores
// --program misses the centre.
void TestRecipeCommand::aroundCentresOnTheBase() {
    const QVector<float> base = {0.02f, 0.5f, 0.98f, 0.3f, 0.7f};
    QVERIFY(writeFileBytes(path("centre.fxb"), valuePreset("RcPv", {kFixtureStart, base}, true)));
    // The seed is fixed, so the averages below are the same on each run and the bounds are not a
    // matter of luck.
    const BatchRun r = kTool.run({"generate", values(), "-o", path("around.fxb"), "--bank", "400", "--seed",
                                  "11", "--around", path("centre.fxb"), "--program", "1", "--amount", "0.05",
                                  "--lock", "resonance"});
    QCOMPARE(r.exitCode, 0);
    const QVector<QVector<float>> programs = programsOf(path("around.fxb"), values());
    QCOMPARE(programs.size(), 400);
    // The mean of 400 draws with deviation 0.05 strays by about 0.05 / 20 = 0.0025. The 0.01
    // allowed further down is four times that, yet small enough to notice a shifted centre.
    QVector<double> sums(base.size(), 0.0);
    for (const QVector<float>& program : programs) {
        // Index 3 is Resonance, which is locked; it keeps the value of the preset given with
        // --around and not the plug-in's own 0.5.
        QCOMPARE(program.at(3), base.at(3));
        for (int i = 0; i < base.size(); ++i) {
            QVERIFY(program.at(i) >= 0.0f && program.at(i) <= 1.0f);
            // A draw of a bell with deviation 0.05 lies within five deviations.
            QVERIFY(std::fabs(program.at(i) - base.at(i)) <= 0.25f);
            sums[i] += program.at(i);
        }
    }
    // The middle ones centre on the base; near an edge the draws kept inside [0, 1] lean inwards.
    for (int i : {1, 4})
        QVERIFY2(std::fabs(sums.at(i) / programs.size() - base.at(i)) < 0.01, qPrintable(QString::number(i)));
    // 0.02 lies only 0.4 deviations above 0, so a good part of the lower half of the bell is cut
    // off and the mean must rise above the base.
    QVERIFY(sums.at(0) / programs.size() > base.at(0));
    // The mirror image: 0.98 lies as close to 1, so the mean must fall below it.
    QVERIFY(sums.at(2) / programs.size() < base.at(2));
}

// preset is a file name still to be made in the temporary folder, and its ending decides whether
// it becomes a bank of four or a single program.
void TestRecipeCommand::aroundAChunkPreset_data() {
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<int>("program");
    // Parameters that may leave the base by more than five deviations: amsynth snaps its stepped ones.
    QTest::addColumn<int>("snapped");
    // Program 2 of a bank is neither the first nor the last, so using either of those as the base
    // would be noticed.
    QTest::newRow("fixture bank, program 2") << chunks() << "chunk-base.fxb" << 2 << 0;
    QTest::newRow("fixture program") << chunks() << "chunk-base.fxp" << 0 << 0;
    QTest::newRow("amsynth program") << kAmsynth << "amsynth-base.fxp" << 0 << 10;
    QTest::newRow("ZynAddSubFX program") << kZyn << "zyn-base.fxp" << 0 << 0;
}

// A chunk preset gives its values through the plug-in: effSetChunk, the program selected, getParameter.
void TestRecipeCommand::aroundAChunkPreset() {
    QFETCH(QString, library);
    QFETCH(QString, preset);
    QFETCH(int, program);
    const bool bank = preset.endsWith(".fxb");
    QStringList make = {"generate", library, "-o", path(preset), "--seed", "21"};
    if (bank)
        make << "--bank"
             << "4";
    QCOMPARE(kTool.run(make).exitCode, 0);
    // value() gives an empty list when the program does not exist, so a short or unreadable preset
    // fails at the next check and not by an index out of range.
    const QVector<float> base = programsOf(path(preset), library).value(program);
    QVERIFY(!base.isEmpty());
    // With a deviation of 0.001 the result is nearly the base itself. A base taken from another
    // program or from the plug-in's start would lie much further away.
    const BatchRun r = kTool.run({"generate", library, "-o", path("near.fxp"), "--seed", "8", "--around",
                                  path(preset), "--program", QString::number(program), "--amount", "0.001"});
    QCOMPARE(r.exitCode, 0);
    const QVector<float> near = programsOf(path("near.fxp"), library).value(0);
    QCOMPARE(near.size(), base.size());
    int moved = 0;
    // The bound 0.005 is five times the amount. Parameters beyond it are counted and not refused
    // at once, because a plug-in may move a value to its nearest step.
    for (int i = 0; i < base.size(); ++i) {
        QVERIFY(near.at(i) >= 0.0f && near.at(i) <= 1.0f);
        if (std::fabs(near.at(i) - base.at(i)) > 0.005f)
            ++moved;
    }
    QFETCH(int, snapped);
    QVERIFY2(moved <= snapped, qPrintable(QString::number(moved)));
}

void TestRecipeCommand::learntRanges() {
    // Programs of the plug-in in three files (one in a folder below, one named in capitals), one file of
    // another plug-in, one of the right length but no preset, and a text file that is not looked at.
    QVERIFY(QDir().mkpath(path("ranges/deeper")));
    // Parameters 1 and 3 hold 0.5 and 0.4 in all five programs, while parameter 0 runs from 0.2 to
    // 0.6. Fixed and varying parameters are thus learnt in one run.
    const QVector<QVector<float>> seen = {{0.2f, 0.5f, 0.1f, 0.4f, 0.3f},
                                          {0.6f, 0.5f, 0.3f, 0.4f, 0.35f},
                                          {0.4f, 0.5f, 0.9f, 0.4f, 0.3f},
                                          {0.3f, 0.5f, 0.2f, 0.4f, 0.6f},
                                          {0.25f, 0.5f, 0.5f, 0.4f, 0.31f}};
    QVERIFY(writeFileBytes(path("ranges/one.fxb"), valuePreset("RcPv", {seen.at(0), seen.at(1)}, true)));
    // An ending in capitals must be recognised too, and the file is found only if folders are
    // searched all the way down.
    QVERIFY(writeFileBytes(path("ranges/deeper/TWO.FXP"), valuePreset("RcPv", {seen.at(2)}, false)));
    QVERIFY(writeFileBytes(path("ranges/three.fxb"), valuePreset("RcPv", {seen.at(3), seen.at(4)}, true)));
    QVERIFY(writeFileBytes(path("ranges/other.fxp"), valuePreset("XxXx", {seen.at(0)}, false)));
    // 76 bytes is the length of a value program with five parameters, 56 + 4 * 5, so the file can
    // be turned down only by its contents.
    QVERIFY(writeFileBytes(path("ranges/deeper/broken.fxp"), QByteArray(76, 'x')));
    QVERIFY(writeFileBytes(path("ranges/notes.txt"), "not a preset"));
    const BatchRun r = kTool.run({"generate", values(), "-o", path("learnt.fxb"), "--bank", "300", "--seed",
                                  "2", "--learn", path("ranges")});
    QCOMPARE(r.exitCode, 0);
    // Two programs in one.fxb, one in TWO.FXP and two in three.fxb make five from three files.
    // notes.txt appears in neither of the skipped numbers. Only the beginning is compared, so
    // generate may add lines of its own.
    QVERIFY2(r.err.startsWith("learnt 5 programs from 3 files; skipped 1 of other plug-ins, 1 unreadable\n"),
             r.err.constData());
    const QVector<QVector<float>> programs = programsOf(path("learnt.fxb"), values());
    QCOMPARE(programs.size(), 300);
    for (int i = 0; i < 5; ++i) {
        // The limits start crossed over, low at 1 and high at 0, so that the first value seen sets
        // both of them.
        float low = 1.0f;
        float high = 0.0f;
        for (const QVector<float>& s : seen) {
            low = std::min(low, s.at(i));
            high = std::max(high, s.at(i));
        }
        // For parameter 0 the range learnt is 0.4 wide, so 300 draws must spread over at least
        // 0.36. For parameter 1 it is 0, and the check then comes down to 0 against 0.
        float drawnLow = 1.0f;
        float drawnHigh = 0.0f;
        for (const QVector<float>& program : programs) {
            QVERIFY2(
                program.at(i) >= low && program.at(i) <= high,
                qPrintable(
                    QStringLiteral("%1: %2 outside %3..%4").arg(i).arg(program.at(i)).arg(low).arg(high)));
            drawnLow = std::min(drawnLow, program.at(i));
            drawnHigh = std::max(drawnHigh, program.at(i));
        }
        // The draws fill the range learnt, and a parameter that never varied keeps its value.
        QVERIFY(drawnHigh - drawnLow >= 0.9f * (high - low));
    }

    // A single file names itself, whatever its name ends with.
    QVERIFY(writeFileBytes(path("single.preset"), valuePreset("RcPv", {seen.at(0), seen.at(2)}, true)));
    // Output goes to standard output here, so this run gives both the message and the recipe
    // examined further down.
    const BatchRun single =
        kTool.run({"recipe", values(), "--no-default-locks", "--learn", path("single.preset")});
    QCOMPARE(single.exitCode, 0);
    QCOMPARE(single.err,
             QByteArray("learnt 2 programs from 1 file; skipped 0 of other plug-ins, 0 unreadable\n"));
    // Paths after FILE, as a shell's wildcard gives them, are learnt from too.
    const BatchRun several = kTool.run({"recipe", values(), "--learn", path("single.preset"),
                                        path("ranges/one.fxb"), path("ranges/deeper")});
    QCOMPARE(several.exitCode, 0);
    // Two programs from single.preset, two from one.fxb and one from TWO.FXP in the folder make
    // five. The unreadable file is broken.fxp; other.fxp lies in the folder above and is not
    // reached.
    QCOMPARE(several.err,
             QByteArray("learnt 5 programs from 3 files; skipped 0 of other plug-ins, 1 unreadable\n"));
    // Parameter 1 is 0.5 in both programs of single.preset. A range without width is written as a
    // constant rather than as a uniform rule with equal limits.
    const QJsonObject second = jsonObject(single.out).value("parameters").toArray().at(1).toObject();
    QCOMPARE(second.value("method").toString(), QStringLiteral("constant"));
    QCOMPARE(second.value("value").toDouble(), double(0.5f));
    // A file named twice, or reached again through its folder or another spelling of its path, counts once.
    const BatchRun twice =
        kTool.run({"recipe", values(), "--learn", path("single.preset"), path("single.preset"),
                   path("ranges/one.fxb"), path("ranges"), path("ranges/deeper/../one.fxb")});
    QCOMPARE(twice.exitCode, 0);
    // single.preset gives two programs and the ranges folder five, together seven from four files.
    // Counting one.fxb at each of its three mentions would give eleven.
    QCOMPARE(twice.err,
             QByteArray("learnt 7 programs from 4 files; skipped 1 of other plug-ins, 1 unreadable\n"));
}

void TestRecipeCommand::learntNormal() {
    QVERIFY(QDir().mkpath(path("normal")));
    // Parameter 0 has the mean 0.5 and squared distances 0.09, 0.01 and 0.16, so its deviation is
    // the root of 0.26 / 3, about 0.294. Parameters 2 to 4 do not vary at all.
    const QVector<QVector<float>> seen = {
        {0.2f, 0.1f, 0.5f, 0.5f, 0.5f}, {0.4f, 0.3f, 0.5f, 0.5f, 0.5f}, {0.9f, 0.2f, 0.5f, 0.5f, 0.5f}};
    QVERIFY(writeFileBytes(path("normal/n.fxb"), valuePreset("RcPv", seen, true)));
    const BatchRun r = kTool.run(
        {"recipe", values(), "--no-default-locks", "--learn", path("normal"), "--learn-as", "normal"});
    QCOMPARE(r.exitCode, 0);
    const QJsonArray params = jsonObject(r.out).value("parameters").toArray();
    for (int i : {0, 1}) {
        double mean = 0.0;
        for (const QVector<float>& s : seen)
            mean += s.at(i) / 3.0;
        // The sum is divided by the number of programs and not by one less: the expected deviation
        // is that of the programs seen, not an estimate for a larger set.
        double squares = 0.0;
        for (const QVector<float>& s : seen)
            squares += (s.at(i) - mean) * (s.at(i) - mean);
        const QJsonObject p = params.at(i).toObject();
        QCOMPARE(p.value("method").toString(), QStringLiteral("normal"));
        // The values reach the preset as floats, so the mean and deviation are compared within a
        // small bound and not for equality.
        QVERIFY(std::fabs(p.value("mid").toDouble() - mean) < 1e-6);
        QVERIFY(std::fabs(p.value("dev").toDouble() - std::sqrt(squares / 3.0)) < 1e-6);
    }
    // A deviation of 0 is written as a constant, as a range without width is, and not as a normal
    // rule that cannot draw.
    QCOMPARE(params.at(2).toObject().value("method").toString(), QStringLiteral("constant"));
}

void TestRecipeCommand::learntFromChunks() {
    QVERIFY(QDir().mkpath(path("chunks")));
    // The presets to learn from are made by the tool itself, as chunks can be written only through
    // the plug-in.
    QCOMPARE(
        kTool.run({"generate", chunks(), "-o", path("chunks/a.fxb"), "--bank", "4", "--seed", "31"}).exitCode,
        0);
    QCOMPARE(kTool.run({"generate", chunks(), "-o", path("chunks/b.fxp"), "--seed", "32"}).exitCode, 0);
    // Four programs from the bank and one from the single preset. Their values come from the
    // plug-in in the test process, so the limits do not depend on what the tool learnt.
    QVector<QVector<float>> seen =
        programsOf(path("chunks/a.fxb"), chunks()) + programsOf(path("chunks/b.fxp"), chunks());
    QCOMPARE(seen.size(), 5);
    const BatchRun r = kTool.run({"generate", chunks(), "-o", path("fromchunks.fxb"), "--bank", "4", "--seed",
                                  "3", "--learn", path("chunks")});
    QCOMPARE(r.exitCode, 0);
    // The bank counts with its four programs, so the plug-in must have been asked for each of them
    // and not only for the one selected on loading.
    QVERIFY2(r.err.startsWith("learnt 5 programs from 2 files; skipped 0 of other plug-ins, 0 unreadable\n"),
             r.err.constData());
    for (const QVector<float>& program : programsOf(path("fromchunks.fxb"), chunks())) {
        // No tolerance is given: the learnt limits must pass through the recipe without rounding,
        // or a draw at the edge could fall outside.
        for (int i = 0; i < program.size(); ++i) {
            float low = 1.0f;
            float high = 0.0f;
            for (const QVector<float>& s : seen) {
                low = std::min(low, s.at(i));
                high = std::max(high, s.at(i));
            }
            QVERIFY(program.at(i) >= low && program.at(i) <= high);
        }
    }
}

// Each message is a piece of the expected line, beginning with the file name where there is one,
// so the rows need not repeat the temporary folder. The files are written while the rows are made.
void TestRecipeCommand::failures_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Writes the recipe at once and returns its full path, so a row can name its broken file and
    // use it in one expression. The rows use different names, since all the files exist together
    // before the first one runs.
    auto recipe = [this](const char* name, const QByteArray& json) {
        writeFileBytes(path(name), json);
        return path(name);
    };
    const QJsonObject uniform{{"method", "uniform"}, {"min", 0}, {"max", 1}};
    QByteArray good = recipeFor("RcPv", 5, false, uniform);
    // Changes the first occurrence only. If the text is not found the result is empty, so the row
    // cannot give its expected message and a changed JSON layout is noticed.
    auto edited = [&good](const char* from, const char* to) {
        QByteArray copy = good;
        const int at = copy.indexOf(from);
        return at < 0 ? QByteArray() : copy.replace(at, int(qstrlen(from)), to);
    };
    // The same path that the test fills with known bytes before it starts the tool.
    const QString out = path("kept.fxp");
    auto generate = [&](const QString& recipeFile) {
        return QStringList{"generate", values(), "-o", out, "--recipe", recipeFile};
    };
    QTest::newRow("not JSON") << generate(recipe("r1.json", "{\"format\": ")) << "r1.json: not JSON";
    // On the third line the 1 stands in column 14 and the x in column 15. The place reported is
    // the one just after the x, counted from 1.
    QTest::newRow("not JSON, placed by line and column")
        << generate(recipe("r12.json", "{\n  \"format\": \"oxlumen-recipe\",\n  \"version\": 1x\n}\n"))
        << "r12.json: not JSON (unterminated object at line 3, column 16)";
    // The first "min" in the text belongs to the first parameter, which is why the message speaks
    // of parameters[0].
    QTest::newRow("unknown key") << generate(recipe("r13.json", edited("\"min\"", "\"mni\"")))
                                 << "r13.json: parameters[0].mni: unknown key";
    // Named as the plug-in names its parameters, but one entry names another's.
    QJsonArray named;
    for (const char* name : {"Cutoff", "Master Tune", "Output", "Resonance", "Dry/Wet"}) {
        QJsonObject entry = uniform;
        // The size before the append is the next free index, so the entries are numbered 0 to 4 in
        // the order of the plug-in's names.
        entry.insert("index", named.size());
        entry.insert("name", name);
        named.append(entry);
    }
    // Taking an element from a QJsonArray gives a copy, so the changed entry has to be put back
    // with replace.
    QJsonObject misnamed = named.at(3).toObject();
    misnamed.insert("name", "Resonanse");
    named.replace(3, misnamed);
    QJsonObject document = QJsonDocument::fromJson(good).object();
    document.insert("parameters", named);
    QTest::newRow("name of another parameter")
        << generate(recipe("r14.json", QJsonDocument(document).toJson()))
        << "r14.json: parameters[3].name: 'Resonanse' is not the plug-in's name for index 3 ('Resonance')";
    // The first pattern does match Cutoff. The run must still fail and name the second one, since
    // a lock with a typing error would otherwise let the parameter be drawn.
    QTest::newRow("lock that matches nothing")
        << QStringList{"generate", values(), "-o", out, "--lock", "cut", "--lock", "^filter_atack$"}
        << "--lock ^filter_atack$: matches no parameter name";
    QTest::newRow("another format") << generate(recipe("r2.json", edited("oxlumen-recipe", "other")))
                                    << "r2.json: format: 'other' is not \"oxlumen-recipe\"";
    QTest::newRow("newer version") << generate(recipe("r3.json", recipeFor("RcPv", 5, false, uniform, 2)))
                                   << "r3.json: version: 2 is newer than this program reads (1)";
    QTest::newRow("another ID") << generate(recipe("r4.json", recipeFor("XyZw", 5, false, uniform)))
                                << "r4.json: plugin.id: 'XyZw' is not the plug-in's ID 'RcPv'";
    // The list and the stated count are both 4, so the recipe agrees with itself and only the
    // comparison with the plug-in's 5 can refuse it.
    QTest::newRow("another count") << generate(recipe("r5.json", recipeFor("RcPv", 4, false, uniform)))
                                   << "r5.json: plugin.parameters: 4, but the plug-in has 5";
    // "index": 4 occurs once, in the last entry. The indexes end at 4, so 5 is the first one out
    // of range.
    QTest::newRow("index out of range") << generate(recipe("r6.json", edited("\"index\": 4", "\"index\": 5")))
                                        << "r6.json: parameters[4].index: 5 is out of range";
    // Index 3 then stands in entries 3 and 4, and the later one is named. Index 4 is missing as
    // well, but the repetition is what gets reported.
    QTest::newRow("index twice") << generate(recipe("r7.json", edited("\"index\": 4", "\"index\": 3")))
                                 << "r7.json: parameters[4].index: 3 given twice";
    QTest::newRow("min above max")
        << generate(recipe("r8.json",
                           recipeFor("RcPv", 5, false, {{"method", "uniform"}, {"min", 0.8}, {"max", 0.2}})))
        << "r8.json: parameters[0]: min above max";
    QTest::newRow("unknown method") << generate(recipe("r9.json",
                                                       recipeFor("RcPv", 5, false, {{"method", "gauss"}})))
                                    << "r9.json: parameters[0].method: unknown method 'gauss'";
    QTest::newRow("not a number")
        << generate(recipe("r10.json",
                           recipeFor("RcPv", 5, false, {{"method", "uniform"}, {"min", "low"}, {"max", 1}})))
        << "r10.json: parameters[0].min: not a number";
    // 1e300 is a finite double and valid JSON, but a float ends near 3.4e38, so it would become
    // infinite as a parameter value.
    QTest::newRow("not finite as a float")
        << generate(
               recipe("r11.json", recipeFor("RcPv", 5, false, {{"method", "constant"}, {"value", 1e300}})))
        << "r11.json: parameters[0].value: not a finite number";
    QTest::newRow("missing file") << generate(path("absent.json")) << "absent.json: cannot be read";
    QTest::newRow("invalid expression") << QStringList{"generate", values(), "-o", out, "--lock", "(cut"}
                                        << "--lock (cut: invalid regular expression";
    QVERIFY(QDir().mkpath(path("foreign")));
    writeFileBytes(path("foreign/x.fxp"), valuePreset("XxXx", {{0.5f}}, false));
    QTest::newRow("nothing learnt")
        << QStringList{"generate", values(), "-o", out, "--learn", path("foreign")}
        << "nothing learnt, no program of plug-in 'RcPv' found; skipped 1 of other plug-ins, 0 unreadable";
    QTest::newRow("no such learn path")
        << QStringList{"recipe", values(), "-o", out, "--learn", path("nowhere")}
        << "--learn " + path("nowhere") + ": no such file or folder";
    // path("x") does not exist, yet the message is about the amount, so the options are checked
    // before the preset is opened.
    QTest::newRow("amount 0") << QStringList{"generate", values(),  "-o",       out,
                                             "--around", path("x"), "--amount", "0"}
                              << "--amount 0: must be above 0 and at most 1";
    QTest::newRow("amount 1.5") << QStringList{"generate", values(),  "-o",       out,
                                               "--around", path("x"), "--amount", "1.5"}
                                << "--amount 1.5: must be above 0 and at most 1";
    // nan compares false with both limits, so a check that only asks whether the amount is too
    // small or too large would let it through.
    QTest::newRow("amount nan") << QStringList{"generate", values(),  "-o",       out,
                                               "--around", path("x"), "--amount", "nan"}
                                << "--amount nan: must be above 0 and at most 1";
    QTest::newRow("around without amount")
        << QStringList{"generate", values(), "-o", out, "--around", path("x")} << "needs --amount A";
    writeFileBytes(path("two.fxb"), valuePreset("RcPv", {kFixtureStart, kFixtureStart}, true));
    // The bank holds programs 0 and 1, so 2 is the first number out of range and catches a
    // comparison that is off by one.
    QTest::newRow("program out of range")
        << QStringList{"generate",      values(),    "-o", out,        "--around",
                       path("two.fxb"), "--program", "2",  "--amount", "0.1"}
        << "--program 2: " + path("two.fxb") + " holds programs 0 to 1";
    writeFileBytes(path("foreign.fxp"), valuePreset("XxXx", {kFixtureStart}, false));
    // The preset has the right number of values, so nothing but the ID can be the reason for
    // refusing it.
    QTest::newRow("around another plug-in")
        << QStringList{"generate", values(), "-o", out, "--around", path("foreign.fxp"), "--amount", "0.1"}
        << "foreign.fxp: plug-in ID 'XxXx' is not the plug-in's ID 'RcPv'";
    // A chunk preset of the plug-in, but FILE is a value preset that names the same ID: no library to load
    // it.
    PresetBytes chunk;
    // The chunk's header takes 52 bytes after the first eight: five fields of four, the name with
    // 28 and the chunk's length with four. Four bytes of data follow, so the file is 64 bytes
    // long.
    chunk.text("CcnK").be32(52 + 4).text("FPCh").be32(1).text("RcPc").be32(1).be32(5).name("x").be32(4).text(
        "OxPC");
    writeFileBytes(path("chunk.fxp"), chunk.bytes);
    // It names the same ID as the chunk presets, so the check of the IDs passes and the missing
    // library is what remains.
    writeFileBytes(path("described.fxp"), valuePreset("RcPc", {kFixtureStart}, false));
    QTest::newRow("chunk preset without its library")
        << QStringList{"generate", path("described.fxp"), "-o",       out,
                       "--around", path("chunk.fxp"),     "--amount", "0.1"}
        << "chunk.fxp: a chunk preset needs its plug-in's library as FILE";
    PresetBytes chunkBank;
    // A bank has 128 reserved bytes where a program has its name, hence 152 bytes after the first
    // eight, plus four of data.
    chunkBank.text("CcnK")
        .be32(152 + 4)
        .text("FBCh")
        .be32(1)
        .text("RcPc")
        .be32(1)
        .be32(4)
        .zeros(128)
        .be32(4)
        .text("OxBC");
    writeFileBytes(path("chunk.fxb"), chunkBank.bytes);
    // Program 1 is within the four the bank declares, so the number asked for is not what the run
    // fails on.
    QTest::newRow("chunk bank without its library")
        << QStringList{"generate",        path("described.fxp"), "-o", out,        "--around",
                       path("chunk.fxb"), "--program",           "1",  "--amount", "0.1"}
        << "chunk.fxb: a chunk preset needs its plug-in's library as FILE";
    QVERIFY(QDir().mkpath(path("chunkdir")));
    writeFileBytes(path("chunkdir/c.fxp"), chunk.bytes);
    QTest::newRow("learning a chunk preset without its library")
        << QStringList{"generate", path("described.fxp"), "-o", out, "--learn", path("chunkdir")}
        << "c.fxp: a chunk preset needs its plug-in's library as FILE";
    // Only the value in the middle is no number, so the check has to go through the list and name
    // the index, here 2.
    writeFileBytes(path("nan.fxp"), valuePreset("RcPv", {{0.1f, 0.2f, std::nanf(""), 0.4f, 0.5f}}, false));
    QTest::newRow("around a value that is not a number")
        << QStringList{"generate", values(), "-o", out, "--around", path("nan.fxp"), "--amount", "0.1"}
        << "nan.fxp: program 0: the value of parameter 2 is not a finite number";
    writeFileBytes(path("short.fxp"), valuePreset("RcPv", {{0.1f, 0.2f, 0.3f, 0.4f}}, false));
    QTest::newRow("around another parameter count")
        << QStringList{"generate", values(), "-o", out, "--around", path("short.fxp"), "--amount", "0.1"}
        << "short.fxp: 4 parameters, but the plug-in has 5";
    // two.fxb is a good preset of the same plug-in, so it is refused for its place on the command
    // line and not for its contents.
    QTest::newRow("a third path without --learn")
        << QStringList{"generate", values(), path("two.fxb"), "-o", out, "--lock", "x"}
        << "generate takes one FILE; " + path("two.fxb") + " after it needs --learn";
    QTest::newRow("method and recipe options")
        << QStringList{"generate", values(), "-o", out, "--method", "normal", "--lock", "x"}
        << "--method normal: cannot be combined with recipe options";
    QTest::newRow("learn-as unknown")
        << QStringList{"recipe", values(), "-o", out, "--learn", path("foreign"), "--learn-as", "mean"}
        << "--learn-as mean: use range or normal";
    // Uses the r6.json written for the row on an index out of range, which must therefore stay
    // above this one. recipe has to check a file it is given just as generate does.
    QTest::newRow("recipe file for recipe")
        << QStringList{"recipe", values(), "-o", out, "--recipe", path("r6.json")}
        << "r6.json: parameters[4].index: 5 is out of range";
}

// One line naming the file and the place, status 1, and the output untouched with nothing beside it.
void TestRecipeCommand::failures() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const QString out = path("kept.fxp");
    // Written before the folder is listed, so the output file belongs to the state that must come
    // back unchanged.
    QVERIFY(writeFileBytes(out, kKeep));
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    const BatchRun r = kTool.run(arguments);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(message.toUtf8()), r.err.constData());
    // One newline in all and, by the next check, at the end: the message is one complete line.
    QCOMPARE(r.err.count('\n'), 1);
    QVERIFY(r.err.endsWith('\n'));
    QVERIFY(r.out.isEmpty());
    QCOMPARE(fileBytes(out), kKeep);
    // The lists come sorted by name, so they can be compared directly. A temporary file left
    // beside the output would appear here even though the output itself is untouched.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
}

QTEST_GUILESS_MAIN(TestRecipeCommand)
#include "tst_recipecommand.moc"
