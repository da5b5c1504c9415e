/*
 * Starts the batch tool as a child process and compares its exit code, its two output streams and
 * its files with bytes laid out by hand, with a replay of the random draws, and with what
 * MainDialog writes in this process from the same seed. initTestCase first fills one temporary
 * directory with the input presets, which the data functions then name through path(). Each call
 * of kTool.run gives a BatchRun with exitCode, out and err. The failure tests also list the
 * directory before and after a run, to find what it left behind.
 */
#include "../preset/PresetBytes.h"
#include "BatchProcess.h"
#include "ExpectedDraws.h"
#include "FileBytes.h"
#include "MainDialogTestAccess.h"
#include "ModalDriver.h"
#include "TestPaths.h"

#include "params/ParamManager.h"
#include "preset/FxHeader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <memory>

// The command-line tool, run as a real process: what it prints, the files it writes (byte for byte, and
// the same as the window's), and that every failure says the window's words and leaves no file behind.
namespace {
const QString kRealPlugin = realPlugin(QStringLiteral("3BandEQ-vst.so"));
const QByteArray kKeep = QByteArrayLiteral("an existing file that no failure may touch");

const BatchProcess kTool;

// A value program's header up to its name field, as a plug-in's own preset would carry it.
PresetBytes programHeader(const QByteArray& id, std::uint32_t version, std::uint32_t numParams) {
    // The size field counts what follows its own four bytes: 20 bytes of fields up to numParams,
    // 28 of name and 4 per value, hence 48 + 4 * numParams. With 3 parameters it says 60 and the
    // whole program takes 68 bytes. The caller must append the name and then the values, or the
    // size is wrong.
    PresetBytes b;
    b.text("CcnK").be32(48 + 4 * numParams).text("FxCk").be32(1).raw(id).be32(version).be32(numParams);
    return b;
}

// The label's five lines, as the window shows them.
QByteArray label(const char* name, const char* id, int version, int numParams, bool chunk) {
    // Rows for a plug-in add its parameter names after this, one to a line; rows for a preset file
    // expect nothing more.
    return QByteArray("VST name: ") + name + "\nVST ID: " + id +
           "\nVST Version: " + QByteArray::number(version) +
           "\nnumber of parameters: " + QByteArray::number(numParams) +
           "\npreset type: " + (chunk ? "chunk" : "parameters") + "\n";
}
} // namespace

// dir outlives the single test functions, so each one writes to names of its own, such as
// exact.out or failed.out, or removes what an earlier row wrote there.
class TestBatch : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }
    // Files in the work directory whose names are not in keep: leftovers of a failed write.
    QStringList strayFiles(const QStringList& keep) const {
        // Folders are listed along with files, so a folder made for a run that then failed shows
        // up as well.
        QStringList found = QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& k : keep)
            found.removeAll(k);
        return found;
    }

private slots:
    void initTestCase();
    void versionAndHelp();
    void info_data();
    void info();
    void generateExactBytes_data();
    void generateExactBytes();
    void sameAsWindow_data();
    void sameAsWindow();
    void seedPrintedAndRepeatable();
    void progressOnlyOnTerminal();
    void failures_data();
    void failures();
    void unwritableOutput_data();
    void unwritableOutput();
    void folderOfPrograms_data();
    void folderOfPrograms();
};

