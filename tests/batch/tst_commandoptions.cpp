/*
 * Runs the batch tool as a separate process and compares its exit status, output and files with
 * what each command line should give. The rows of a test hold the arguments and the expected line.
 * Refusals go through one helper that also demands an empty folder, which works because the shared
 * temporary folder is emptied before each row. Help texts are parsed into option tables and those
 * tables are turned back into command lines, so help and parsing are checked against each other.
 * Accepted seeds are checked by predicting the preset bytes or by comparing runs with one another.
 */
#include "../preset/PresetBytes.h"
#include "BatchProcess.h"
#include "DatasetTestTools.h"
#include "ExpectedDraws.h"
#include "FileBytes.h"
#include "TestPaths.h"

#include "params/RandomGenerator.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdint>

// Each command of the tool takes the options it declares and no other: what it does not use is refused on
// one line before anything is written, its --help lists what it takes, a preset's extension agrees with
// its kind, and --seed takes exactly the generator's own seeds.
using namespace datasettest;

namespace {
// Runs here are expected to be refused or to end normally, so the default settings serve.
const BatchProcess kTool;
// Used for the dataset runs that should succeed. The second argument is false here and true in
// tst_dataset.cpp, where the worker is meant to crash.
const BatchProcess kCurated({BatchProcess::LeakCheck::On, false, kCuratedTimeoutMs});
// Stands for the temporary folder in a row's arguments until withDir puts the real path in, so
// "@DIR/a" becomes a path inside dir.
const QString kDir = QStringLiteral("@DIR");
// This is the largest 32-bit int, so adding 1 to it has to be done in a wider type.
constexpr int kMaxSeed = 2147483647;
// The caller appends the seed as it was typed and then "'.", so the seed 2.5 gives a line that
// ends in "not '2.5'."
const QByteArray kSeedRange = "--seed takes a whole number from 0 to 2147483647, not '";

QString params() {
    return fixturePlugin(QStringLiteral("fx_params"));
}

// fx_params' program file for a seed: its three values drawn uniformly in [0, 1].
QByteArray paramsProgram(std::uint32_t seed) {
    // One generator serves the whole program: the values depend on the order of the draws, so they
    // must be taken in the order they are written.
    ExpectedDraws draws(seed);
    PresetBytes b;
    // The size counts the bytes after itself. Five 4-byte fields make 20, the format's 28-byte
    // name brings that to 48, and three floats add 12, which gives 60.
    b.text("CcnK").be32(48 + 12).text("FxCk").be32(1).text("PaRm").be32(1234).be32(3).name("OXL 1");
    for (int i = 0; i < 3; ++i)
        b.f32(draws.uniform01());
    return b.bytes;
}

// What helpAgreesWithParsing needs to type an option on a command line: its spelling, and whether
// a value has to follow it.
struct HelpOption {
    QString name;
    bool takesValue = false;
};

// The options a command's --help lists ("-o" for "-o, --output <OUT>"), without --help itself.
QMap<QString, HelpOption> listedOptions(const QByteArray& help) {
    // Keyed by the same spelling that the entry holds, so lists from different commands can be
    // compared by key.
    QMap<QString, HelpOption> options;
    // An option line has exactly two spaces before its dash, so deeper continuation lines do not
    // match. "  -o, --output <OUT>" captures o, output and the placeholder, while "  --json"
    // captures json alone. The multiline option lets ^ match at each line of the help.
    const QRegularExpression line(QStringLiteral("^  (?:-(\\w), )?--([\\w-]+)( <[^>]+>)?"),
                                  QRegularExpression::MultilineOption);
    QRegularExpressionMatchIterator it = line.globalMatch(QString::fromUtf8(help));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(2) == QLatin1String("help"))
            continue;
        HelpOption option;
        // The short form wins where there is one, because the tool's summary is compared by these
        // names and has to list the same spelling.
        option.name = m.captured(1).isEmpty() ? QStringLiteral("--") + m.captured(2)
                                              : QStringLiteral("-") + m.captured(1);
        // A placeholder in angle brackets is the sign that the option takes a value.
        option.takesValue = !m.captured(3).isEmpty();
        options.insert(option.name, option);
    }
    return options;
}

