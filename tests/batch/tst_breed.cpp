/*
 * Generates seeded parent presets, has the batch tool breed or morph them in a child process, then
 * reads the written files back through the plug-in and compares the numbers with values worked out
 * here. The files live in one temporary directory shared by the whole run, so data tags or
 * distinct names keep the tests apart. Most checks go from generate to kTool.run to programsOf,
 * while the helpers in the namespace question a freshly loaded plug-in about its values, names and
 * header fields. The refusal tests take the other path: they expect status 1, a given message and
 * no output on disk.
 */
#include "BatchProcess.h"
#include "FileBytes.h"
#include "PresetPrograms.h"
#include "TestPaths.h"
#include "ValuePreset.h"

#include "host/VstPluginHost.h"
#include "preset/FxHeaderStruct.h"

#include <QDir>
#include <QLibrary>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

// breed and morph run as a real process, judged program by program against their rules on the values of
// the files written (chunk presets loaded into a fresh plug-in and read back).
namespace {
const QString kAmsynth = realPlugin(QStringLiteral("amsynth_vst.so"));
const QString kEq = realPlugin(QStringLiteral("3BandEQ-vst.so"));
const BatchProcess kTool({BatchProcess::LeakCheck::OffForDebianPlugins});
// Both recipe fixtures start with parameter i at (i + 1) / 8; parameter 0 is "Cutoff".
const QVector<float> kFixtureStart = {0.125f, 0.25f, 0.375f, 0.5f, 0.625f};

// Presets of this fixture store one float for each of its five parameters, so a written value can
// be compared without tolerance, and writeValuePreset can make parents for it directly.
QString values() {
    return fixturePlugin(QStringLiteral("fx_recipe_values"));
}
QString chunks() {
    return fixturePlugin(QStringLiteral("fx_recipe_chunk"));
}

// Reads the values an instance reports straight after loading, before any preset touches it. The
// crossover test takes them as the base that locked parameters must keep. A failed load gives an
// empty vector, which the size check there turns into a test failure.
QVector<float> currentValues(const QString& library) {
    VstPluginHost host;
    QVector<float> v;
    if (host.load(library) != 0)
        return v;
    for (int i = 0; i < host.numParams(); ++i)
        v.append(host.getParameter(i));
    return v;
}

// Works out independently which parameters a --lock pattern covers. The search ignores case and is
// not anchored: "cutoff" finds "Cutoff" anywhere in a name, while "^osc1" has to match at the
// start. A failed load and a pattern without a match both give an empty list, so callers check
// that it is not empty; otherwise their locked cases would pass without testing anything.
QVector<int> indicesNamed(const QString& library, const QString& pattern) {
    VstPluginHost host;
    QVector<int> found;
    if (host.load(library) != 0)
        return found;
    const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
    for (int i = 0; i < host.numParams(); ++i)
        if (expression.match(host.paramName(i)).hasMatch())
            found.append(i);
    return found;
}
// A bank of 3 parents, or for amsynth, whose bank chunk holds its current program alone (such a bank is
// refused), a program.
int parentBank(const QString& library) {
    return library == kAmsynth ? 0 : 3;
}

// Reads four bytes with the most significant first, the order preset files use on every platform:
// 00 00 01 2C gives 1 after three bytes, then 1 * 256 + 44 = 300. The cast to quint8 matters
// because char may be signed, and a byte such as 0x80 would otherwise spread ones over the bytes
// already gathered. The caller must ensure that offset + 4 lies within the array.
quint32 be32At(const QByteArray& bytes, int offset) {
    quint32 v = 0;
    for (int k = 0; k < 4; ++k)
        v = (v << 8) | quint8(bytes.at(offset + k));
    return v;
}

// Why the header of a program file of library falls short, or empty: its kind's magic, program number 1 in
// the name, the plug-in's ID, version and parameter count, and sizes that match the file.
QString programFileProblem(const QByteArray& bytes, const QString& library) {
    VstPluginHost host;
    if (host.load(library) != 0)
        return library + QStringLiteral(": does not load");
    char id[5];
    idToChars(host.uniqueId(), id);
    const bool chunk = host.programsAreChunks();
    const int count = host.numParams();
    // Sixty bytes cover each fixed offset read below, the last being the chunk length at 56 to 59.
    // Without this check a truncated file would make be32At read past the end.
    if (bytes.size() < 60)
        return QStringLiteral("%1 bytes").arg(bytes.size());
    const QByteArray name = chunk ? QByteArray("Oxlumen 1") : QByteArray("OXL 1");
    // The size field at offset 4 is copied from the file itself, so comparing the first 20 bytes
    // says nothing about it; the condition below checks it separately. The explicit length 4 is
    // needed because a QByteArray built from the bare literal would end at its first zero byte.
    const QByteArray expected = QByteArray("CcnK") + bytes.mid(4, 4) + (chunk ? "FPCh" : "FxCk") +
                                QByteArray("\0\0\0\1", 4) + QByteArray(id, 4);
    // The size field leaves out the magic and itself, hence the 8. A value program with five
    // parameters has 56 + 20 = 76 bytes and must state 68.
    if (bytes.left(20) != expected || be32At(bytes, 4) != quint32(bytes.size() - 8))
        return QStringLiteral("header %1").arg(QString::fromLatin1(bytes.left(20).toHex()));
    if (be32At(bytes, 20) != quint32(host.vendorVersion()) || be32At(bytes, 24) != quint32(count))
        return QStringLiteral("version %1, %2 parameters").arg(be32At(bytes, 20)).arg(be32At(bytes, 24));
    // The name field is compared over its full 28 bytes, so stray bytes after the text fail too:
    // "OXL 1" must be followed by 23 zeros.
    if (bytes.mid(28, 28) != name + QByteArray(28 - name.size(), '\0'))
        return QStringLiteral("name %1").arg(QString::fromLatin1(bytes.mid(28, 28)));
    // A chunk program states its data length at 56 and the data starts at 60. A value program has
    // no such field: its floats start at 56, four bytes each, and their number comes from the
    // plug-in.
    const quint32 rest = chunk ? be32At(bytes, 56) : quint32(4 * count);
    if (bytes.size() != (chunk ? 60 : 56) + int(rest))
        return QStringLiteral("%1 bytes after the header").arg(bytes.size() - 56);
    return QString();
}
} // namespace