// Writes the input files by hand, byte by byte, so that they do not depend on the tool under test.
// A failure here stops the whole run.
void TestBatch::initTestCase() {
    QVERIFY(dir.isValid());
    QVERIFY2(QFileInfo(BatchProcess::program()).isExecutable(), qPrintable(BatchProcess::program()));
    OXL_REQUIRE_REAL_PLUGIN(kRealPlugin);
    // A value program and a value bank whose first program describes another plug-in than the bank header.
    QVERIFY(writeFileBytes(path("synth.fxp"), programHeader("ABCD", 1000, 200).name("x").zeros(800).bytes));
    PresetBytes bank;
    // The bank header takes 156 bytes, 148 of them after the size field, and its one program of
    // three values adds 68.
    bank.text("CcnK").be32(148 + 68).text("FxBk").be32(1).text("XXXX").be32(9).be32(1).zeros(128);
    // The program says WxYz and 384 where the bank header says XXXX and 9, so the expected label
    // shows which of the two was read.
    bank.raw(programHeader("WxYz", 384, 3).name("OXL 0").zeros(12).bytes);
    QVERIFY(writeFileBytes(path("bank.fxb"), bank.bytes));
    // What only a plug-in's library can describe, what describes nothing usable, and what is no preset.
    PresetBytes chunkProgram;
    // An empty chunk: 48 bytes as in a value program and the chunk's length field of 4 make 52.
    chunkProgram.text("CcnK").be32(52).text("FPCh").be32(1).text("ChNk").be32(7).be32(4).name("x").be32(0);
    QVERIFY(writeFileBytes(path("chunk.fxp"), chunkProgram.bytes));
    PresetBytes chunkBank;
    // The same for a bank, 148 bytes and a length field of 4, which makes 152.
    chunkBank.text("CcnK").be32(152).text("FBCh").be32(1).text("ChNk").be32(7).be32(1).zeros(128).be32(0);
    QVERIFY(writeFileBytes(path("chunk.fxb"), chunkBank.bytes));
    // Its size field is right for 0 parameters, so the file is refused for having nothing to
    // generate and not for being cut short.
    QVERIFY(writeFileBytes(path("noparams.fxp"), programHeader("ABCD", 1, 0).name("x").bytes));
    // The length is given because the ID starts with a null byte, at which a plain C string would
    // end.
    QVERIFY(writeFileBytes(path("noid.fxp"),
                           programHeader(QByteArray("\0BCD", 4), 1, 2).name("x").zeros(8).bytes));
    QVERIFY(writeFileBytes(path("garbage.fxp"), QByteArrayLiteral("not a preset at all")));
    // Stands where a folder is needed: unwritableOutput asks for files below it and checks that
    // its one byte is still there.
    QVERIFY(writeFileBytes(path("plainfile"), QByteArrayLiteral("x")));
}

void TestBatch::versionAndHelp() {
    const BatchRun version = kTool.run({"--version"});
    QCOMPARE(version.exitCode, 0);
    // Taken from the pointer size of this test, so the test and the tool must be built for the
    // same processor.
    const QByteArray word = sizeof(void*) == 8 ? "64 bits" : "32 bits";
    QCOMPARE(version.out, QByteArray("Oxlumen 0.2.6 - ") + word + "\n");
    QCOMPARE(version.err, QByteArray());

    const BatchRun help = kTool.run({"--help"});
    QCOMPARE(help.exitCode, 0);
    // Checks only that the words are there, which leaves the wording and layout of the help free.
    for (const char* word : {"info", "generate", "--bank", "--method", "--seed", "--name", "-o"})
        QVERIFY2(help.out.contains(word), word);
}

void TestBatch::info_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("parameter plug-in") << QStringList{"info", fixturePlugin("fx_params")}
                                       << label("OxlParams", "PaRm", 1234, 3, false) + "p0\np1\np2\n";
    QTest::newRow("chunk plug-in") << QStringList{"info", fixturePlugin("fx_chunk")}
                                   << label("OxlChunk", "ChNk", 7, 4, true) + "p0\np1\np2\np3\n";
    QTest::newRow("Debian plug-in") << QStringList{"info", kRealPlugin}
                                    << label("3 Band EQ", "D3EQ", 65536, 6, false) +
                                           "Low\nMid\nHigh\nMaster\nLow-Mid Freq\nMid-High Freq\n";
    // A description the window would not generate from is still shown, as its label shows it.
    QTest::newRow("plug-in without names")
        << QStringList{"info", fixturePlugin("fx_silent_names")} << label("", "OxFx", 1, 3, false) + "\n\n\n";
    QTest::newRow("program preset, named") << QStringList{"info", path("synth.fxp"), "--name", "My Synth"}
                                           << label("My Synth", "ABCD", 1000, 200, false);
    // The file calls its program "x", but that is a program's name and not the plug-in's, so
    // without --name the label has to say "Invalid name".
    QTest::newRow("program preset, unnamed")
        << QStringList{"info", path("synth.fxp")} << label("Invalid name", "ABCD", 1000, 200, false);
    QTest::newRow("empty name falls back") << QStringList{"info", path("synth.fxp"), "--name", ""}
                                           << label("Invalid name", "ABCD", 1000, 200, false);
    QTest::newRow("bank preset: its first program")
        << QStringList{"info", path("bank.fxb")} << label("Invalid name", "WxYz", 384, 3, false);
}