// The tool's --help: each command with the options listed under it.
QMap<QString, QStringList> commandsInHelp(const QByteArray& help) {
    // Reads the help line by line. A command line opens a block, the six-space lines below it
    // belong to that block, and current is empty outside of one.
    QMap<QString, QStringList> commands;
    QString current;
    for (const QString& line : QString::fromUtf8(help).split(QLatin1Char('\n'))) {
        // Two spaces and then a lower-case word mark a command. Deeper lines have a third space
        // there and option lines a dash, so neither opens a block.
        const QRegularExpressionMatch command =
            QRegularExpression(QStringLiteral("^  ([a-z]+) ")).match(line);
        if (command.hasMatch()) {
            current = command.captured(1);
            // The empty list is stored at once, so a command without options is still found by
            // contains().
            commands.insert(current, {});
            continue;
        }
        // An unindented "Options:" starts the tool's own options. Without closing the block here,
        // they would be credited to the last command.
        if (line.startsWith(QLatin1String("Options:")))
            current.clear();
        if (current.isEmpty() || !line.startsWith(QLatin1String("      ")))
            continue;
        // An indented "Options:" starts the command's list. Until an option has been stored, a
        // line without a leading dash is taken for the summary; after that, wrapped lines are read
        // as a continuation of the list.
        QString text = line.trimmed();
        if (text.startsWith(QLatin1String("Options:")))
            commands[current].clear();
        else if (commands.value(current).isEmpty() && !text.startsWith(QLatin1Char('-')))
            continue; // the summary
        // With the heading gone, "Options: --json, --name" splits into the two names. A wrapped
        // line that ends in a comma leaves an empty last part, which SkipEmptyParts drops.
        text.remove(QStringLiteral("Options:"));
        for (const QString& word : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
            commands[current] << word.trimmed();
    }
    return commands;
}
} // namespace

// Qt Test fills the rows of a test from the slot of the same name ending in _data, then calls init
// before each row. Rows can therefore reuse names such as out.fxp, but no file carries over from
// one row to the next.
class TestCommandOptions : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Takes the list by value, so the caller's list keeps its placeholders. The placeholder is
    // replaced wherever it occurs inside an argument, and arguments without it stay as they are.
    QStringList withDir(QStringList arguments) const {
        arguments.replaceInStrings(kDir, dir.path());
        return arguments;
    }
    // Hidden entries count too, so a leftover dot file also fails a refusal. Without
    // NoDotAndDotDot the list could not be empty.
    QStringList entries() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // Empties the folder but keeps it, since rows have already built paths from its name. Folders
    // need the recursive call because QFile::remove deletes files only.
    void clearDir() const {
        for (const QString& name : entries()) {
            QFileInfo info(dir.filePath(name));
            if (info.isDir())
                QDir(info.filePath()).removeRecursively();
            else
                QFile::remove(info.filePath());
        }
    }
    // Refused with exactly line, status 1, nothing on standard output and nothing written.
    void expectRefusal(const QStringList& arguments, const QByteArray& line) const {
        // The folder must be empty before the call, so a test that writes a recipe or preset into
        // dir first cannot use this helper. A failing QCOMPARE returns from this method alone,
        // which is why both callers do nothing more after it.
        const BatchRun r = kTool.run(arguments);
        // Compared first, so that a failure shows the message the tool gave. Equality with one
        // line and its newline also rules out a second line.
        QCOMPARE(r.err, line + "\n");
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(entries(), QStringList());
    }

