#include "BatchProcess.h"
#include "ExpectedDraws.h"
#include "FileBytes.h"
#include "ForeignLeaks.h"
#include "PresetPrograms.h"
#include "TestPaths.h"

#include "host/VstPluginHost.h"
#include "preset/FxHeaderStruct.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <optional>

// Chunk presets written by the command-line tool, run as a real process, loaded into a fresh instance of
// the plug-in: a program gives back every value pushed, and a bank that would not is refused.
namespace {
const QString kAmsynth = realPlugin(QStringLiteral("amsynth_vst.so"));
const QString kZyn = realPlugin(QStringLiteral("ZynAddSubFX.so"));
const BatchProcess kTool({BatchProcess::LeakCheck::OffForDebianPlugins});

// The value every road below pushes into parameter i (the table road's constant method gives 0.5).
float recipeValue(int i, int count) {
    // Clear of the ends, where a plug-in may snap a value to its bound.
    return 0.25f + 0.5f * float(i + 1) / float(count + 1);
}

// A recipe giving every parameter of the plug-in in library its own constant, written here independently of
// the tool.
QByteArray constantRecipe(const QString& library) {
    VstPluginHost host;
    if (host.load(library) != 0)
        return QByteArray();
    char id[5];
    idToChars(host.uniqueId(), id);
    QJsonArray list;
    for (int i = 0; i < host.numParams(); ++i)
        list.append(QJsonObject{{"index", i},
                                {"name", host.paramName(i)},
                                {"method", "constant"},
                                {"value", double(recipeValue(i, host.numParams()))}});
    const QJsonObject plugin{{"name", "any"},
                             {"id", QString::fromLatin1(id)},
                             {"version", host.vendorVersion()},
                             {"parameters", host.numParams()},
                             {"chunk", true}};
    return QJsonDocument(
               QJsonObject{
                   {"format", "oxlumen-recipe"}, {"version", 1}, {"plugin", plugin}, {"parameters", list}})
        .toJson();
}

// What a fresh instance reports once the road's values are pushed into it (it may snap them).
QVector<float> reportedAfterPush(const QString& library, bool recipe) {
    VstPluginHost host;
    QVector<float> values;
    if (host.load(library) != 0)
        return values;
    for (int i = 0; i < host.numParams(); ++i) {
        host.setParameter(i, recipe ? recipeValue(i, host.numParams()) : 0.5f);
        values.append(host.getParameter(i));
    }
    return values;
}

// What a fresh instance reports once each program's values are pushed into it, program after program.
QVector<QVector<float>> reportedAfterPushing(const QString& library, const QVector<QVector<float>>& pushed) {
    VstPluginHost host;
    QVector<QVector<float>> reported;
    if (host.load(library) != 0)
        return reported;
    for (const QVector<float>& program : pushed) {
        QVector<float> values;
        for (int i = 0; i < program.size(); ++i) {
            host.setParameter(i, program.at(i));
            values.append(host.getParameter(i));
        }
        reported.append(values);
    }
    return reported;
}

quint32 be32At(const QByteArray& bytes, int offset) {
    quint32 v = 0;
    for (int k = 0; k < 4; ++k)
        v = (v << 8) | quint8(bytes.at(offset + k));
    return v;
}
} // namespace