void TestBatch::info() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expected);
    const BatchRun r = kTool.run(arguments);
    // Compared first, since the tool's error text explains a failure better than a wrong exit code
    // does.
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, expected);
}

void TestBatch::generateExactBytes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expected");

    // Constant values are the global command's 0.5, in every program.
    const float half = 0.5f;
    QTest::newRow("constant program")
        << QStringList{fixturePlugin("fx_params"), "--method", "constant"}
        << programHeader("PaRm", 1234, 3).name("OXL 1").f32(half).f32(half).f32(half).bytes;
    PresetBytes bank;
    // The size field is 148 + 3 * 68 = 352, for a file of 360 bytes.
    bank.text("CcnK").be32(148 + 3 * 68).text("FxBk").be32(1).text("PaRm").be32(1234).be32(3).zeros(128);
    // Each program in a bank carries a complete header of its own, size field included.
    for (const char* n : {"OXL 0", "OXL 1", "OXL 2"})
        bank.raw(programHeader("PaRm", 1234, 3).name(n).f32(half).f32(half).f32(half).bytes);
    QTest::newRow("constant bank") << QStringList{fixturePlugin("fx_params"), "--method", "constant",
                                                  "--bank", "3"}
                                   << bank.bytes;

    // The rebuilt table draws uniformly in [0, 1]: one raw draw per value, in file order.
    ExpectedDraws draws(4242);
    // The draws are taken in the order of the values in the file. One draw more or less in the
    // tool would shift all the values after it.
    PresetBytes uniform = programHeader("ABCD", 1000, 200).name("OXL 1");
    for (int i = 0; i < 200; ++i)
        uniform.f32(draws.uniform01());
    QTest::newRow("preset, default settings, seeded")
        << QStringList{path("synth.fxp"), "--seed", "4242", "--name", "Synth"} << uniform.bytes;

    // The highest seed that --seed accepts, as its error message in failures_data says.
    ExpectedDraws largest(2147483647);
    PresetBytes oneProgram;
    // The new bank's header must carry the ID and version of the input's first program, WxYz and
    // 384, and not those of the input's bank header.
    oneProgram.text("CcnK").be32(148 + 68).text("FxBk").be32(1).text("WxYz").be32(384).be32(1).zeros(128);
    oneProgram.raw(programHeader("WxYz", 384, 3).name("OXL 0").bytes);
    for (int i = 0; i < 3; ++i)
        oneProgram.f32(largest.uniform01());
    QTest::newRow("bank of one from a bank preset, the largest seed")
        << QStringList{path("bank.fxb"), "--bank", "1", "--seed", "2147483647"} << oneProgram.bytes;
}

void TestBatch::generateExactBytes() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expected);
    const QString out = path("exact.out");
    // All rows write to the same file, so without this a run that wrote nothing would be compared
    // with the file of the row before.
    QFile::remove(out);
    const BatchRun r = kTool.run(QStringList{"generate"} + arguments + QStringList{"-o", out});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray("The preset file: ") + out.toUtf8() + " has been created. Enjoy!\n");
    QCOMPARE(fileBytes(out), expected);
}

void TestBatch::sameAsWindow_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("bank");
    QTest::addColumn<int>("method"); // an eRandomMode, or -2 for the rebuilt defaults
    QTest::addColumn<QString>("methodName");

    // Goes with an empty methodName: the window keeps the table it was built with, and the tool
    // gets no --method.
    const int none = -2;
    QTest::newRow("values, program") << fixturePlugin("fx_params") << 0 << none << QString();
    QTest::newRow("values, bank, total") << fixturePlugin("fx_params") << 10 << int(Total) << "total";
    QTest::newRow("values, bank, normal") << fixturePlugin("fx_params") << 40 << int(Normal) << "normal";
    QTest::newRow("chunk, program") << fixturePlugin("fx_chunk") << 0 << none << QString();
    QTest::newRow("chunk, program, total") << fixturePlugin("fx_chunk") << 0 << int(Total) << "total";
    // More programs than the plug-in has: both stop at its 16.
    QTest::newRow("chunk, bank, normal") << fixturePlugin("fx_chunk") << 20 << int(Normal) << "normal";
    QTest::newRow("Debian plug-in, bank, uniform") << kRealPlugin << 5 << int(Uniform) << "uniform";
    QTest::newRow("preset, program") << path("synth.fxp") << 0 << none << QString();
    QTest::newRow("preset, bank, total") << path("synth.fxp") << 3 << int(Total) << "total";
}