private slots:
    // Checked once before the tests, so a tool that was not built is reported by its path and not
    // as a failure of each row.
    void initTestCase() {
        QVERIFY(dir.isValid());
        QVERIFY2(QFileInfo(BatchProcess::program()).isExecutable(), qPrintable(BatchProcess::program()));
    }
    void init() { clearDir(); }

    void unusedOptionsRefused_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("line");
        const QString p = params();
        // No file of this name is created, so the render rows also show that the option is refused
        // ahead of any complaint about the preset.
        const QString preset = dir.filePath("none.fxp");
        const QString out = dir.filePath("out.fxp");
        // For info and --bank this gives "info does not take --bank (see oxlumen-batch info
        // --help).", without the newline that expectRefusal adds.
        auto notTaken = [](const char* command, const char* option) {
            return QByteArray(command) + " does not take " + option + " (see oxlumen-batch " + command +
                   " --help).";
        };

        // Each pair holds the arguments to add and the option name expected in the refusal. The
        // last two rows differ only in spelling: the line names the option as typed, -o or
        // --output.
        const QList<QPair<QStringList, const char*>> info{{{"--bank", "5"}, "--bank"},
                                                          {{"--seed", "1"}, "--seed"},
                                                          {{"--keep", "audible"}, "--keep"},
                                                          {{"--method", "total"}, "--method"},
                                                          {{"--recipe", "r.json"}, "--recipe"},
                                                          {{"--lock", "x"}, "--lock"},
                                                          {{"-o", out}, "-o"},
                                                          {{"--output", out}, "--output"}};
        for (const auto& row : info)
            QTest::newRow(qPrintable("info " + row.first.first()))
                << QStringList{"info", p} + row.first << notTaken("info", row.second);
        const QList<QPair<QStringList, const char*>> recipe{{{"--bank", "2"}, "--bank"},
                                                            {{"--seed", "1"}, "--seed"},
                                                            {{"--note", "60"}, "--note"},
                                                            {{"--audition", kDir + "/a"}, "--audition"},
                                                            {{"--method", "normal"}, "--method"}};
        for (const auto& row : recipe)
            QTest::newRow(qPrintable("recipe " + row.first.first()))
                << QStringList{"recipe", p} + row.first << notTaken("recipe", row.second);
        // These rows already give a library, a preset and -o, so the added option is what the line
        // must complain about and not a missing argument.
        const QList<QPair<QStringList, const char*>> render{{{"--keep", "audible"}, "--keep"},
                                                            {{"--recipe", "r.json"}, "--recipe"},
                                                            {{"--lock", "x"}, "--lock"},
                                                            {{"--seed", "1"}, "--seed"},
                                                            {{"--bank", "2"}, "--bank"}};
        for (const auto& row : render)
            QTest::newRow(qPrintable("render " + row.first.first()))
                << QStringList{"render", p, preset, "-o", kDir + "/r"} + row.first
                << notTaken("render", row.second);
        // --count 2 completes the command. --no-default-locks is an option of recipe, as
        // commandHelp expects, but not of dataset.
        QTest::newRow("dataset --no-default-locks")
            << QStringList{"dataset", p, "-o", kDir + "/d", "--count", "2", "--no-default-locks"}
            << notTaken("dataset", "--no-default-locks");
        QTest::newRow("dataset --method")
            << QStringList{"dataset", p, "-o", kDir + "/d", "--count", "2", "--method", "total"}
            << notTaken("dataset", "--method");
        // Like none.fxp, this parent is not created: the options have to be judged before the file
        // is read.
        const QString parent = dir.filePath("parent.fxp");
        QTest::newRow("breed --learn")
            << QStringList{"breed", p, parent, "-o", out, "--learn", parent} << notTaken("breed", "--learn");
        QTest::newRow("morph --seed")
            << QStringList{"morph", p, parent, parent, "-o", kDir + "/m.fxb", "--bank", "3", "--seed", "1"}
            << notTaken("morph", "--seed");
        QTest::newRow("morph --keep") << QStringList{"morph",         p,        parent, parent,   "-o",
                                                     kDir + "/m.fxb", "--bank", "3",    "--keep", "audible"}
                                      << notTaken("morph", "--keep");
        // morph does know --note, so the line names the option it depends on instead of saying
        // that it is not taken.
        QTest::newRow("morph --note alone")
            << QStringList{"morph", p, parent, parent, "-o", kDir + "/m.fxb", "--bank", "3", "--note", "60"}
            << QByteArray("morph: --note needs --audition.");
        // The name asks for a program and --bank for a bank. The message repeats the number given
        // and offers both ways out.
        QTest::newRow("breed .fxp with --bank")
            << QStringList{"breed", p, parent, "-o", out, "--bank", "3"}
            << "-o " + out.toUtf8() +
                   " names a program: leave out --bank 3, or write the bank to a .fxb file.";
        // The advice differs from breed's: it does not suggest leaving out --bank, just a .fxb
        // name.
        QTest::newRow("morph .fxp") << QStringList{"morph", p, parent, parent, "-o", out, "--bank", "3"}
                                    << "-o " + out.toUtf8() +
                                           " names a program: write the bank to a .fxb file.";
        QTest::newRow("worker --seed")
            << QStringList{"worker", p, "--seed", "3"} << notTaken("worker", "--seed");
        // An option found in no command's list gets the same wording as one that belongs to
        // another command.
        QTest::newRow("an option no command knows")
            << QStringList{"generate", p, "-o", out, "--fast"} << notTaken("generate", "--fast");

        // Options that act only with another.
        for (const char* option :
             {"--note", "--velocity", "--length", "--tail", "--rate", "--block", "--input", "--timeout"})
            QTest::newRow(qPrintable(QStringLiteral("generate %1 alone").arg(option)))
                << QStringList{"generate", p, "-o", out, option, "1"}
                << "generate: " + QByteArray(option) + " needs --audition or --keep.";
        // The render options above are satisfied by --audition or --keep; --attempts and
        // --allow-short depend on --keep alone, and --overwrite on --audition alone.
        QTest::newRow("generate --attempts alone") << QStringList{"generate", p, "-o", out, "--attempts", "3"}
                                                   << QByteArray("generate: --attempts needs --keep.");
        QTest::newRow("generate --allow-short alone")
            << QStringList{"generate", p, "-o", out, "--allow-short"}
            << QByteArray("generate: --allow-short needs --keep.");
        QTest::newRow("generate --overwrite alone") << QStringList{"generate", p, "-o", out, "--overwrite"}
                                                    << QByteArray("generate: --overwrite needs --audition.");
        // --count is valid for an ordinary dataset run. With --merge it is refused, and the line
        // states what a merge accepts.
        QTest::newRow("dataset --merge --count")
            << QStringList{"dataset", "--merge", "-o", kDir + "/m", kDir + "/a", "--count", "3"}
            << QByteArray("dataset --merge takes -o DIR and the shard folders alone, not --count.");
        QTest::newRow("--name with a library")
            << QStringList{"info", p, "--name", "Mine"}
            << "--name Mine: the library " + p.toUtf8() +
                   " names its plug-in itself; --name is for a plug-in learnt from a preset.";
        // No command has been recognised at this point, so the line refers to the tool's general
        // help and not to a command's.
        QTest::newRow("options before the command")
            << QStringList{"--seed", "3", "generate", p, "-o", out}
            << QByteArray("Expected a command and a file: oxlumen-batch COMMAND FILE (see --help).");
    }
    // Only the arguments pass through withDir. A row whose message quotes a path must therefore
    // build it with dir.filePath, as the .fxp rows do with out.
    void unusedOptionsRefused() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, line);
        expectRefusal(withDir(arguments), line);
    }

    // Every option that some command lists and a command does not is refused by that command: its help
    // and its parsing come from one table.
    void helpAgreesWithParsing() {
        // Works in two passes: the first collects the options from each command's help, the second
        // tries each command with the options that its own list lacks.
        const BatchRun help = kTool.run({"--help"});
        QCOMPARE(help.exitCode, 0);
        QCOMPARE(help.err, QByteArray());
        const QMap<QString, QStringList> commands = commandsInHelp(help.out);
        // Guards the loops below, which would pass without checking anything if commandsInHelp
        // recognised no command.
        for (const char* name :
             {"info", "generate", "recipe", "render", "breed", "morph", "dataset", "worker"})
            QVERIFY2(commands.contains(name), name);

        // listed keeps the options by command, while every is their union by name.
        QMap<QString, QMap<QString, HelpOption>> listed;
        QMap<QString, HelpOption> every;
        for (auto it = commands.cbegin(); it != commands.cend(); ++it) {
            const BatchRun own = kTool.run({it.key(), "--help"});
            QCOMPARE(own.exitCode, 0);
            QVERIFY2(own.out.startsWith("Usage: oxlumen-batch " + it.key().toUtf8() + " "),
                     own.out.constData());
            listed.insert(it.key(), listedOptions(own.out));
            // The tool's summary names the options the command's own help describes.
            const QStringList described = listed.value(it.key()).keys();
            // Compared as sets because keys() comes sorted by name, while the summary keeps the
            // order of the help.
            QCOMPARE(QSet<QString>(it.value().cbegin(), it.value().cend()),
                     QSet<QString>(described.cbegin(), described.cend()));
            // A name found in several commands keeps the entry inserted last, so commands that
            // share an option have to agree on whether it takes a value.
            for (const HelpOption& option : listed.value(it.key()))
                every.insert(option.name, option);
        }
        for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
            for (const HelpOption& option : every) {
                if (it.value().contains(option.name))
                    continue;
                // Nothing but the library is given, so the unknown option must be reported before
                // any other argument that the command still lacks.
                QStringList arguments{it.key(), params(), option.name};
                // Without a value here, the tool could complain about the missing value and not
                // about the option.
                if (option.takesValue)
                    arguments << "1";
                const BatchRun r = kTool.run(arguments);
                const QByteArray expected = it.key().toUtf8() + " does not take " + option.name.toUtf8() +
                                            " (see oxlumen-batch " + it.key().toUtf8() + " --help).\n";
                // One failure stops the loops, so the message carries the whole command line to
                // show which pair it was.
                QVERIFY2(r.err == expected && r.exitCode == 1,
                         qPrintable(arguments.join(' ') + ": " + QString::fromUtf8(r.err)));
            }
        }
        QCOMPARE(entries(), QStringList());
    }

    // The phrases in shown must appear in the command's help and those in absent must not.
    void commandHelp_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("info") << "info" << QStringList{"--json", "--name <NAME>", "FILE"}
                              << QStringList{"--bank", "--seed", "-o,"};
        // generate limits its draws "in all" and dataset "per program". The dataset row lists "in
        // all" as absent, so swapped texts would be caught.
        QTest::newRow("generate")
            << "generate"
            << QStringList{"At most M draws in all (default 10 per program). Needs --keep.", "Needs --keep.",
                           "Needs --audition or --keep.", "0 to 2147483647"}
            << QStringList{"--no-default-locks", "--count"};
        QTest::newRow("recipe") << "recipe"
                                << QStringList{"The recipe to write (default: standard output).",
                                               "--no-default-locks"}
                                << QStringList{"--seed", "--bank", "--audition"};
        // render plays its presets in any case, so its options must not carry the "Needs"
        // condition that generate's help attaches to them.
        QTest::newRow("render") << "render"
                                << QStringList{"The folder to render into", "--overwrite", "--timeout",
                                               "LIBRARY", "PRESET"}
                                << QStringList{"--seed", "--keep", "Needs"};
        QTest::newRow("dataset") << "dataset"
                                 << QStringList{"Usage: oxlumen-batch dataset LIBRARY -o DIR --count C",
                                                "At most M draws per program (default 10).", "--merge",
                                                "0 to 2147483647"}
                                 << QStringList{"Arguments: dataset", "in all", "--no-default-locks"};
        // "--keep <" includes the bracket of the placeholder, so it matches an option entry and
        // not a mere mention of --keep.
        QTest::newRow("worker") << "worker"
                                << QStringList{"Usage: oxlumen-batch worker LIBRARY", "--note <N>"}
                                << QStringList{"{", "error", "--keep <"};
    }
    // Both spellings of the help option go through the same checks, and the help belongs on
    // standard output with nothing on standard error.
    void commandHelp() {
        QFETCH(QString, command);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        for (const QString& asked : {QStringLiteral("--help"), QStringLiteral("-h")}) {
            const BatchRun r = kTool.run({command, asked});
            QCOMPARE(r.exitCode, 0);
            QCOMPARE(r.err, QByteArray());
            // Line breaks and the columns of the option texts aside.
            const QString text = QString::fromUtf8(r.out).simplified();
            for (const QString& s : shown)
                QVERIFY2(text.contains(s), qPrintable(s + " in\n" + text));
            for (const QString& s : absent)
                QVERIFY2(!text.contains(s), qPrintable(s + " in\n" + text));
        }
    }

    // A bank of 0 means that --bank is left out, and an empty refusal means that the run must
    // succeed.
    void extensionAgreesWithKind_data() {
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("bank");
        QTest::addColumn<QByteArray>("refusal");
        const QString chunk = fixturePlugin(QStringLiteral("fx_chunk"));
        QTest::newRow(".fxb without --bank") << params() << "x.fxb" << 0
                                             << QByteArray("names a bank: give --bank N, or write the "
                                                           "program to a .fxp file.");
        // The upper-case row shows that the extension is compared without regard to case. Its
        // refusal is shorter because the test matches just the start of the line.
        QTest::newRow(".FXB without --bank") << params() << "x.FXB" << 0 << QByteArray("names a bank");
        QTest::newRow(".fxp with --bank") << params() << "x.fxp" << 5
                                          << QByteArray("names a program: leave out --bank 5, or write the "
                                                        "bank to a .fxb file.");
        QTest::newRow("chunk .fxp with --bank") << chunk << "x.fxp" << 2 << QByteArray("names a program");
        QTest::newRow(".fxp program") << params() << "x.fxp" << 0 << QByteArray();
        QTest::newRow(".fxb bank") << params() << "x.fxb" << 5 << QByteArray();
        QTest::newRow("chunk .fxb bank") << chunk << "x.fxb" << 2 << QByteArray();
        // A name with another extension or none says nothing about the kind, so both a program and
        // a bank are accepted.
        QTest::newRow("other extension, program") << params() << "x.preset" << 0 << QByteArray();
        QTest::newRow("other extension, bank") << params() << "x.preset" << 3 << QByteArray();
        QTest::newRow("no extension, bank") << params() << "x" << 3 << QByteArray();
    }
    void extensionAgreesWithKind() {
        QFETCH(QString, plugin);
        QFETCH(QString, name);
        QFETCH(int, bank);
        QFETCH(QByteArray, refusal);
        const QString out = dir.filePath(name);
        QStringList arguments{"generate", plugin, "-o", out, "--seed", "1"};
        if (bank > 0)
            arguments << "--bank" << QString::number(bank);
        const BatchRun r = kTool.run(arguments);
        // The expected text is a prefix, and a single newline in the output shows that the rest of
        // it is still one line.
        if (!refusal.isEmpty()) {
            QCOMPARE(r.exitCode, 1);
            QVERIFY2(r.err.startsWith("-o " + out.toUtf8() + " " + refusal) && r.err.count('\n') == 1,
                     r.err.constData());
            QCOMPARE(entries(), QStringList());
            return;
        }
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // The kind in the file, whatever its name says.
        const QByteArray magic = fileBytes(out).mid(8, 4);
        // Bytes 8 to 11 hold the kind, after the 4-byte "CcnK" and the 4-byte size. The plug-in
        // decides between plain values and a chunk, and --bank between program and bank: fx_params
        // with --bank 3 must give FxBk even in x.preset.
        const bool chunk = plugin != params();
        QCOMPARE(magic, QByteArray(bank > 0 ? (chunk ? "FBCh" : "FxBk") : (chunk ? "FPCh" : "FxCk")));
    }

    void generateSeedBounds_data() {
        QTest::addColumn<QString>("seed");
        QTest::addColumn<bool>("taken");
        QTest::newRow("0") << "0" << true;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("the largest") << QString::number(kMaxSeed) << true;
        // Widened before adding, because kMaxSeed + 1 would overflow an int. The result is
        // 2147483648.
        QTest::newRow("one above") << QString::number(qint64(kMaxSeed) + 1) << false;
        QTest::newRow("-1") << "-1" << false;
        // This is 2^32 - 1. It would fit an unsigned 32-bit seed but lies above the range, so it
        // must be refused and not wrapped.
        QTest::newRow("the largest unsigned") << "4294967295" << false;
        QTest::newRow("not whole") << "2.5" << false;
        QTest::newRow("not a number") << "seven" << false;
    }
    // A refused seed must leave nothing behind. An accepted one must be echoed on standard error
    // and give the exact file that paramsProgram predicts, so a seed clamped or replaced on the
    // way would show.
    void generateSeedBounds() {
        QFETCH(QString, seed);
        QFETCH(bool, taken);
        const QString out = dir.filePath("seeded.fxp");
        const QStringList arguments{"generate", params(), "-o", out, "--seed", seed};
        if (!taken) {
            expectRefusal(arguments, kSeedRange + seed.toUtf8() + "'.");
            return;
        }
        const BatchRun r = kTool.run(arguments);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, "seed: " + seed.toUtf8() + "\n");
        QCOMPARE(fileBytes(out), paramsProgram(seed.toUInt()));
    }

    // Why the range ends where it does: a seed beyond it draws what one within it draws.
    void seedsBeyondTheRangeRepeatOnesWithin() {
        // In 32 bits, -1 is 0xFFFFFFFF and the largest seed 0x7FFFFFFF, while 2^31 is 0x80000000
        // and zero has no bit set. Each pair differs in the top bit alone, so equal draws show
        // that this bit has no effect.
        RandomGenerator largest(RandomGenerator::kMaxSeed);
        RandomGenerator wrapped(-1);
        RandomGenerator zero(0);
        // The shift is done unsigned because 1 << 31 does not fit a signed int.
        RandomGenerator twoToThe31(int(std::uint32_t(1) << 31));
        // Without this check, a generator that ignored its seed would pass the comparisons too.
        bool zeroDiffers = false;
        for (int i = 0; i < 10000; ++i) {
            // Each generator is advanced once per round and its result kept, so that the four stay
            // in step.
            const int r = largest.raw();
            QCOMPARE(wrapped.raw(), r);
            const int z = zero.raw();
            QCOMPARE(twoToThe31.raw(), z);
            zeroDiffers = zeroDiffers || z != r;
        }
        QVERIFY(zeroDiffers);
    }

    // dataset takes the same seeds: the largest is written to run.json, repeats its presets and resumes.
    void datasetSeedBounds() {
        // The second value stays between 0.3 and 0.7 and the third at 0.1, below 0.8 where the
        // synth's corners start, so no program is silent or crashes.
        const QString recipe = dir.filePath("tame.json");
        QVERIFY(writeFileBytes(recipe, synthRecipe({uniform(0.2, 0.6), uniform(0.3, 0.7), constant(0.1)})));
        const QStringList common{"dataset",  fixturePlugin(QStringLiteral("fx_synth")),
                                 "--count",  "2",
                                 "--recipe", recipe,
                                 "--length", "0.2",
                                 "--tail",   "0.1"};
        // expectRefusal does not fit here because tame.json already lies in the folder. The test
        // checks instead that the output folder was not created.
        for (const QString& refused : {QStringLiteral("-1"), QString::number(qint64(kMaxSeed) + 1)}) {
            const BatchRun r =
                kTool.run(common + QStringList{"-o", dir.filePath("refused"), "--seed", refused});
            QCOMPARE(r.err, kSeedRange + refused.toUtf8() + "'.\n");
            QCOMPARE(r.exitCode, 1);
            QVERIFY(!QFileInfo::exists(dir.filePath("refused")));
        }
        // Filled by output folder. Its size numbers the next folder, so the three runs go to
        // set-0, set-1 and set-2, the first two with the same seed.
        QMap<QString, QByteArray> presets;
        for (const QString& seed :
             {QString::number(kMaxSeed), QString::number(kMaxSeed), QStringLiteral("0")}) {
            const QString out = dir.filePath(QStringLiteral("set-%1").arg(presets.size()));
            const BatchRun r = kCurated.run(common + QStringList{"-o", out, "--seed", seed});
            QVERIFY2(r.exitCode == 0, r.err.constData());
            QVERIFY(r.err.startsWith("seed: " + seed.toUtf8() + "\n"));
            const QJsonObject manifest = QJsonDocument::fromJson(fileBytes(out + "/run.json")).object();
            QCOMPARE(manifest.value("seed").toVariant().toLongLong(), seed.toLongLong());
            // --count 2 gives the programs 0 and 1, and their two files are joined into one value
            // for the comparison.
            presets.insert(out,
                           fileBytes(out + "/presets/000000.fxp") + fileBytes(out + "/presets/000001.fxp"));
        }
        const QByteArray first = presets.value(dir.filePath("set-0"));
        // Two runs that left no bytes would also compare equal, so emptiness is ruled out first.
        QVERIFY(!first.isEmpty());
        QCOMPARE(presets.value(dir.filePath("set-1")), first);
        // A different seed must give different presets; otherwise the equality above would say
        // nothing about the seed.
        QVERIFY(presets.value(dir.filePath("set-2")) != first);

        // Started again without --seed, the run takes the largest seed back from run.json.
        const BatchRun resumed = kCurated.run(common + QStringList{"-o", dir.filePath("set-0")});
        QVERIFY2(resumed.exitCode == 0, resumed.err.constData());
        QVERIFY2(resumed.err.startsWith("seed: 2147483647\n"), resumed.err.constData());
    }
};

// The tests need no display, so a plain core application is enough. The generated moc code is
// included below because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestCommandOptions)
#include "tst_commandoptions.moc"
