/*
 * Runs the tool on a synth that misbehaves on purpose, then reads back its summary line, presets,
 * WAVs and contact sheets. The synth's own law tells from a program's values how it must sound, so
 * the results are judged without trusting what the tool reports. For merging and resuming, a plain
 * uninterrupted run serves as the reference and whole file trees are compared with it. Most tests
 * work in a folder of their own; the tests of refused merges share shards that are rendered once
 * before the first test.
 */
#include "AudioProbe.h"
#include "DatasetTestTools.h"
#include "TestPaths.h"

#include "preset/PresetContents.h"
#include "render/ContactSheet.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstring>

// Curated banks and datasets of the fixture synth, whose corners crash, hang, fall silent, give NaN and
// clip: what enters a bank, what a loss costs, shards merged, and a killed run resumed.
using namespace datasettest;

namespace {
// Short programs keep the suite quick; 0.5 s in all still gives EBU R 128 a gating block.
const QStringList kShort{"--length", "0.4", "--tail", "0.1", "--timeout", "1"};
// The synth's corners start here; Level below kQuiet is silence.
constexpr float kCornerStart = 0.8f;
// Compared with the second value of a program, its Level.
constexpr float kQuiet = 0.01f;
// The clipping corner reaches from here up to but not including kClipEnd. Inside it the synth
// plays at four times its Level.
constexpr float kClipStart = 0.84f;
constexpr float kClipEnd = 0.88f;
// The synth's corners crash its worker.
const BatchProcess kTool({BatchProcess::LeakCheck::On, true, kCuratedTimeoutMs});

QString synth() {
    return fixturePlugin(QStringLiteral("fx_synth"));
}

// The counts of the summary line, by name ("silent", "crashed", ...).
QMap<QString, int> summaryCounts(const QByteArray& err) {
    // Returns an empty map when there is no summary line. Callers that expect a count of zero
    // should rule that out first, since value() also gives 0 for a name that is missing.
    QMap<QString, int> counts;
    // The bracket with "before" and "in all" is optional in the pattern, so the summaries of fresh
    // and of resumed runs both match.
    const QRegularExpression line(QStringLiteral(
        "drawn (\\d+), kept (\\d+)(?: \\(and (\\d+) before, (\\d+) in all\\))?, rejected (\\d+) "
        "\\((\\d+) silent, (\\d+) not finite, (\\d+) clipped, (\\d+) "
        "near-copy\\), crashed (\\d+), timed out (\\d+), [0-9.]+ s"));
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(err));
    if (!m.hasMatch())
        return counts;
    // The names stand in the order of the pattern's groups, so a change to one has to be made in
    // the other.
    const QStringList names{"drawn",      "kept",    "before",    "in all",  "rejected", "silent",
                            "not finite", "clipped", "near-copy", "crashed", "timed out"};
    // Group 0 is the whole match, hence i + 1. The two optional groups are empty when the bracket
    // is absent and then count as 0.
    for (int i = 0; i < names.size(); ++i)
        counts.insert(names.at(i), m.captured(i + 1).toInt());
    return counts;
}

// Does not report whether the parse succeeded, so callers compare the kind, chunk or values of
// what comes back.
PresetContents preset(const QString& path) {
    PresetContents parsed;
    PresetContents::parse(fileBytes(path), &parsed);
    return parsed;
}

// By the synth's own law, the program is audible, finite and unclipped, and it neither hangs nor crashes:
// below the corners, or in the clipping corner (x 4) at a Level that stays within full scale.
bool clearOfCorners(const QVector<float>& values) {
    // Checked first, so that the indexing below stays within the list. Index 1 is the Level and
    // index 2 the Corner.
    if (values.size() != 3 || values[1] < kQuiet)
        return false;
    // With Corner 0.86 a Level of 0.2 reaches 0.8 and passes, while 0.3 would reach 1.2 and clip.
    // Corner 0.82 fails at any Level, and Corner 0.5 passes at any Level from kQuiet up.
    return values[2] < kCornerStart ||
           (values[2] >= kClipStart && values[2] < kClipEnd && values[1] * 4.0f <= 1.0f);
}

// The fixture synth's programs without corners and audible, so that runs take no time limit.
QByteArray tameRecipe() {
    // The Level starts at 0.1, well above kQuiet, and the Corner ends at 0.79, just below
    // kCornerStart.
    return synthRecipe({uniform(0, 1), uniform(0.1, 1), uniform(0, 0.79)});
}