// Loads the file into a real MainDialog, has it write the preset to a buffer, then runs the tool
// on the same file with the seed the window started from. Both must make the same random draws in
// the same order, or the bytes differ.
void TestBatch::sameAsWindow() {
    QFETCH(QString, file);
    QFETCH(int, bank);
    QFETCH(int, method);
    QFETCH(QString, methodName);

    // The window seeds its table with the time of day when it is built; a build within one second has
    // a known seed.
    std::unique_ptr<MainDialog> window;
    int seed = -1;
    // Reads the clock before and after the window is built. If both readings are 36000, that is
    // its seed; if the second is 36001, the window may have taken either, so it is dropped and
    // built again. After five misses window is null and the check below fails.
    for (int attempt = 0; attempt < 5 && !window; ++attempt) {
        const int before = ParamManager::timeOfDaySeed();
        window = std::make_unique<MainDialog>();
        if (ParamManager::timeOfDaySeed() != before)
            window.reset();
        else
            seed = before;
    }
    QVERIFY(window);
    MainDialogTestAccess access(*window);

    // The answers are queued before the calls that need them, because a modal dialog keeps its
    // caller waiting until somebody responds.
    ModalDriver driver;
    if (file.endsWith(".so")) {
        window->LoadParamFromVst(file);
    } else {
        // The name typed here must have no effect on the file: the tool runs without --name below
        // and still has to give the same bytes.
        driver.enterText("Synth");
        window->OpenPreset(file);
    }
    if (method != -2) {
        driver.pressButton(QMessageBox::Yes);
        window->SetGlobalRandomMethod(eRandomMode(method));
    }
    QVERIFY(driver.waitDone());
    QCOMPARE(driver.problems(), QStringList());
    QVERIFY(FxHeader::isValid(access.header()->current));

    QBuffer expected;
    QVERIFY(expected.open(QIODevice::WriteOnly));
    const bool chunk = access.header()->current.isChunk;
    // bank 0 stands for a single program, written as number 1. In both cases the kind of preset in
    // the header picks the chunk writer or the value writer.
    if (bank > 0)
        QVERIFY(chunk ? window->WriteBankChunk(&expected, bank) : window->WriteBank(&expected, bank));
    else
        QVERIFY(chunk ? window->WriteProgramChunk(&expected, 1) : window->WriteProgram(&expected, 1));
    // The buffer now holds all that is needed of the window, so it is closed before the tool
    // starts.
    window.reset();

    QStringList arguments{"generate", file, "-o", path("tool.out"), "--seed", QString::number(seed)};
    if (bank > 0)
        arguments << "--bank" << QString::number(bank);
    if (!methodName.isEmpty())
        arguments << "--method" << methodName;
    const BatchRun r = kTool.run(arguments);
    // An exact match, so the row that asks for 20 programs of a plug-in with 16 must also finish
    // without a warning.
    QCOMPARE(r.err, QByteArray("seed: ") + QByteArray::number(seed) + "\n");
    QCOMPARE(r.exitCode, 0);
    // Rules out that two empty results pass as equal.
    QVERIFY(!expected.data().isEmpty());
    QCOMPARE(fileBytes(path("tool.out")), expected.data());
}