// Every test function works in the same directory, which disappears with the object. A new test
// must pick file names of its own, and must not write out.fxp or out.fxb there, because refusals()
// takes their absence as proof that nothing was written.
class TestBreed : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Destroying a QLibrary does not unload it, and nothing here calls unload(), so the mapping
    // outlasts the hosts that load and release the same plug-in during the tests.
    std::vector<std::unique_ptr<QLibrary>> pinned;
    QString path(const QString& name) const { return dir.filePath(name); }

    // Reads a preset back as one vector of parameter values per program. An error is only logged
    // here, so callers have to check the number of programs or values before relying on the
    // result.
    QVector<QVector<float>> programsOf(const QString& preset, const QString& library) {
        QVector<QVector<float>> programs;
        QString error;
        if (!presetPrograms(preset, library, &programs, &error))
            qWarning("%s", qPrintable(error));
        return programs;
    }
    // Writes a preset of library with generate; false when the tool failed.
    bool generate(const QString& library, const QString& out, int seed, int bank = 0) {
        // The seed is passed explicitly so that the parents are the same on each run. With bank
        // left at 0 the option is omitted and the tool writes a single program; the caller picks
        // the matching file extension.
        QStringList args{"generate", library, "-o", out, "--seed", QString::number(seed)};
        if (bank > 0)
            args << "--bank" << QString::number(bank);
        const BatchRun r = kTool.run(args);
        if (r.exitCode != 0)
            qWarning("%s", r.err.constData());
        return r.exitCode == 0;
    }

private slots:
    void initTestCase();
    void crossoverTakesEveryValueFromAParent_data();
    void crossoverTakesEveryValueFromAParent();
    void mutationIsANormalStepClamped();
    void seedRepeatsTheChildren();
    void morphStepsFromAToB_data();
    void morphStepsFromAToB();
    void auditionRendersTheChildren();
    void refusals_data();
    void refusals();
    void folderHoldsTheBanksPrograms_data();
    void folderHoldsTheBanksPrograms();
    void folderRefusals_data();
    void folderRefusals();
};