// Starts the tool on arguments and waits (at most 60 s) until the run in out holds lines programs.
bool startUntilLines(QProcess& process, const QStringList& arguments, const QString& out, int lines) {
    // Takes the environment from kTool, so a run started by hand here sees what a run through
    // kTool sees.
    process.setProcessEnvironment(kTool.environment(arguments));
    process.start(BatchProcess::program(), arguments);
    if (!process.waitForStarted())
        return false;
    QElapsedTimer clock;
    clock.start();
    // The short sleep matters: the caller wants to stop the run soon after the wanted line
    // appears, and a slow poll could let it finish first.
    while (jsonLines(out + "/programs.jsonl").size() < lines && clock.elapsed() < 60000)
        QThread::msleep(2);
    // Counted afresh, because the loop also ends when the time is up. The result says whether
    // enough lines are there, not whether the process still runs.
    return jsonLines(out + "/programs.jsonl").size() >= lines;
}

} // namespace

// initTestCase runs before the other slots although it stands near the end. The shards it leaves
// in shardsDir are shared, so the tests that use them must not change them.
class TestDataset : public QObject {
    Q_OBJECT
private slots:
    // The filter has to turn away the silent, NaN and clipped programs, and draws lost to a crash
    // or a hang have to be replaced until the bank is full.
    void cornersNeverEnterTheBankAndItFills() {
        QTemporaryDir dir;
        const QString bank = dir.filePath("bank.fxb");
        const BatchRun r = kTool.run(QStringList{"generate", synth(), "--bank", "30", "--keep",
                                                 "audible,finite,unclipped", "--seed", "4", "-o", bank} +
                                     kShort);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // This seed meets every corner on its way to 30 programs.
        const QMap<QString, int> counts = summaryCounts(r.err);
        QVERIFY2(!counts.isEmpty(), r.err.constData());
        // Shows that the seed really meets each kind of loss. If the synth or the order of its
        // draws changes, another seed may be needed here.
        for (const char* reason : {"silent", "not finite", "clipped", "crashed", "timed out"})
            QVERIFY2(counts.value(reason) >= 1, reason);
        QCOMPARE(counts.value("kept"), 30);
        // Each draw is either kept or lost in one way. The silent, not finite and clipped counts
        // are parts of rejected, so adding them as well would count them twice.
        QCOMPARE(counts.value("drawn"),
                 30 + counts.value("rejected") + counts.value("crashed") + counts.value("timed out"));
        QVERIFY(r.err.contains("crashed (SIGSEGV)"));
        // The 1.0 s is the --timeout 1 in kShort, so the two must change together.
        QVERIFY(r.err.contains("timeout (no answer within 1.0 s; worker killed)"));

        const PresetContents written = preset(bank);
        QCOMPARE(int(written.kind), int(PresetContents::Kind::Bank));
        QCOMPARE(written.fxId, QStringLiteral("SyNt"));
        QCOMPARE(written.programs.size(), 30);
        // Judged by the values in the file and the synth's law, independently of the counts in the
        // summary.
        for (const PresetContents::Program& program : written.programs)
            QVERIFY(clearOfCorners(program.values));
    }