void TestBatch::seedPrintedAndRepeatable() {
    // The runs share these arguments and differ only in seed and output file.
    const QStringList base{"generate", fixturePlugin("fx_chunk"), "--bank", "8", "--method", "total"};
    const BatchRun first = kTool.run(base + QStringList{"-o", path("a.fxb"), "--seed", "99"});
    const BatchRun second = kTool.run(base + QStringList{"-o", path("b.fxb"), "--seed", "99"});
    const BatchRun other = kTool.run(base + QStringList{"-o", path("c.fxb"), "--seed", "100"});
    QCOMPARE(first.exitCode, 0);
    QCOMPARE(first.err, QByteArray("seed: 99\n"));
    QCOMPARE(fileBytes(path("a.fxb")), fileBytes(path("b.fxb")));
    // Shows that the seed matters; otherwise the equality above would hold for a tool that ignored
    // it.
    QVERIFY(fileBytes(path("a.fxb")) != fileBytes(path("c.fxb")));

    // Without a seed the time of day seeds the run, and the seed printed repeats it.
    const int earliest = ParamManager::timeOfDaySeed();
    // The tool takes its seed between the two readings of the clock, so the one it prints must lie
    // between them.
    const BatchRun unseeded = kTool.run(base + QStringList{"-o", path("d.fxb")});
    const int latest = ParamManager::timeOfDaySeed();
    QCOMPARE(unseeded.exitCode, 0);
    QVERIFY(unseeded.err.startsWith("seed: ") && unseeded.err.endsWith("\n"));
    // Cuts off the six characters of "seed: " and the newline: "seed: 4321\n" has 11 characters,
    // and the 4 from position 6 on are the number.
    const int printed = unseeded.err.mid(6, unseeded.err.size() - 7).toInt();
    // The time of day starts again at midnight. With earliest at 86399 and latest at 1 there is no
    // range to check, and only the repeated run below counts.
    if (latest >= earliest)
        QVERIFY(printed >= earliest && printed <= latest);
    const BatchRun repeated =
        kTool.run(base + QStringList{"-o", path("e.fxb"), "--seed", QString::number(printed)});
    QCOMPARE(repeated.exitCode, 0);
    QCOMPARE(fileBytes(path("e.fxb")), fileBytes(path("d.fxb")));
}

// Runs the tool with its error output first on a pipe, then on a terminal that the script command
// provides.
void TestBatch::progressOnlyOnTerminal() {
    const QString script = QStandardPaths::findExecutable("script");
    QVERIFY2(!script.isEmpty(), "script (bsdutils) is part of every Debian system");
    // One plug-in with plain values and one with chunks, as the two kinds of preset are written in
    // different ways.
    for (const QString& plugin : {fixturePlugin("fx_params"), fixturePlugin("fx_chunk")}) {
        // Not a terminal: only the seed.
        const BatchRun quiet =
            kTool.run({"generate", plugin, "--bank", "10", "--seed", "3", "-o", path("quiet.fxb")});
        QCOMPARE(quiet.exitCode, 0);
        QCOMPARE(quiet.err, QByteArray("seed: 3\n"));

        // On a terminal (script gives the tool one): a bar from empty to full, then the seed on its own
        // line, and the same file.
        const QString command = QStringLiteral("'%1' generate '%2' --bank 10 --seed 3 -o '%3' >/dev/null")
                                    .arg(BatchProcess::program(), plugin, path("loud.fxb"));
        QProcess process;
        // -e passes on the tool's exit code, -q drops script's own messages, -c names the command,
        // and the recording goes to /dev/null. The command discards its standard output, so only
        // the bar and the seed reach the terminal.
        process.start(script, {"-qec", command, "/dev/null"});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const QByteArray shown = process.readAllStandardOutput();
        // The tool redraws the bar in place after a carriage return: 40 dots when nothing is done,
        // 40 hashes when all is.
        QVERIFY2(shown.contains("\r[" + QByteArray(40, '.') + "] "), shown.constData());
        QVERIFY2(shown.contains("\r[" + QByteArray(40, '#') + "] "), shown.constData());
        // A terminal turns a line feed into a carriage return and a line feed, hence the optional
        // \r. The count, such as 10/10, has to end its line before the seed appears.
        QVERIFY2(QRegularExpression("\\] +\\d+/\\d+\\r?\\nseed: 3\\r?\\n$")
                     .match(QString::fromUtf8(shown))
                     .hasMatch(),
                 shown.constData());
        QCOMPARE(fileBytes(path("loud.fxb")), fileBytes(path("quiet.fxb")));
    }
}