// Qt Test runs this before the other slots and skips them all if it fails, so the tests below can
// rely on the directory, the tool and the pinned library.
void TestBreed::initTestCase() {
    QVERIFY(dir.isValid());
    QVERIFY2(QFileInfo(BatchProcess::program()).isExecutable(), qPrintable(BatchProcess::program()));
    for (const QString& real : {kAmsynth, kEq})
        OXL_REQUIRE_REAL_PLUGIN(real);
    // amsynth leaks; kept mapped to the end, the leak check can name it and let it be (lsan.supp).
    pinned.emplace_back(std::make_unique<QLibrary>(kAmsynth));
    QVERIFY(pinned.back()->load());
}

// The bank column is text because it does two jobs: empty means a single program without --bank,
// and a number is both the argument and the count of children expected back.
void TestBreed::crossoverTakesEveryValueFromAParent_data() {
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("lock");
    QTest::addColumn<QString>("bank");
    QTest::newRow("value parents, program") << values() << "cutoff"
                                            << "";
    QTest::newRow("value parents, bank") << values() << "cutoff"
                                         << "12";
    QTest::newRow("chunk parents, program") << chunks() << "cutoff"
                                            << "";
    // The fixture's bank holds its 4 programs.
    QTest::newRow("chunk parents, bank") << chunks() << "cutoff"
                                         << "4";
    // amsynth's bank chunk holds its current program alone.
    QTest::newRow("amsynth program") << kAmsynth << "^osc1"
                                     << "";
}

// Without mutation every unlocked value of a child is one parent's value there; locked ones keep the base.
void TestBreed::crossoverTakesEveryValueFromAParent() {
    QFETCH(QString, library);
    QFETCH(QString, lock);
    QFETCH(QString, bank);
    // File a is a bank of three or, for amsynth, one program, and file b adds one more parent. The
    // count checked below is therefore 3 + 1 = 4, or max(0, 1) + 1 = 2.
    const int inA = parentBank(library);
    const QString a =
        path(QStringLiteral("parents-a-%1.%2").arg(QTest::currentDataTag(), inA > 0 ? "fxb" : "fxp"));
    const QString b = path(QStringLiteral("parents-b-%1.fxp").arg(QTest::currentDataTag()));
    QVERIFY(generate(library, a, 11, inA));
    QVERIFY(generate(library, b, 12));
    const QVector<QVector<float>> parents = programsOf(a, library) + programsOf(b, library);
    QCOMPARE(parents.size(), std::max(inA, 1) + 1);

    const QString out =
        path(QStringLiteral("children-%1.%2").arg(QTest::currentDataTag(), bank.isEmpty() ? "fxp" : "fxb"));
    // A mutation of 0 is what allows values to be traced to a parent by comparison; any step would
    // make them match none.
    QStringList args{"breed", library, a, b, "-o", out, "--seed", "5", "--mutation", "0", "--lock", lock};
    if (!bank.isEmpty())
        args << "--bank" << bank;
    const BatchRun r = kTool.run(args);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(r.err.contains("seed: 5"));
    const QVector<QVector<float>> children = programsOf(out, library);
    QCOMPARE(children.size(), bank.isEmpty() ? 1 : bank.toInt());

    const QVector<int> locked = indicesNamed(library, lock);
    QVERIFY(!locked.isEmpty());
    const QVector<float> base = currentValues(library);
    // amsynth keeps a value as text with six digits in its chunk.
    const float tolerance = library == kAmsynth ? 1e-5f : 0.0f;
    int mixed = 0;
    for (int c = 0; c < children.size(); ++c) {
        const QVector<float>& child = children.at(c);
        QCOMPARE(child.size(), base.size());
        // Collects the distinct parents this child drew from. Where several parents share a value
        // the first one gets the credit, so the list can understate the mix but cannot invent a
        // parent.
        QVector<int> from;
        for (int i = 0; i < child.size(); ++i) {
            if (locked.contains(i)) {
                QVERIFY2(std::fabs(child.at(i) - base.at(i)) <= tolerance,
                         qPrintable(QStringLiteral("child %1, locked %2: %3, base %4")
                                        .arg(c)
                                        .arg(i)
                                        .arg(child.at(i))
                                        .arg(base.at(i))));
                continue;
            }
            int parent = -1;
            for (int p = 0; p < parents.size() && parent < 0; ++p)
                if (std::fabs(child.at(i) - parents.at(p).at(i)) <= tolerance)
                    parent = p;
            QVERIFY2(parent >= 0, qPrintable(QStringLiteral("child %1, parameter %2: %3 is no parent's value")
                                                 .arg(c)
                                                 .arg(i)
                                                 .arg(child.at(i))));
            if (!from.contains(parent))
                from.append(parent);
        }
        // Even a fair draw may now and then take all of a child's values from one parent. That
        // every child is mixed holds for the fixed seeds, so changing a seed, the parents or the
        // bank size can upset the check below.
        if (from.size() > 1)
            ++mixed;
    }
    // Crossover mixes parents per parameter rather than copying one whole.
    QVERIFY2(mixed == children.size(),
             qPrintable(QStringLiteral("%1 of %2 children mixed parents").arg(mixed).arg(children.size())));
}