    // The same filter for a plug-in that stores its bank as one opaque chunk. The test walks
    // through the fixture's own layout to get at the values.
    void chunkBankHoldsItsKeptPrograms() {
        QTemporaryDir dir;
        const QString bank = dir.filePath("chunk.fxb");
        const QString synthChunk = fixturePlugin(QStringLiteral("fx_synth_chunk"));
        const BatchRun r = kTool.run(QStringList{"generate", synthChunk, "--bank", "8", "--keep",
                                                 "audible,finite,unclipped", "--seed", "2", "-o", bank} +
                                     kShort);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // With this seed one draw crashes, so the bank is also shown to be complete after a worker
        // was lost.
        QCOMPARE(summaryCounts(r.err).value("crashed"), 1);
        // The fixture's bank chunk: "SyBC", the count, then per program its name and three floats.
        const PresetContents written = preset(bank);
        QCOMPARE(int(written.kind), int(PresetContents::Kind::BankChunk));
        const QByteArray chunk = written.chunk;
        QVERIFY(chunk.startsWith("SyBC"));
        // Each byte goes through quint8 first. A plain char may be signed, and a byte of 0x80 or
        // more would then spread its sign over the upper bits.
        auto be32 = [&chunk](int at) {
            return quint32(quint8(chunk[at])) << 24 | quint32(quint8(chunk[at + 1])) << 16 |
                   quint32(quint8(chunk[at + 2])) << 8 | quint32(quint8(chunk[at + 3]));
        };
        // The count follows the 4-byte tag, so the first program starts at offset 8.
        QCOMPARE(be32(4), 8u);
        int at = 8;
        for (int p = 0; p < 8; ++p) {
            // Skips the name, which is stored as a 4-byte length and then that many bytes. With a
            // 5-byte name at offset 8, the values start at 17.
            at += 4 + int(be32(at));
            QVector<float> values;
            for (int i = 0; i < 3; ++i, at += 4) {
                const quint32 bits = be32(at);
                float v = 0.0f;
                // Copies the bit pattern, as a conversion from quint32 to float would change the
                // number.
                std::memcpy(&v, &bits, sizeof v);
                values.append(v);
            }
            QVERIFY2(clearOfCorners(values), qPrintable(QString::number(p)));
        }
        // The walk must end exactly at the last byte, which rules out trailing data and a misread
        // length.
        QCOMPARE(at, chunk.size());

        // The fixture's bank has 8 places. The command writes to the same path as before, so the
        // comparison at the end shows that a refused run leaves the existing bank alone.
        const BatchRun tooMany = kTool.run(
            QStringList{"generate", synthChunk, "--bank", "9", "--keep", "audible", "-o", bank} + kShort);
        QCOMPARE(tooMany.exitCode, 1);
        QVERIFY2(tooMany.err.contains("the plug-in's bank has room for 8 programs, not 9; nothing written"),
                 tooMany.err.constData());
        QCOMPARE(preset(bank).chunk, chunk);
    }

    // Runs one command twice, without and with --allow-short, so the option alone decides whether
    // the short bank is written.
    void shortBankWritesNothingUnlessAllowed() {
        QTemporaryDir dir;
        // Corner lies in the NaN corner half of the time.
        const QString recipe = dir.filePath("half.json");
        QVERIFY(writeFileBytes(recipe, synthRecipe({uniform(0, 1), uniform(0.1, 1), uniform(0.7, 0.84)})));
        const QString bank = dir.filePath("bank.fxb");
        // 8 draws cannot fill 10 places, so the bank comes out short whatever the seed is. Only
        // the demand for at least one kept program depends on it.
        const QStringList command =
            QStringList{"generate", synth(),      "--recipe", recipe,   "--bank", "10", "--keep",
                        "finite",   "--attempts", "8",        "--seed", "2",      "-o", bank} +
            kShort;
        const BatchRun refused = kTool.run(command);
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains("programs passed --keep finite in 8 draws; nothing written"),
                 refused.err.constData());
        QVERIFY(!QFile::exists(bank));