// A message is the complete error output but for its last newline, so a change of wording in the
// tool has to be made here too. The rows leave out -o, which failures() adds where it belongs.
void TestBatch::failures_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");

    const QString params = fixturePlugin("fx_params");
    QTest::newRow("no arguments") << QStringList{}
                                  << QByteArray("Expected a command and a file: oxlumen-batch COMMAND FILE "
                                                "(see --help).");
    QTest::newRow("file missing") << QStringList{"generate"}
                                  << QByteArray("Expected: oxlumen-batch generate FILE [PATH...] -o OUT "
                                                "[options] (see oxlumen-batch generate --help).");
    QTest::newRow("unknown command") << QStringList{"make", params}
                                     << QByteArray("Unknown command 'make' (see --help for the commands).");
    QTest::newRow("unknown option") << QStringList{"generate", params, "--fast"}
                                    << QByteArray("generate does not take --fast (see oxlumen-batch "
                                                  "generate --help).");
    QTest::newRow("no output") << QStringList{"generate", params, "--bank", "4"}
                               << QByteArray("generate needs an output file: -o OUT.");
    // 0 and 1001 lie just outside the accepted range, and "ten" is no number; all three must get
    // the same sentence, quoting what was given.
    QTest::newRow("bank 0") << QStringList{"generate", params, "--bank", "0"}
                            << QByteArray("--bank takes a number of programs from 1 to 1000, not '0'.");
    QTest::newRow("bank 1001") << QStringList{"generate", params, "--bank", "1001"}
                               << QByteArray("--bank takes a number of programs from 1 to 1000, not '1001'.");
    QTest::newRow("bank not a number") << QStringList{"generate", params, "--bank", "ten"}
                                       << QByteArray("--bank takes a number of programs from 1 to 1000, not "
                                                     "'ten'.");
    QTest::newRow("unknown method") << QStringList{"generate", params, "--method", "random"}
                                    << QByteArray("Unknown method 'random': use uniform, normal, constant or "
                                                  "total.");
    QTest::newRow("seed not a number") << QStringList{"generate", params, "--seed", "1.5"}
                                       << QByteArray("--seed takes a whole number from 0 to 2147483647, "
                                                     "not '1.5'.");

    // The folder missing/ is not made by these tests, so neither a library nor a preset can be
    // found in it.
    const QString missing = path("missing/none.so");
    QTest::newRow("library missing") << QStringList{"generate", missing}
                                     << "Error: failed to load VST Plugin library " + missing.toUtf8();
    QTest::newRow("library missing, info")
        << QStringList{"info", missing} << "Error: failed to load VST Plugin library " + missing.toUtf8();
    QTest::newRow("preset missing") << QStringList{"generate", path("missing/none.fxp")}
                                    << "Could not read the file: " + path("missing/none.fxp").toUtf8();
    QTest::newRow("no entry point") << QStringList{"generate", fixturePlugin("fx_no_entry")}
                                    << QByteArray("Error: VST Plugin main entry not found");
    QTest::newRow("no effect record") << QStringList{"generate", fixturePlugin("fx_null_entry")}
                                      << QByteArray("Error: failed to create effect instance");
    QTest::newRow("wrong magic") << QStringList{"generate", fixturePlugin("fx_wrong_magic")}
                                 << QByteArray("Error: it's not a valid VST plugin");
    QTest::newRow("wrong magic, info") << QStringList{"info", fixturePlugin("fx_wrong_magic")}
                                       << QByteArray("Error: it's not a valid VST plugin");

    // Has a space before the colon, as in the untranslated text; the tool prints this form and not
    // the one from the English catalogue.
    const QByteArray opaque = "Opaque Chunk method : please import informations from the VST file (.dll)";
    QTest::newRow("chunk program preset") << QStringList{"generate", path("chunk.fxp")} << opaque;
    QTest::newRow("chunk bank preset") << QStringList{"generate", path("chunk.fxb"), "--bank", "2"} << opaque;
    QTest::newRow("chunk preset, info") << QStringList{"info", path("chunk.fxb")} << opaque;
    QTest::newRow("not a preset") << QStringList{"generate", path("garbage.fxp")}
                                  << "This is not a valid VST preset file: " + path("garbage.fxp").toUtf8();

    // Descriptions the window would not generate from.
    QTest::newRow("preset without parameters")
        << QStringList{"generate", path("noparams.fxp")}
        << "This is not a valid VST preset file: " + path("noparams.fxp").toUtf8();
    // The name is given, so that it is the ID with its leading null byte that gets the file
    // refused.
    QTest::newRow("preset without ID") << QStringList{"generate", path("noid.fxp"), "--name", "N"}
                                       << "This is not a valid VST preset file: " + path("noid.fxp").toUtf8();
    // info accepts the same plug-in and shows an empty name; only generating from it is an error.
    QTest::newRow("plug-in without a name") << QStringList{"generate", fixturePlugin("fx_silent_names")}
                                            << QByteArray("Error: it's not a valid VST plugin");

    // Found only once the output is open: it must still stay as it was.
    QTest::newRow("chunk bank, no programs")
        << QStringList{"generate", fixturePlugin("fx_chunk_noprog"), "--bank", "5"}
        << QByteArray("Can't generate Bank file for this VST plug-in. Please try with a Program file.");
}