// The step is normal with the deviation asked for, around the parent's value, and clamped to [0, 1].
void TestBreed::mutationIsANormalStepClamped() {
    // Each parent holds one value throughout, so a child's value tells which parent it came from:
    // 0.34 is above 0.3 by a step of 0.04. The border at 0.5 lies four deviations of 0.05 from
    // both, and the ends of the range lie six away, so neither wrong attribution nor clamping
    // noticeably distorts the figures.
    const QString mid = path("mid.fxb");
    QVERIFY(writeValuePreset(mid, "RcPv", {QVector<float>(5, 0.3f), QVector<float>(5, 0.7f)}));
    const BatchRun r = kTool.run({"breed", values(), mid, "-o", path("mutated.fxb"), "--bank", "400",
                                  "--seed", "9", "--mutation", "0.05"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    double sum = 0.0;
    double squares = 0.0;
    int n = 0;
    int nearHigh = 0;
    for (const QVector<float>& child : programsOf(path("mutated.fxb"), values())) {
        for (float v : child) {
            const double parent = v > 0.5f ? 0.7 : 0.3;
            nearHigh += parent > 0.5 ? 1 : 0;
            sum += v - parent;
            squares += (v - parent) * (v - parent);
            ++n;
        }
    }
    // 400 children with five values each. A shortfall here would also reveal a file that could not
    // be read, before the divisions by n.
    QCOMPARE(n, 2000);
    // With 2000 samples the mean scatters by about 0.05 / sqrt(2000) = 0.0011 and the deviation by
    // about 0.0008, so the limits of 0.005 leave several times the expected scatter. The count
    // near 0.7 scatters by about 22 around 1000, well inside 850 to 1150.
    const double mean = sum / n;
    const double deviation = std::sqrt(squares / n - mean * mean);
    QVERIFY2(std::fabs(mean) < 0.005, qPrintable(QString::number(mean)));
    QVERIFY2(deviation > 0.045 && deviation < 0.055, qPrintable(QString::number(deviation)));
    // Both parents are drawn, about equally.
    QVERIFY2(nearHigh > 850 && nearHigh < 1150, qPrintable(QString::number(nearHigh)));

    // Parents at the very ends of the range put the clamp to work. With a deviation of 0.2 the
    // opposite end is five deviations away, so reaching an end practically means being clamped
    // back onto the starting one.
    const QString ends = path("ends.fxb");
    QVERIFY(writeValuePreset(ends, "RcPv", {QVector<float>(5, 0.0f), QVector<float>(5, 1.0f)}));
    const BatchRun clamped = kTool.run({"breed", values(), ends, "-o", path("clamped.fxb"), "--bank", "200",
                                        "--seed", "9", "--mutation", "0.2"});
    QVERIFY2(clamped.exitCode == 0, clamped.err.constData());
    int atEnds = 0;
    int total = 0;
    for (const QVector<float>& child : programsOf(path("clamped.fxb"), values())) {
        for (float v : child) {
            QVERIFY2(v >= 0.0f && v <= 1.0f, qPrintable(QString::number(v)));
            // Exact comparison is right here because a clamped value is the bound itself. For 200
            // * 5 = 1000 values the accepted count is 401 to 599; with no values read at all, 0 >
            // 0 fails the test as well.
            atEnds += v == 0.0f || v == 1.0f ? 1 : 0;
            ++total;
        }
    }
    // A step from an end leaves [0, 1] half the time and is clamped back onto the end.
    QVERIFY2(atEnds > total * 4 / 10 && atEnds < total * 6 / 10,
             qPrintable(QStringLiteral("%1 of %2 at the ends").arg(atEnds).arg(total)));
}

// Runs the same breed three times, varying only the seed, and compares whole files byte by byte
// rather than parameter values.
void TestBreed::seedRepeatsTheChildren() {
    const QString parents = path("seed-parents.fxb");
    QVERIFY(generate(chunks(), parents, 3, 4));
    QByteArray first;
    for (const char* seed : {"21", "21", "22"}) {
        const QString out = path(QStringLiteral("seed-%1.fxb").arg(seed));
        const BatchRun r = kTool.run({"breed", chunks(), parents, "-o", out, "--bank", "4", "--seed", seed});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // Both runs with seed 21 write to the same path, so the first result must be held in
        // memory before the second overwrites it. The third run, with 22, has to differ from it.
        if (first.isEmpty())
            first = fileBytes(out);
        else if (QLatin1String(seed) == QLatin1String("21"))
            QCOMPARE(fileBytes(out), first);
        else
            QVERIFY(fileBytes(out) != first);
    }
}

// Bank is the number asked for and steps the number the file holds. They differ where the plug-in
// has fewer programs: asking for 7 yields 4 at fractions 0, 1/3, 2/3 and 1, so the morph is spread
// anew over those four instead of being cut off before B.
void TestBreed::morphStepsFromAToB_data() {
    QTest::addColumn<QString>("library");
    QTest::addColumn<int>("bank");
    QTest::addColumn<int>("steps"); // the programs the bank holds
    QTest::newRow("values") << values() << 5 << 5;
    QTest::newRow("chunks") << chunks() << 4 << 4;
    // The fixture's bank holds 4 programs: the fourth is B.
    QTest::newRow("chunks beyond the plug-in's programs") << chunks() << 7 << 4;
    QTest::newRow("3 Band EQ") << kEq << 6 << 6;
}

void TestBreed::morphStepsFromAToB() {
    QFETCH(QString, library);
    QFETCH(int, bank);
    QFETCH(int, steps);
    const QString a = path(QStringLiteral("morph-a-%1.fxp").arg(QTest::currentDataTag()));
    const QString b = path(QStringLiteral("morph-b-%1.fxb").arg(QTest::currentDataTag()));
    QVERIFY(generate(library, a, 31));
    QVERIFY(generate(library, b, 32, 3));
    // Program numbers count from 0, so index 2 is the last of B's three and matches --program-b 2
    // below. value() returns an empty vector for an index out of range, which the next check
    // reports, where at() would assert.
    const QVector<float> va = programsOf(a, library).value(0);
    const QVector<float> vb = programsOf(b, library).value(2);
    QVERIFY(!va.isEmpty() && vb.size() == va.size());

    const QString lock = library == kEq ? QStringLiteral("^master") : QStringLiteral("resonance");
    const QString out = path(QStringLiteral("morph-%1.fxb").arg(QTest::currentDataTag()));
    const BatchRun r = kTool.run({"morph", library, a, b, "--program-b", "2", "-o", out, "--bank",
                                  QString::number(bank), "--lock", lock});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // A morph draws nothing at random, so unlike breed it must not report a seed.
    QVERIFY(!r.err.contains("seed"));
    const QVector<QVector<float>> programs = programsOf(out, library);
    QCOMPARE(programs.size(), steps);
    const QVector<int> locked = indicesNamed(library, lock);
    QVERIFY(!locked.isEmpty());
    for (int k = 0; k < steps; ++k) {
        for (int i = 0; i < va.size(); ++i) {
            // The first program has t = 0 and the last t = 1. With five steps, program 1 has t =
            // 0.25, so a parameter going from 0.2 to 0.6 is expected at 0.3. A locked parameter
            // stays at A's value throughout, whereas in breed it keeps the plug-in's own starting
            // value.
            const double t = double(k) / (steps - 1);
            const double expected = locked.contains(i) ? va.at(i) : va.at(i) + (vb.at(i) - va.at(i)) * t;
            const double got = programs.at(k).at(i);
            const QString where = QStringLiteral("program %1, parameter %2: %3, expected %4")
                                      .arg(k)
                                      .arg(i)
                                      .arg(got)
                                      .arg(expected);
            // The expectation is computed in double while the plug-in hands back floats, so the
            // steps in between need a small tolerance.
            QVERIFY2(std::fabs(got - expected) <= 1e-6, qPrintable(where));
        }
    }
    // The ends are A and B themselves.
    QCOMPARE(programs.first(), va);
    // B is reached only in the unlocked parameters; the locked ones still hold A's values in the
    // last program.
    for (int i = 0; i < va.size(); ++i)
        QCOMPARE(programs.last().at(i), locked.contains(i) ? va.at(i) : vb.at(i));
}

// Checks that --audition renders one WAV file for each program in the bank, for both commands.
// Only the number of files is judged, not their sound.
void TestBreed::auditionRendersTheChildren() {
    const QString synth = fixturePlugin(QStringLiteral("fx_synth"));
    const QString parents = path("synth-parents.fxb");
    QVERIFY(generate(synth, parents, 4, 2));
    for (const char* command : {"breed", "morph"}) {
        const QString heard = path(QStringLiteral("heard-%1").arg(command));
        // Breed takes the one bank of two programs as its parents. Morph needs two presets, so it
        // gets the same bank again and picks program 1 from it as B.
        QStringList args{command, synth, parents};
        // The parents sit in the synth's NaN corner; a mutated child could step on into its hang or crash.
        if (QLatin1String(command) == QLatin1String("morph"))
            args << parents << "--program-b"
                 << "1";
        else
            args << "--mutation"
                 << "0"
                 << "--seed"
                 << "1";
        args << "-o" << path(QStringLiteral("heard-%1.fxb").arg(command)) << "--bank"
             << "3"
             << "--audition" << heard << "--length"
             << "0.1"
             << "--tail"
             << "0";
        const BatchRun r = kTool.run(args);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(QDir(heard).entryList({"*.wav"}, QDir::Files).size(), 3);
    }
}

// File names are given bare here, since refusals() turns them into paths in the temporary
// directory. The message is a fragment to be found in the tool's error output, not necessarily the
// whole line.
void TestBreed::refusals_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString own = QStringLiteral("own.fxp");
    const QString foreign = QStringLiteral("foreign.fxp");
    QTest::newRow("breed: a parent of another plug-in")
        << QStringList{"breed", values(), own, foreign, "-o", "out.fxp"} << "is not the plug-in's ID";
    QTest::newRow("breed: a chunk parent through another plug-in")
        << QStringList{"breed", chunks(), foreign, "-o", "out.fxp"} << "is not the plug-in's ID";
    QTest::newRow("breed: no parent")
        << QStringList{"breed", values(), "-o", "out.fxp"} << "Expected a library";
    // The library's own path stands in for the preset: a file that exists but has no preset
    // header.
    QTest::newRow("breed: a parent that is no preset")
        << QStringList{"breed", values(), values(), "-o", "out.fxp"} << "not a preset file";
    QTest::newRow("breed: a negative mutation")
        << QStringList{"breed", values(), own, "-o", "out.fxp", "--mutation", "-0.1"} << "--mutation -0.1";
    QTest::newRow("morph: B of another plug-in")
        << QStringList{"morph", values(), own, foreign, "-o", "out.fxb", "--bank", "3"}
        << "is not the plug-in's ID";
    QTest::newRow("morph: no bank") << QStringList{"morph", values(), own, own, "-o", "out.fxb"}
                                    << "--bank N";
    QTest::newRow("morph: a bank of one")
        << QStringList{"morph", values(), own, own, "-o", "out.fxb", "--bank", "1"} << "--bank N";
    QTest::newRow("morph: one preset") << QStringList{"morph", values(), own, "-o", "out.fxb", "--bank", "3"}
                                       << "Expected a library and two presets";
    // own.fxp holds a single program, so 0 is the only valid number and 1 is the first beyond it.
    QTest::newRow("morph: a program beyond A")
        << QStringList{"morph", values(), own, own, "-o", "out.fxb", "--bank", "3", "--program-a", "1"}
        << "--program-a 1: " + own + " holds programs 0 to 0";
    QTest::newRow("morph: learning") << QStringList{"morph",   values(), own, own,       "-o",
                                                    "out.fxb", "--bank", "3", "--learn", own}
                                     << "morph does not take --learn (see oxlumen-batch morph --help).";
}

// Each refusal is one line with status 1, and nothing is written.
void TestBreed::refusals() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QVERIFY(generate(values(), path("own.fxp"), 1));
    QVERIFY(generate(fixturePlugin(QStringLiteral("fx_params")), path("foreign.fxp"), 1));
    // Picks out the bare file names among the arguments: "own.fxp" becomes a full path, while
    // "-0.1" is spared by its dash, a library path by its slash and a plain "3" by having no dot.
    // A new row has to fit this pattern.
    for (QString& a : arguments)
        if (!a.startsWith('-') && !a.contains('/') && a.contains('.'))
            a = path(a);
    // The tool quotes the preset's path as it was given, so the expected text needs the same
    // expansion as the arguments.
    message.replace(QStringLiteral("own.fxp"), path("own.fxp"));
    const BatchRun r = kTool.run(arguments);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(message.toUtf8()), r.err.constData());
    // Counting line ends ensures that no usage text or second error follows the message. Both
    // extensions are then checked because the rows use either one.
    QCOMPARE(r.err.count('\n'), 1);
    QVERIFY(!QFile::exists(path("out.fxp")) && !QFile::exists(path("out.fxb")));
}