        const BatchRun allowed = kTool.run(command + QStringList{"--allow-short"});
        QCOMPARE(allowed.exitCode, 0);
        // The summary's count is then compared with the programs in the file and with the number
        // that the "short:" line names.
        const int kept = summaryCounts(allowed.err).value("kept");
        QVERIFY(kept > 0 && kept < 10);
        QVERIFY(allowed.err.contains(
            QStringLiteral("short: the bank holds the %1 programs of 10").arg(kept).toUtf8()));
        const PresetContents written = preset(bank);
        QCOMPARE(written.programs.size(), kept);
        // The NaN corner starts at 0.8, so a kept program must have its third value below that.
        for (const PresetContents::Program& program : written.programs)
            QVERIFY(program.values.at(2) < 0.8f);
    }

    // Each loss has to be reported and replaced: the run still ends with status 0 and with the
    // full count of programs.
    void datasetRecordsCrashesAndHangsAndGoesOn() {
        QTemporaryDir dir;
        const QString out = dir.filePath("set");
        const BatchRun r = kTool.run(QStringList{"dataset", synth(), "-o", out, "--count", "20", "--seed",
                                                 "5", "--keep", "audible,finite,unclipped"} +
                                     kShort);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY2(r.err.contains("timeout (no answer within 1.0 s; worker killed)"), r.err.constData());
        QVERIFY(r.err.contains("crashed (SIGSEGV)"));
        const QVector<QJsonObject> programs = jsonLines(out + "/programs.jsonl");
        QCOMPARE(programs.size(), 20);
        for (int i = 0; i < programs.size(); ++i) {
            const QJsonObject& line = programs.at(i);
            // The numbers run from 0 without a gap, so a draw that was lost does not use up a
            // number.
            QCOMPARE(line.value("number").toInt(), i);
            const QVector<float> values = jsonFloats(line.value("values"));
            QVERIFY(clearOfCorners(values));
            // The preset written holds the values reported, and the WAV the level reported.
            const PresetContents program = preset(out + "/" + line.value("preset").toString());
            // The number is padded with zeros to six digits: program 7 is presets/000007.fxp.
            QCOMPARE(line.value("preset").toString(),
                     QStringLiteral("presets/%1.fxp").arg(i, 6, 10, QChar('0')));
            // Compared exactly, so the values in the JSON line must give the same floats as the
            // preset. value(0) yields an empty program when the file holds none, and the
            // comparison then fails without an invalid access.
            QCOMPARE(program.programs.value(0).values, values);
            AudioProbe::WavFacts wav;
            QVERIFY(AudioProbe::readWav(out + "/" + line.value("wav").toString(), &wav));
            const QVector<QVector<float>>& audio = wav.audio.channels;
            QCOMPARE(audio.size(), 2);
            const double peak = peakDbfs(audio);
            // 0 dBFS is full scale. The filter has removed clipped and silent programs, so the
            // peak must lie between these two limits.
            QVERIFY(peak > -60.0 && peak <= 0.0);
            QVERIFY(std::fabs(peak - line.value("peak_dbfs").toDouble()) < 0.01);
            // The synth's own law: amplitude = Level, times 4 in the clipping corner.
            const float gain = values[2] >= kClipStart && values[2] < kClipEnd ? 4.0f : 1.0f;
            // Level 0.5 outside the clipping corner gives 20 log10(0.5), about -6.02 dBFS. Level
            // 0.2 inside it gives 0.8, about -1.94 dBFS.
            QVERIFY(std::fabs(peak - 20.0 * std::log10(values[1] * gain)) < 0.1);
        }
        // A sheet holds up to 400 programs, so 20 of them need one sheet and there must be no
        // second.
        QVERIFY(QFile::exists(out + "/sheet-000.png"));
        QVERIFY(!QFile::exists(out + "/sheet-001.png"));
    }

    // OUT is filled in by the test, because its temporary folder does not exist yet when the rows
    // are built.
    void fiveCrashesInARowStopTheRun_data() {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("dataset") << QStringList{"dataset", synth(), "-o", "OUT", "--count", "3"};
        QTest::newRow("generate") << QStringList{"generate", synth(),   "--bank", "3",
                                                 "--keep",   "audible", "-o",     "OUT"};
    }
    void fiveCrashesInARowStopTheRun() {
        QFETCH(QStringList, command);
        QTemporaryDir dir;
        const QString recipe = dir.filePath("crash.json");
        // A Corner fixed at 0.98 makes each draw crash, so the limit is reached before a single
        // program is finished.
        QVERIFY(writeFileBytes(recipe, synthRecipe({uniform(0, 1), uniform(0.1, 1), constant(0.98)})));
        // The anchors restrict the replacement to the argument that is exactly OUT, so a path or
        // option that merely contains these letters stays as it is.
        command.replaceInStrings(QRegularExpression("^OUT$"), dir.filePath("out"));
        const BatchRun r = kTool.run(command + QStringList{"--recipe", recipe, "--seed", "1"} + kShort);
        QCOMPARE(r.exitCode, 1);
        // Exactly five: the run must not try a sixth draw after the limit is reached.
        QCOMPARE(r.err.count("crashed (SIGSEGV)"), 5);
        // The newlines on both sides make sure that the message stands on a line of its own.
        QVERIFY2(r.err.contains("\nstopped: the plug-in crashed or hung 5 times in a row\n"),
                 r.err.constData());
        QCOMPARE(summaryCounts(r.err).value("crashed"), 5);
        // These two checks cover both rows: no program line for dataset, whose out may exist as a
        // folder, and no bank file for generate.
        QVERIFY(jsonLines(dir.filePath("out/programs.jsonl")).isEmpty());
        QVERIFY(!QFileInfo(dir.filePath("out")).isFile());
    }

    // Renders one run whole and again in three parts. The merged folder must then equal the whole
    // one byte for byte.
    void shardsMergeIntoTheUnshardedRun() {
        QTemporaryDir dir;
        const QString recipe = dir.filePath("tame.json");
        QVERIFY(writeFileBytes(recipe, tameRecipe()));
        const QStringList common = QStringList{"dataset", synth(),    "--count", "12",     "--seed",
                                               "9",       "--recipe", recipe,    "--keep", "audible,finite"} +
                                   kShort;
        QVERIFY(kTool.run(common + QStringList{"-o", dir.filePath("whole")}).exitCode == 0);
        QStringList shards;
        int programs = 0;
        // Program n belongs to shard n % 3, so of 12 programs shard 1 gets 1, 4, 7 and 10.
        for (int k = 0; k < 3; ++k) {
            shards << dir.filePath(QStringLiteral("shard%1").arg(k));
            QCOMPARE(
                kTool.run(common + QStringList{"-o", shards.last(), "--shard", QStringLiteral("%1/3").arg(k)})
                    .exitCode,
                0);
            const QVector<QJsonObject> shardLines = jsonLines(shards.last() + "/programs.jsonl");
            for (const QJsonObject& line : shardLines)
                QCOMPARE(line.value("number").toInt() % 3, k);
            programs += shardLines.size();
        }
        // Together with the remainder check, this shows that the shards hold as many programs as
        // the whole run.
        QCOMPARE(programs, 12);
        const BatchRun merged =
            kTool.run(QStringList{"dataset", "--merge", "-o", dir.filePath("merged")} + shards);
        QVERIFY2(merged.exitCode == 0, merged.err.constData());
        const QMap<QString, QByteArray> whole = tree(dir.filePath("whole"));
        // Presets, WAVs, programs.jsonl, run.json, one sheet, its page, metadata.jsonl and dataset.json.
        QCOMPARE(whole.size(), 12 * 2 + 6);
        // The names are compared first, since a missing or extra file is easier to see there than
        // in the comparison of all contents below.
        QCOMPARE(tree(dir.filePath("merged")).keys(), whole.keys());
        QVERIFY(tree(dir.filePath("merged")) == whole);

        // A shard whose lines are out of order (a resumed run that drew a program again last) merges the
        // same.
        const QString shuffled = shards.at(1) + "/programs.jsonl";
        QList<QByteArray> lines = fileBytes(shuffled).split('\n');
        // The file ends in a newline, so split leaves an empty last element. Kept, it would become
        // a blank first line after the reversal.
        lines.removeLast();
        std::reverse(lines.begin(), lines.end());
        // join puts newlines between the lines only, so the final one is added back.
        QVERIFY(writeFileBytes(shuffled, lines.join('\n') + '\n'));
        const BatchRun again =
            kTool.run(QStringList{"dataset", "--merge", "-o", dir.filePath("merged-again")} + shards);
        QVERIFY2(again.exitCode == 0, again.err.constData());
        QVERIFY(tree(dir.filePath("merged-again")) == whole);

        // A line in a shard it does not belong to is refused.
        QVERIFY(writeFileBytes(shuffled, fileBytes(shuffled) +
                                             fileBytes(shards.at(0) + "/programs.jsonl").split('\n').first() +
                                             '\n'));
        // The line added comes from shard 0 and holds program 0, which has remainder 0 and not 1.
        // This must stay the last step, because the shard's file is spoilt from here on.
        const BatchRun foreign =
            kTool.run(QStringList{"dataset", "--merge", "-o", dir.filePath("merged-foreign")} + shards);
        QCOMPARE(foreign.exitCode, 1);
        QVERIFY2(foreign.err.contains("program 0 is not one of shard 1/3"), foreign.err.constData());
    }

    // Each sheet cell is framed in the clipped mark's colour exactly when its program's line says clipped.
    void sheetsMarkClippedPrograms() {
        QTemporaryDir dir;
        const QString recipe = dir.filePath("clips.json");
        // In the clipping corner the amplitude is Level x 4: above a quarter it clips.
        QVERIFY(writeFileBytes(recipe, synthRecipe({uniform(0, 1), uniform(0.1, 0.5), constant(0.86)})));
        const QString out = dir.filePath("set");
        // No --keep is given, so clipped programs stay in the dataset and get a cell.
        const BatchRun r = kTool.run(
            QStringList{"dataset", synth(), "-o", out, "--count", "9", "--seed", "4", "--recipe", recipe} +
            kShort);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QVector<QJsonObject> lines = jsonLines(out + "/programs.jsonl");
        QCOMPARE(lines.size(), 9);
        QImage sheet(out + "/sheet-000.png");
        QVERIFY(!sheet.isNull());
        // The PNG may load in another pixel format. In this one pixel() returns opaque colours,
        // which can be compared with the mark's colour directly.
        sheet = sheet.convertToFormat(QImage::Format_RGB32);
        int clipped = 0;
        for (int cell = 0; cell < lines.size(); ++cell) {
            // The cell index also picks the line in programs.jsonl, so the programs must lie on
            // the sheet in the order of their lines.
            const QRect thumb = ContactSheet::thumbnailRect(cell, 9);
            // A pixel of the frame's top edge, two above the thumbnail.
            const QRgb frame = sheet.pixel(thumb.center().x(), thumb.top() - 2);
            const bool marked = frame == ContactSheet::markColour(ContactSheet::Mark::Clipped);
            QCOMPARE(marked, lines.at(cell).value("clipped").toBool());
            clipped += marked ? 1 : 0;
        }
        // If all the cells were of one kind, a frame that ignored the clipped flag could still
        // pass.
        QVERIFY2(clipped > 0 && clipped < 9, "both kinds of cells are tried");
    }

    // The names are folders made by initTestCase, except "none", which is not created.
    void mismatchedOrOverlappingShardsAreRefused_data() {
        QTest::addColumn<QStringList>("shards");
        QTest::addColumn<QString>("message");
        // b2 is shard 2/3 like a2, so the set looks complete and the seed alone gives it away.
        QTest::newRow("another seed") << QStringList{"a0", "a1", "b2"} << "another run than";
        QTest::newRow("a shard twice") << QStringList{"a0", "a1", "a1"} << "are the same shard 1/3";
        // Shards are numbered from 0, so the one missing between a0 and a2 is 1/3.
        QTest::newRow("a shard missing")
            << QStringList{"a0", "a2"} << "shard 1/3 is missing: none of the folders given holds it";
        // The first three already make a complete run; h1 is half of a run split in two and cannot
        // belong to it.
        QTest::newRow("other shard counts") << QStringList{"a0", "a1", "a2", "h1"} << "split into 2 shards";
        QTest::newRow("no dataset") << QStringList{"a0", "none"} << "not a dataset directory";
    }
    void mismatchedOrOverlappingShardsAreRefused() {
        QFETCH(QStringList, shards);
        QFETCH(QString, message);
        for (QString& shard : shards)
            shard = shardsDir.filePath(shard);
        // The rows share this path, which works because each of them has to be refused. A run.json
        // written by one row would also fail the next.
        const QString out = shardsDir.filePath("out");
        const BatchRun r = kTool.run(QStringList{"dataset", "--merge", "-o", out} + shards);
        QCOMPARE(r.exitCode, 1);
        // One line, the first (a sanitizer build may add its own report after it).
        QVERIFY2(r.err.split('\n').first().contains(message.toUtf8()), r.err.constData());
        QVERIFY(!QFile::exists(out + "/run.json"));
    }

    // A shard whose run.json was damaged: refused in one line, never divided by a shard count of 0 nor
    // merged into an empty run.
    void damagedManifestsAreRefused_data() {
        // key names the manifest entry to change, with "shard." in front of one in the nested
        // object. lines tells whether the shard keeps its program lines.
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("lines");
        QTest::addColumn<QString>("message");
        const QString noCount = "run.json gives no program count or no shard count";
        QTest::newRow("shard count 0") << "shard.count" << 0 << true << noCount;
        QTest::newRow("shard count -3") << "shard.count" << -3 << true << noCount;
        // Without program lines there is nothing to contradict the count of 0, so the manifest
        // itself has to be refused.
        QTest::newRow("count 0, no programs") << "count" << 0 << false << noCount;
        // a0 is shard 0 of 3, so its valid indexes are 0 to 2. The rows try one above and one
        // below.
        QTest::newRow("shard index beyond the count") << "shard.index" << 7 << true << "names shard 7 of 3";
        QTest::newRow("shard index -1") << "shard.index" << -1 << true << "names shard -1 of 3";
    }
    void damagedManifestsAreRefused() {
        QFETCH(QString, key);
        QFETCH(int, value);
        QFETCH(bool, lines);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString shard = dir.filePath("shard");
        QVERIFY(QDir().mkpath(shard));
        // Starts from the manifest of a good run and changes a single entry, so that entry is the
        // one thing that can be wrong with it.
        QJsonObject manifest = QJsonDocument::fromJson(fileBytes(shardsDir.filePath("a0/run.json"))).object();
        // mid(6) drops "shard.", so "shard.count" becomes "count". The nested object is a copy and
        // has to be put back into the manifest after the change.
        if (key.startsWith("shard.")) {
            QJsonObject part = manifest.value("shard").toObject();
            part.insert(key.mid(6), value);
            manifest.insert("shard", part);
        } else {
            manifest.insert(key, value);
        }
        QVERIFY(writeFileBytes(shard + "/run.json", QJsonDocument(manifest).toJson()));
        QVERIFY(writeFileBytes(shard + "/programs.jsonl",
                               lines ? fileBytes(shardsDir.filePath("a0/programs.jsonl")) : QByteArray()));
        const QString out = dir.filePath("out");
        // The shard is merged alone although the run had three, so the manifest must be judged
        // before the tool complains about missing shards.
        const BatchRun r = kTool.run(QStringList{"dataset", "--merge", "-o", out, shard});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.split('\n').first().contains(message.toUtf8()), r.err.constData());
        QVERIFY(!QFile::exists(out + "/run.json"));
    }

    // The reference run and the killed one differ only in their folder. After the resume, their
    // trees must be equal.
    void killedRunResumesToTheSameFiles() {
        QTemporaryDir dir;
        const QString recipe = dir.filePath("tame.json");
        QVERIFY(writeFileBytes(recipe, tameRecipe()));
        const QStringList common =
            QStringList{"dataset", synth(),    "--count", "60",     "--seed",
                        "11",      "--recipe", recipe,    "--keep", "audible,distinct"} +
            kShort;
        QVERIFY(kTool.run(common + QStringList{"-o", dir.filePath("whole")}).exitCode == 0);

        const QString out = dir.filePath("killed");
        QProcess first;
        // Stopping after 20 of 60 programs leaves work on both sides: some to keep and some still
        // to draw.
        QVERIFY2(startUntilLines(first, common + QStringList{"-o", out}, out, 20),
                 "no 20 programs written within 60 s");
        ::kill(pid_t(first.processId()), SIGKILL);
        // SIGKILL cannot be handled, so the tool gets no chance to tidy up. What lies on disk now
        // is what the resume has to cope with.
        QVERIFY(first.waitForFinished());
        // Counted before the broken line is added below, so it holds the finished programs alone.
        const int done = jsonLines(out + "/programs.jsonl").size();
        // If the run had reached 60 before the signal, nothing would be left to resume and the
        // test would prove nothing.
        QVERIFY2(done >= 20 && done < 60, qPrintable(QString::number(done)));
        // A power cut in the middle of a line leaves it unfinished.
        QFile jsonl(out + "/programs.jsonl");
        QVERIFY(jsonl.open(QIODevice::Append));
        // The line has neither its closing brace nor a newline. Number 59 is the last program of
        // the run, so taking the fragment for a finished one would leave that program out.
        QVERIFY(jsonl.write("{\"number\": 59, \"pres") > 0);
        jsonl.close();

        const BatchRun again = kTool.run(common + QStringList{"-o", out});
        QVERIFY2(again.exitCode == 0, again.err.constData());
        // Programs already whole were not drawn again, and the summary counts them too.
        const QMap<QString, int> counts = summaryCounts(again.err);
        QVERIFY2(!counts.isEmpty(), again.err.constData());
        // "before" must be what the killed run finished and "kept" only what was added: with 23
        // done, 23 before and 37 kept make 60.
        QCOMPARE(counts.value("before"), done);
        QCOMPARE(counts.value("kept"), 60 - done);
        QCOMPARE(counts.value("in all"), 60);
        // Comparing all files also shows that the broken line is gone and that the lines stand as
        // in the reference run.
        QVERIFY(tree(out) == tree(dir.filePath("whole")));
    }

    // A shell reports an end by signal as 128 plus its number: 2 for SIGINT gives 130 and 15 for
    // SIGTERM gives 143. The tool has to exit with the same status.
    void interruptedRunSaysHowToResume_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("name");
        QTest::newRow("SIGINT") << int(SIGINT) << 130 << "SIGINT";
        QTest::newRow("SIGTERM") << int(SIGTERM) << 143 << "SIGTERM";
    }

    // A real signal to the real process: it stops between programs with whole files only, says so, and the
    // same command then finishes the very run an uninterrupted one writes.
    void interruptedRunSaysHowToResume() {
        QFETCH(int, signal);
        QFETCH(int, status);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString recipe = dir.filePath("tame.json");
        QVERIFY(writeFileBytes(recipe, tameRecipe()));
        const QStringList common = QStringList{"dataset", synth(),    "--count", "40",     "--seed",
                                               "5",       "--recipe", recipe,    "--keep", "audible"} +
                                   kShort;
        QVERIFY(kTool.run(common + QStringList{"-o", dir.filePath("whole")}).exitCode == 0);

        const QString out = dir.filePath("interrupted");
        QProcess first;
        // 5 of 40 programs leaves enough to do for the signal to arrive while the run is still
        // busy.
        QVERIFY2(startUntilLines(first, common + QStringList{"-o", out}, out, 5),
                 "no 5 programs written within 60 s");
        ::kill(pid_t(first.processId()), signal);
        // Unlike a kill, the signal lets the tool finish the program in hand, hence the longer
        // wait.
        QVERIFY2(first.waitForFinished(60000), "the interrupted run did not end within 60 s");
        // The tool must handle the signal and exit by itself. A process ended by the signal would
        // be reported as CrashExit.
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), status);
        const QByteArray err = first.readAllStandardError();
        // Checked at the end of the output, because the lines about the run come before it.
        QVERIFY2(err.endsWith("interrupted by " + name.toUtf8() +
                              ": the programs finished are kept; the same command resumes the run\n"),
                 err.constData());
        const int done = jsonLines(out + "/programs.jsonl").size();
        QVERIFY2(done >= 5 && done < 40, qPrintable(QString::number(done)));
        // Whole programs only: each line's preset and WAV, and no half-written file.
        const QMap<QString, QByteArray> files = tree(out);
        for (const QString& file : files.keys())
            QVERIFY2(!file.endsWith(".part"), qPrintable(file));
        // Each finished program has a preset and a WAV, and beside them there are just
        // programs.jsonl and run.json. With 7 done that is 16 files, so sheets and the other
        // closing files must not be there yet.
        QCOMPARE(files.size(), 2 + 2 * done);

        const BatchRun again = kTool.run(common + QStringList{"-o", out});
        QVERIFY2(again.exitCode == 0, again.err.constData());
        QCOMPARE(summaryCounts(again.err).value("before"), done);
        // The resumed run must also add the sheet and the other closing files, or the trees would
        // differ.
        QVERIFY(tree(out) == tree(dir.filePath("whole")));
    }

    // 401 is the smallest count that needs a second sheet. The very short programs without a tail
    // keep so many of them quick to render.
    void sheetsHoldAtMost400Programs() {
        QTemporaryDir dir;
        const QString recipe = dir.filePath("tame.json");
        QVERIFY(writeFileBytes(recipe, tameRecipe()));
        const QString out = dir.filePath("set");
        const BatchRun r = kTool.run({"dataset", synth(), "-o", out, "--count", "401", "--seed", "3",
                                      "--recipe", recipe, "--length", "0.02", "--tail", "0"});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(jsonLines(out + "/programs.jsonl").size(), 401);
        const QImage first(out + "/sheet-000.png");
        const QImage second(out + "/sheet-001.png");
        // The size of a sheet follows from its number of cells, so this shows 400 programs on the
        // first and a single one on the second.
        QCOMPARE(first.size(), ContactSheet::sizeFor(400));
        QCOMPARE(second.size(), ContactSheet::sizeFor(1));
        QVERIFY(!QFile::exists(out + "/sheet-002.png"));
    }

    void initTestCase() {
        QVERIFY(shardsDir.isValid());
        const QString recipe = shardsDir.filePath("tame.json");
        QVERIFY(writeFileBytes(recipe, tameRecipe()));
        // Six programs give each third of a run two programs and each half three, so none of these
        // shards is empty.
        const QStringList common =
            QStringList{"dataset", synth(), "--count", "6", "--recipe", recipe} + kShort;
        // One row per folder: its name, the seed, and the index and count passed to --shard.
        struct Shard {
            const char* name;
            const char* seed;
            const char* shard;
        };
        // a0, a1 and a2 form one complete run. b2 comes from another seed and h1 from a split in
        // two, so that the merge tests can combine parts that do not fit.
        for (const Shard& s : {Shard{"a0", "1", "0/3"}, Shard{"a1", "1", "1/3"}, Shard{"a2", "1", "2/3"},
                               Shard{"b2", "2", "2/3"}, Shard{"h1", "1", "1/2"}}) {
            const BatchRun r = kTool.run(
                common + QStringList{"-o", shardsDir.filePath(s.name), "--seed", s.seed, "--shard", s.shard});
            QVERIFY2(r.exitCode == 0, r.err.constData());
        }
    }

private:
    // A member and not a local, so the shards last until the test object is destroyed, after the
    // last test.
    QTemporaryDir shardsDir;
};

QTEST_GUILESS_MAIN(TestDataset)
#include "tst_dataset.moc"
