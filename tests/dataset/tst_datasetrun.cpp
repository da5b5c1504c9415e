/*
 * Runs DatasetRun end to end: runInto builds a recipe from the loaded synth, starts the batch tool
 * as worker and collects each line the run tells. Both tests use the one plug-in host that
 * initTestCase loads, but write to folders of their own. The first test runs twice into the same
 * folder with damage done in between, so the second run has to resume. The other asks the run to
 * stop from the beginning and looks at what is left.
 */
#include "BatchProcess.h"
#include "FileBytes.h"
#include "TestPaths.h"

#include "dataset/DatasetRun.h"
#include "generate/PluginDescription.h"
#include "host/VstPluginHost.h"
#include "recipe/RecipeBuilder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// A small dataset run through the real worker and the fixture synth: its files, the lines it tells, a
// resume that keeps what is whole and draws the rest again to the same bytes, and the stop request.
namespace {
QString synth() {
    return fixturePlugin(QStringLiteral("fx_synth"));
}
// The expected summaries below spell out 4 and 3 as text, and the damage is done to program 2, so
// a change here has to be carried over there.
constexpr int kCount = 4;
constexpr int kSeed = 11;
} // namespace

class TestDatasetRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // Loaded before any test, as runInto reads the plug-in's description from this host.
        QCOMPARE(host.load(synth()), 0);
    }

    void writesResumesAndTells() {
        const QString out = dir.filePath(QStringLiteral("run"));
        QStringList notes;
        QVERIFY2(runInto(out, &notes, [] { return false; }).ok(), qPrintable(notes.join('\n')));
        QCOMPARE(notes.first(), QStringLiteral("seed: %1").arg(kSeed));
        QVERIFY2(notes.last().startsWith(QStringLiteral("drawn 4, kept 4, rejected 0")),
                 qPrintable(notes.last()));
        // The numbers are padded to six digits, 2 giving 000002. QFileInfo::size is 0 for a
        // missing file, so this finds absent files as well as empty ones.
        for (int i = 0; i < kCount; ++i) {
            QVERIFY(
                QFileInfo(out + QStringLiteral("/presets/%1.fxp").arg(i, 6, 10, QLatin1Char('0'))).size());
            QVERIFY(QFileInfo(out + QStringLiteral("/audio/%1.wav").arg(i, 6, 10, QLatin1Char('0'))).size());
        }
        const QByteArray whole = fileBytes(out + QStringLiteral("/programs.jsonl"));
        QCOMPARE(whole.count('\n'), kCount);

        // Program 2 loses its WAV and a fifth line was being written when the run stopped.
        QVERIFY(QFile::remove(out + QStringLiteral("/audio/000002.wav")));
        // The added text has no line end, so it must be dropped. Program 3 keeps its earlier whole
        // line and is not drawn again.
        QVERIFY(writeFileBytes(out + QStringLiteral("/programs.jsonl"), whole + "{\"number\": 3, \"pre"));
        notes.clear();
        QVERIFY2(runInto(out, &notes, [] { return false; }).ok(), qPrintable(notes.join('\n')));
        // Programs 0, 1 and 3 are still whole, so one is drawn: 3 before + 1 kept = 4.
        QVERIFY2(notes.last().startsWith(QStringLiteral("drawn 1, kept 1 (and 3 before, 4 in all)")),
                 qPrintable(notes.last()));
        // The lines kept first, then program 2 drawn again from its own seed: the same line.
        const QList<QByteArray> before = whole.split('\n');
        const QList<QByteArray> after = fileBytes(out + QStringLiteral("/programs.jsonl")).split('\n');
        // Splitting after the last line end leaves an empty piece, hence the fifth element. Equal
        // bytes for program 2 show that its line does not depend on when in a run it is drawn.
        QCOMPARE(after, (QList<QByteArray>{before[0], before[1], before[3], before[2], QByteArray()}));
    }

    void stopRequestLeavesOnlyWholeFiles() {
        const QString out = dir.filePath(QStringLiteral("stopped"));
        QStringList notes;
        // The stop request is true from the first time it is asked, so no program may be drawn.
        const Status status = runInto(out, &notes, [] { return true; });
        QVERIFY(!status.ok());
        QVERIFY(!status.message().isEmpty());
        QCOMPARE(notes.first(), QStringLiteral("seed: %1").arg(kSeed));
        // A stopped run still tells its seed first and its summary last, though it returns a
        // failure.
        QVERIFY(notes.last().startsWith(QStringLiteral("drawn 0, kept 0")));
        QVERIFY(QDir(out + QStringLiteral("/audio")).isEmpty());
        QVERIFY(QDir(out + QStringLiteral("/presets")).isEmpty());
    }

private:
    Status runInto(const QString& out, QStringList* notes, const DatasetRun::StopRequest& stop) {
        const FxHeaderStruct description = PluginDescription::fromLoadedPlugin(host, synth());
        RecipeBuilder builder(description, synth(), host);
        const Result<Recipe> recipe = builder.build(RecipeOptions());
        // A recipe that cannot be built is returned as the run's status, so the caller's check
        // reports it.
        if (!recipe)
            return recipe.status();
        DatasetRun run;
        run.dir = out;
        run.recipe = recipe.value();
        run.count = kCount;
        run.seed = kSeed;
        // One list serves both the run and the worker's command line, so the two cannot disagree
        // about the render options.
        const QStringList render{"--length", "0.2", "--tail", "0.1"};
        run.renderArguments = render;
        run.worker = {BatchProcess::program(), QStringList{"worker", synth()} + render,
                      BatchProcess::kDefaultTimeoutMs};
        // The lambda keeps only the pointer, so the caller's list must live until run returns.
        return run.run(
            host, [notes](const QString& line) { notes->append(line); }, stop);
    }

    QTemporaryDir dir;
    VstPluginHost host;
};

QTEST_MAIN(TestDatasetRun)
#include "tst_datasetrun.moc"