// The last column tells whether a bank of this plug-in has room for all programs asked for. Where
// it has not, the bank's morph is spaced differently from the folder's, and comparing the two
// would fail.
void TestBreed::folderHoldsTheBanksPrograms_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("library");
    QTest::addColumn<int>("bank");
    QTest::addColumn<bool>("bankHoldsThem");
    QTest::newRow("breed, values") << "breed" << values() << 3 << true;
    QTest::newRow("breed, chunks") << "breed" << chunks() << 3 << true;
    QTest::newRow("morph, values") << "morph" << values() << 4 << true;
    QTest::newRow("morph, chunks") << "morph" << chunks() << 4 << true;
    // The fixture's bank holds 4 programs; the folder holds all 7 steps.
    QTest::newRow("morph, chunks beyond the plug-in's programs") << "morph" << chunks() << 7 << false;
}

// -o DIR/ writes the programs -o BANK would hold, the same draws, each as a program file of its own; a morph
// runs from A's program in 000.fxp to B's in the last.
void TestBreed::folderHoldsTheBanksPrograms() {
    QFETCH(QString, command);
    QFETCH(QString, library);
    QFETCH(int, bank);
    QFETCH(bool, bankHoldsThem);
    // Turns the row's name into a usable file name: "breed, values" becomes "breed_values".
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_').remove(',');
    const QString a = path(tag + "-a.fxb");
    const QString b = path(tag + "-b.fxp");
    QVERIFY(generate(library, a, 41, 3));
    QVERIFY(generate(library, b, 42));
    // Output options are left out so that the same arguments can serve twice, once for the folder
    // and once for the bank. For breed the fixed seed is what makes the two runs draw alike. Morph
    // starts from A's program 1, so ignoring --program-a would show.
    QStringList args{command, library, a};
    if (command == "morph")
        args << b << "--program-a"
             << "1";
    else
        args << b << "--seed"
             << "8";
    args << "--bank" << QString::number(bank);

    // The trailing slash marks the output as a folder. The test does not create it, so the tool
    // has to.
    const QString folder = path(tag) + '/';
    const BatchRun toFolder = kTool.run(args + QStringList{"-o", folder});
    QVERIFY2(toFolder.exitCode == 0, toFolder.err.constData());
    QStringList names;
    // Numbers are padded to three digits, 7 giving "007.fxp", so that the name order in which QDir
    // lists the files is also the program order.
    for (int p = 0; p < bank; ++p)
        names << QStringLiteral("%1.fxp").arg(p, 3, 10, QLatin1Char('0'));
    // Hidden entries and subfolders are listed as well, so a leftover temporary file would fail
    // the comparison.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), names);
    QCOMPARE(toFolder.out, QStringLiteral("wrote %1 programs to %2 (000.fxp to %3)\n")
                               .arg(bank)
                               .arg(folder, names.last())
                               .toUtf8());
    QVector<QVector<float>> programs;
    for (const QString& name : names) {
        const QString problem = programFileProblem(fileBytes(folder + name), library);
        QVERIFY2(problem.isEmpty(), qPrintable(name + ": " + problem));
        const QVector<QVector<float>> one = programsOf(folder + name, library);
        QCOMPARE(one.size(), 1);
        programs.append(one.first());
    }

    if (bankHoldsThem) {
        const QString whole = path(tag + ".fxb");
        const BatchRun toBank = kTool.run(args + QStringList{"-o", whole});
        QVERIFY2(toBank.exitCode == 0, toBank.err.constData());
        // Compares without tolerance: the same programs must come back whether stored singly or in
        // a bank.
        QCOMPARE(programs, programsOf(whole, library));
    }
    if (command == "morph") {
        // Index 1 answers --program-a 1 above; B's file holds one program, at index 0.
        QCOMPARE(programs.first(), programsOf(a, library).value(1));
        QCOMPARE(programs.last(), programsOf(b, library).value(0));
        // Evenly stepped in between.
        for (int k = 1; k + 1 < bank; ++k)
            for (int i = 0; i < programs.first().size(); ++i) {
                // Here the divisor comes from the number of programs asked for, as the folder
                // holds them all: with 7, program 1 lies at 1/6.
                const double t = double(k) / (bank - 1);
                const double expected =
                    programs.first().at(i) + (programs.last().at(i) - programs.first().at(i)) * t;
                QVERIFY2(std::fabs(programs.at(k).at(i) - expected) <= 1e-6,
                         qPrintable(QStringLiteral("%1, parameter %2").arg(names.at(k)).arg(i)));
            }
    } else {
        // Two equal neighbours would mean that one child had been written repeatedly instead of a
        // new draw for each file.
        QVERIFY(programs.at(0) != programs.at(1));
    }
}