// Runs each row twice, first with no output file and then with one already there, because a failed
// run may neither create a file nor change one.
void TestBatch::failures() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);

    const QString out = path("failed.out");
    // Adds -o to the generate rows, except to the one whose error is that it is missing. value(0)
    // gives an empty string for the row without arguments, where at(0) would be out of range.
    const bool generate = arguments.value(0) == "generate" && !message.startsWith("generate needs");
    const QStringList output = generate ? QStringList{"-o", out} : QStringList{};

    // No output file before: none after, and no temporary left beside it.
    QFile::remove(out);
    // Listed after the removal: with failed.out of the previous row still in the list, one written
    // by this run would go unnoticed.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    BatchRun r = kTool.run(arguments + output);
    QCOMPARE(r.err, message + "\n");
    QVERIFY(r.exitCode != 0);
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(strayFiles(before), QStringList());

    // An existing output file: unchanged.
    QVERIFY(writeFileBytes(out, kKeep));
    r = kTool.run(arguments + output);
    QCOMPARE(r.err, message + "\n");
    QVERIFY(r.exitCode != 0);
    QCOMPARE(fileBytes(out), kKeep);
    // failed.out is there on purpose this time, so it joins the known names.
    QCOMPARE(strayFiles(before + QStringList{"failed.out"}), QStringList());
}

void TestBatch::unwritableOutput_data() {
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("bank");

    // Nothing can be created below a plain file, even by root, whereas a folder without write
    // permission would not stop root.
    QTest::newRow("under a plain file") << fixturePlugin("fx_params") << path("plainfile/out.fxp") << false;
    // Without a slash at its end the path is meant as a file, and a folder already has that name.
    QTest::newRow("a directory") << fixturePlugin("fx_params") << dir.path() << true;
    // The parent folder does not exist, and the tool has to report that and not create it.
    QTest::newRow("chunk, missing directory") << fixturePlugin("fx_chunk") << path("nowhere/out.fxb") << true;
    // A folder of programs that cannot be made is named as it was given.
    QTest::newRow("folder through a plain file")
        << fixturePlugin("fx_params") << path("plainfile/programs/") << true;
    QTest::newRow("folder that is a plain file") << fixturePlugin("fx_params") << path("plainfile/") << false;
    QTest::newRow("chunk, folder through a plain file")
        << fixturePlugin("fx_chunk") << path("plainfile/programs/") << true;
}

void TestBatch::unwritableOutput() {
    QFETCH(QString, plugin);
    QFETCH(QString, output);
    QFETCH(bool, bank);

    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    QStringList arguments{"generate", plugin, "-o", output};
    if (bank)
        arguments << "--bank"
                  << "4";
    const BatchRun r = kTool.run(arguments);
    QCOMPARE(r.err, "Could not create the file: " + output.toUtf8() + "\n");
    QVERIFY(r.exitCode != 0);
    // Shows that the file in the way was not replaced, which the message alone would not tell.
    QCOMPARE(fileBytes(path("plainfile")), QByteArray("x"));
    // Matters for the row that gives the directory itself as the output.
    QVERIFY(QFileInfo(dir.path()).isDir());
    QCOMPARE(strayFiles(before), QStringList());
}

void TestBatch::folderOfPrograms_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("bank"); // 0: no --bank
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("numParams");

    QTest::newRow("plug-in, bank of 3") << fixturePlugin("fx_params") << 3 << QByteArray("PaRm") << 1234 << 3;
    QTest::newRow("plug-in, no bank") << fixturePlugin("fx_params") << 0 << QByteArray("PaRm") << 1234 << 3;
    QTest::newRow("preset, bank of 3") << path("synth.fxp") << 3 << QByteArray("ABCD") << 1000 << 200;
}