class TestChunkPresets : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    // The generate command of a road: the window's table (every value 0.5) or a recipe of constants.
    QStringList generate(const QString& library, bool recipe, const QString& output) {
        QStringList args = {"generate", library, "-o", output, "--seed", "1"};
        if (!recipe)
            return args << "--method"
                        << "constant";
        const QString file = path(QFileInfo(library).baseName() + ".json");
        if (!QFileInfo::exists(file) && !writeFileBytes(file, constantRecipe(library)))
            return {};
        return args << "--recipe" << file;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        QVERIFY2(QFileInfo(BatchProcess::program()).isExecutable(), qPrintable(BatchProcess::program()));
        for (const QString& real : {kAmsynth, kZyn})
            OXL_REQUIRE_REAL_PLUGIN(real);
        // amsynth keeps its files under the home folder; a fresh one keeps the tests off the real one.
        QVERIFY(QDir(dir.path()).mkpath(".local/share"));
        qputenv("HOME", dir.path().toLocal8Bit());
    }

    void programsLoadBack_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<bool>("recipe");
        QTest::addColumn<float>("tolerance");
        for (bool recipe : {false, true}) {
            const char* road = recipe ? "recipe" : "table";
            // Ignores new names and loads the chunk of its unnamed start-up program wrong, as amsynth does.
            QTest::addRow("factory fixture, %s", road) << fixturePlugin("fx_chunk_factory") << recipe << 0.0f;
            // amsynth keeps a value as text with six digits in its chunk.
            QTest::addRow("amsynth, %s", road) << kAmsynth << recipe << 1e-5f;
            QTest::addRow("ZynAddSubFX, %s", road) << kZyn << recipe << 0.0f;
        }
    }

    void programsLoadBack() {
        QFETCH(QString, library);
        QFETCH(bool, recipe);
        QFETCH(float, tolerance);
        std::optional<ForeignLeaks> ignored;
        if (!library.startsWith(OXL_PLUGIN_DIR "/"))
            ignored.emplace();
        const QString output = path("program.fxp");
        const BatchRun run = kTool.run(generate(library, recipe, output));
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const QVector<float> expected = reportedAfterPush(library, recipe);
        QVERIFY(!expected.isEmpty());
        QVector<QVector<float>> programs;
        QString error;
        QVERIFY2(presetPrograms(output, library, &programs, &error), qPrintable(error));
        QCOMPARE(programs.size(), 1);
        QCOMPARE(programs.first().size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(std::fabs(programs.first().at(i) - expected.at(i)) <= tolerance,
                     qPrintable(QStringLiteral("parameter %1: %2 loaded, %3 pushed")
                                    .arg(i)
                                    .arg(programs.first().at(i))
                                    .arg(expected.at(i))));
    }

    // The one program of the shard is numbered beyond amsynth's own programs, and is the first this process
    // writes: no program was made current before it.
    void datasetProgramsBeyondThePluginsOwnLoadBack() {
        const QString library = kAmsynth;
        ForeignLeaks ignored;
        // amsynth's programs are its banks' (3584 of the factory's, more with a user's own).
        VstPluginHost probe;
        QCOMPARE(probe.load(library), 0);
        const int programs = probe.numPrograms();
        probe.unload();
        QVERIFY(programs > 1);
        const int last = programs + 1;
        const int count = last + 5;
        // amsynth keeps a value as text with six digits in its chunk.
        const float tolerance = 1e-5f;
        const QString recipe = path(QFileInfo(library).baseName() + "-dataset.json");
        QVERIFY(writeFileBytes(recipe, constantRecipe(library)));
        const QString out = path(QFileInfo(library).baseName() + "-dataset");
        const BatchRun run = kTool.run({"dataset", library, "-o", out, "--count", QString::number(count),
                                        "--shard", QStringLiteral("%1/%2").arg(last).arg(count), "--seed",
                                        "1", "--recipe", recipe, "--length", "0.05", "--tail", "0"});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QVector<QVector<float>> loaded;
        QString error;
        const QString preset =
            QStringLiteral("%1/presets/%2.fxp").arg(out).arg(last, 6, 10, QLatin1Char('0'));
        QVERIFY2(presetPrograms(preset, library, &loaded, &error), qPrintable(error));
        QCOMPARE(loaded.size(), 1);
        const QVector<float> expected = reportedAfterPush(library, true);
        QCOMPARE(loaded.first().size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(std::fabs(loaded.first().at(i) - expected.at(i)) <= tolerance,
                     qPrintable(QStringLiteral("parameter %1: %2 loaded, %3 pushed")
                                    .arg(i)
                                    .arg(loaded.first().at(i))
                                    .arg(expected.at(i))));
    }

    void banksThatDoNotHoldTheirPrograms_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<bool>("recipe");
        for (bool recipe : {false, true}) {
            const char* road = recipe ? "recipe" : "table";
            QTest::addRow("factory fixture, %s", road) << fixturePlugin("fx_chunk_factory") << recipe;
            QTest::addRow("amsynth, %s", road) << kAmsynth << recipe;
        }
    }

    // The bank chunk holds only the current program: refused on one line, the output left as it was.
    void banksThatDoNotHoldTheirPrograms() {
        QFETCH(QString, library);
        QFETCH(bool, recipe);
        std::optional<ForeignLeaks> ignored;
        if (!library.startsWith(OXL_PLUGIN_DIR "/"))
            ignored.emplace();
        QTemporaryDir out;
        QVERIFY(out.isValid());
        const QString output = out.filePath("bank.fxb");
        const QByteArray original("an earlier bank that must survive");
        QVERIFY(writeFileBytes(output, original));
        const BatchRun run = kTool.run(generate(library, recipe, output) << "--bank"
                                                                         << "4");
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY2(
            run.err.startsWith("the plug-in's bank chunk gives back 0 of the 4 programs filled, so the bank "
                               "would not hold them; nothing written"),
            run.err.constData());
        // It names the way out.
        QVERIFY2(run.err.endsWith(" (write them as single programs: -o DIR/)\n"), run.err.constData());
        QCOMPARE(fileBytes(output), original);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"bank.fxb"}));
    }

    void folderOfProgramsLoadsBack_data() {
        QTest::addColumn<QString>("library");
        QTest::addColumn<bool>("recipe");
        QTest::addColumn<float>("tolerance");
        QTest::newRow("factory fixture, table") << fixturePlugin("fx_chunk_factory") << false << 0.0f;
        // amsynth keeps a value as text with six digits in its chunk.
        QTest::newRow("amsynth, table") << kAmsynth << false << 1e-5f;
        QTest::newRow("amsynth, recipe") << kAmsynth << true << 1e-5f;
    }

    // Where the bank cannot hold the programs, -o DIR/ writes each as a program file of its own: every one
    // is a chunk program numbered 1 and loads back into a fresh instance as the values drawn for it.
    void folderOfProgramsLoadsBack() {
        QFETCH(QString, library);
        QFETCH(bool, recipe);
        QFETCH(float, tolerance);
        std::optional<ForeignLeaks> ignored;
        if (!library.startsWith(OXL_PLUGIN_DIR "/"))
            ignored.emplace();
        QTemporaryDir out;
        QVERIFY(out.isValid());
        const QString folder = out.filePath("programs/");
        // The table road draws every value uniformly, as the window's table does.
        QStringList args = recipe ? generate(library, true, folder)
                                  : QStringList{"generate", library, "-o", folder, "--seed", "1"};
        QVERIFY(!args.isEmpty());
        const BatchRun run = kTool.run(args << "--bank"
                                            << "5");
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(run.out, ("wrote 5 programs to " + folder + " (000.fxp to 004.fxp)\n").toUtf8());
        const QStringList names{"000.fxp", "001.fxp", "002.fxp", "003.fxp", "004.fxp"};
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), names);

        VstPluginHost probe;
        QCOMPARE(probe.load(library), 0);
        const int count = probe.numParams();
        char id[5];
        idToChars(probe.uniqueId(), id);
        const int version = probe.vendorVersion();
        probe.unload();
        QVector<QVector<float>> pushed;
        ExpectedDraws draws(1);
        for (int p = 0; p < names.size(); ++p) {
            QVector<float> program;
            for (int i = 0; i < count; ++i)
                program.append(recipe ? recipeValue(i, count) : draws.uniform01());
            pushed.append(program);
        }
        const QVector<QVector<float>> expected = reportedAfterPushing(library, pushed);
        QCOMPARE(expected.size(), names.size());

        for (int p = 0; p < names.size(); ++p) {
            const QString file = folder + names.at(p);
            const QByteArray bytes = fileBytes(file);
            QVERIFY2(bytes.size() > 60, qPrintable(file));
            QCOMPARE(bytes.left(4), QByteArray("CcnK"));
            QCOMPARE(be32At(bytes, 4), quint32(bytes.size() - 8));
            QCOMPARE(bytes.mid(8, 4), QByteArray("FPCh"));
            QCOMPARE(be32At(bytes, 12), 1u);
            QCOMPARE(bytes.mid(16, 4), QByteArray(id, 4));
            QCOMPARE(be32At(bytes, 20), quint32(version));
            QCOMPARE(be32At(bytes, 24), quint32(count));
            QCOMPARE(bytes.mid(28, 28), QByteArray("Oxlumen 1") + QByteArray(19, '\0'));
            QCOMPARE(be32At(bytes, 56), quint32(bytes.size() - 60));

            QVector<QVector<float>> loaded;
            QString error;
            QVERIFY2(presetPrograms(file, library, &loaded, &error), qPrintable(error));
            QCOMPARE(loaded.size(), 1);
            QCOMPARE(loaded.first().size(), count);
            for (int i = 0; i < count; ++i)
                QVERIFY2(std::fabs(loaded.first().at(i) - expected.at(p).at(i)) <= tolerance,
                         qPrintable(QStringLiteral("%1, parameter %2: %3 loaded, %4 pushed")
                                        .arg(names.at(p))
                                        .arg(i)
                                        .arg(loaded.first().at(i))
                                        .arg(expected.at(p).at(i))));
        }
        // The draws differ from program to program, and the files show it.
        if (!recipe)
            QVERIFY(fileBytes(folder + names.at(0)) != fileBytes(folder + names.at(1)));
    }

    // A bank that holds its programs is written, and gives them back.
    void banksThatHoldTheirPrograms_data() {
        QTest::addColumn<bool>("recipe");
        QTest::newRow("table") << false;
        QTest::newRow("recipe") << true;
    }

    void banksThatHoldTheirPrograms() {
        QFETCH(bool, recipe);
        const QString library = fixturePlugin("fx_chunk");
        const QString output = path("held.fxb");
        const BatchRun run = kTool.run(generate(library, recipe, output) << "--bank"
                                                                         << "4");
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QVector<QVector<float>> programs;
        QString error;
        QVERIFY2(presetPrograms(output, library, &programs, &error), qPrintable(error));
        QCOMPARE(programs, QVector<QVector<float>>(4, reportedAfterPush(library, recipe)));
    }
};

QTEST_MAIN(TestChunkPresets)
#include "tst_chunkpresets.moc"