// OWN and HEARD are placeholders that folderRefusals() replaces with paths. Both messages end in
// "-o " because the folder's path, known only there, completes the line.
void TestBreed::folderRefusals_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString keep = QStringLiteral("--keep writes a program or a bank, not a folder: -o ");
    const QString audition = QStringLiteral("--audition renders one preset file, not a folder: -o ");
    QTest::newRow("generate --keep") << QStringList{"generate", values(), "--bank", "2", "--keep", "audible"}
                                     << keep;
    QTest::newRow("generate --audition")
        << QStringList{"generate", values(), "--bank", "2", "--audition", "HEARD"} << audition;
    // This row has no --bank, which shows that the refusal depends on the folder output and not on
    // the number of programs.
    QTest::newRow("generate --audition, chunks")
        << QStringList{"generate", chunks(), "--audition", "HEARD"} << audition;
    QTest::newRow("breed --keep") << QStringList{"breed", values(), "OWN", "--bank", "2", "--keep", "audible"}
                                  << keep;
    QTest::newRow("breed --audition")
        << QStringList{"breed", values(), "OWN", "--bank", "2", "--audition", "HEARD"} << audition;
    QTest::newRow("morph --audition")
        << QStringList{"morph", values(), "OWN", "OWN", "--bank", "3", "--audition", "HEARD"} << audition;
}

// A folder output is refused on one line with status 1 where the programs would be rendered; nothing is
// written, neither the folder nor the renders.
void TestBreed::folderRefusals() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QVERIFY(generate(values(), path("own.fxp"), 1));
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_').remove(',');
    const QString folder = path("refused-" + tag) + '/';
    const QString heard = path("heard-" + tag);
    // The anchors restrict the replacement to arguments that consist of the placeholder alone, so
    // a library path containing the same letters stays as it is.
    arguments.replaceInStrings(QRegularExpression("^OWN$"), path("own.fxp"));
    arguments.replaceInStrings(QRegularExpression("^HEARD$"), heard);
    const BatchRun r = kTool.run(arguments + QStringList{"-o", folder});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QByteArray());
    // Compares the whole error output, unlike refusals(), which looks for a fragment; any extra
    // line or a differently written path fails.
    QCOMPARE(r.err, (message + folder + '\n').toUtf8());
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!QFileInfo::exists(heard));
}

// Runs the tests under QCoreApplication, so no display is needed. The class with Q_OBJECT is
// defined in this source file, which is why its moc output has to be included at the end.
QTEST_GUILESS_MAIN(TestBreed)
#include "tst_breed.moc"