// -o DIR/ writes the bank's programs, the same draws in the same order, each as a program file numbered 1;
// without --bank, the one program -o FILE would write.
void TestBatch::folderOfPrograms() {
    QFETCH(QString, file);
    QFETCH(int, bank);
    QFETCH(QByteArray, id);
    QFETCH(int, version);
    QFETCH(int, numParams);

    // Turns the row's name into a file name, "plug-in, bank of 3" into "plug-in_bank_of_3", which
    // gives each row a folder and a single file of its own.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_').remove(',');
    // The slash at the end is what makes the tool write a folder of programs.
    const QString folder = path(tag) + '/';
    const QString single = path(tag + (bank > 0 ? ".fxb" : ".fxp"));
    QStringList arguments{"generate", file, "--seed", "77"};
    if (!file.endsWith(".so"))
        arguments << "--name"
                  << "Synth";
    if (bank > 0)
        arguments << "--bank" << QString::number(bank);
    const BatchRun toFolder = kTool.run(arguments + QStringList{"-o", folder});
    QCOMPARE(toFolder.err, QByteArray("seed: 77\n"));
    QCOMPARE(toFolder.exitCode, 0);
    // Without --bank there is still one program to write.
    const int programs = std::max(bank, 1);
    // Programs are numbered from 0 with three digits, so three of them end at 002.fxp.
    const QString last = QStringLiteral("%1.fxp").arg(programs - 1, 3, 10, QLatin1Char('0'));
    // The arg() with two strings fills both places in one pass, so a percent sign in the folder's
    // name is not taken for a placeholder.
    QCOMPARE(
        toFolder.out,
        QStringLiteral("wrote %1 programs to %2 (000.fxp to %3)\n").arg(programs).arg(folder, last).toUtf8());
    QStringList names;
    for (int p = 0; p < programs; ++p)
        names << QStringLiteral("%1.fxp").arg(p, 3, 10, QLatin1Char('0'));
    // Hidden entries are listed too, so a leftover temporary file fails the comparison. entryList
    // sorts by name, which is the order in which names was filled.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), names);

    // The rebuilt table: one uniform draw per value, program after program.
    ExpectedDraws draws(77);
    for (int p = 0; p < programs; ++p) {
        PresetBytes expected =
            programHeader(id, std::uint32_t(version), std::uint32_t(numParams)).name("OXL 1");
        // draws lives outside the outer loop, as the sequence runs on from program to program:
        // with 3 parameters the third program takes draws 7 to 9.
        for (int i = 0; i < numParams; ++i)
            expected.f32(draws.uniform01());
        QVERIFY2(fileBytes(folder + names.at(p)) == expected.bytes, qPrintable(names.at(p)));
    }

    // The same run to one file holds the same values.
    const BatchRun toFile = kTool.run(arguments + QStringList{"-o", single});
    QCOMPARE(toFile.exitCode, 0);
    const QByteArray whole = fileBytes(single);
    // Both runs wrote a single program file here, so the files must be equal as a whole and there
    // is no bank to take apart.
    if (bank == 0) {
        QCOMPARE(fileBytes(folder + names.first()), whole);
        return;
    }
    // 28 bytes of fields, 28 of name and 4 per value, after a bank header of 156. For the preset
    // with 200 parameters that is 856 bytes a program and 156 + 3 * 856 = 2724 for the bank.
    const int programSize = 56 + 4 * numParams;
    QCOMPARE(whole.size(), 156 + bank * programSize);
    for (int p = 0; p < bank; ++p) {
        // Cuts one program out of the bank; in that same file the second starts at 156 + 856 =
        // 1012.
        const QByteArray inBank = whole.mid(156 + p * programSize, programSize);
        const QByteArray own = fileBytes(folder + names.at(p));
        // Only the name differs: the bank numbers its programs from 0, a program file is number 1.
        QVERIFY2(own.left(28) == inBank.left(28), qPrintable(names.at(p)));
        // The name fills bytes 28 to 55, so the comparison goes on at 56, where the values begin.
        QVERIFY2(own.mid(56) == inBank.mid(56), qPrintable(names.at(p)));
    }
}

// A guiless main would not do here, because sameAsWindow builds a dialog, and widgets need a
// QApplication.
QTEST_MAIN(TestBatch)
#include "tst_batch.moc"
