#include "AudioProbe.h"
#include "BatchProcess.h"
#include "FileBytes.h"
#include "ForeignLeaks.h"
#include "TestPaths.h"

#include "host/VstPluginHost.h"
#include "preset/PresetContents.h"
#include "texts/WindowTexts.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

// The 32-bit and the 64-bit programs agree: for the same seed and settings each writes the same bytes with
// its own processor's build of a plug-in, and renders the same sound within floating-point noise. A plug-in
// built for the other processor is refused as the window refuses it. The other build is the one the set-up
// makes beside this one (OXL_ARCH=i386 scripts/test.sh); without it the comparisons are skipped, unless CI
// built both.

namespace {

// Each processor's plug-in is its own compilation (Debian's i386 code may use the x87 unit), so a render's
// last bits may differ; never by more than -80 dB of full scale, far below hearing.
constexpr float kNoise = 1e-4f;
constexpr float kAudible = 1e-3f;
const QStringList kShort{"--length", "0.5", "--tail", "0.25"};

const BatchProcess kThisTool({BatchProcess::LeakCheck::OffForDebianPlugins});
const BatchProcess kOtherTool({BatchProcess::LeakCheck::Off}, otherArchBatchTool());

// .ci/run builds both processors' programs and says so with OXL_BOTH_ARCHES=1: there a missing other build
// fails the comparisons; in a developer's single build they are skipped.
bool bothArchesBuilt() {
    return qEnvironmentVariableIntValue("OXL_BOTH_ARCHES") == 1;
}

// Fails or skips the test function when the other processor's plug-in is not there. Set-up installs the
// 64-bit packages, so only a 32-bit one may be missing from a build of both (its package could not be had).
#define REQUIRE_OTHER_PLUGIN(plugin)                                                                         \
    do {                                                                                                     \
        if (!QFileInfo::exists(plugin)) {                                                                    \
            const QString missing =                                                                          \
                plugin + QStringLiteral(" is missing: the set-up of the other build gives it");              \
            if (bothArchesBuilt() && !kRealPluginsInstalled)                                                 \
                QFAIL(qPrintable(missing));                                                                  \
            QSKIP(qPrintable(missing));                                                                      \
        }                                                                                                    \
    } while (false)

// Fails or skips the test function when the other processor's tool or plug-in is not there.
#define REQUIRE_OTHER_BUILD(plugin)                                                                          \
    do {                                                                                                     \
        if (!QFileInfo(otherArchBatchTool()).isExecutable()) {                                               \
            const QString missing = otherArchBatchTool() +                                                   \
                                    QStringLiteral(" is missing: OXL_ARCH=i386 scripts/test.sh builds the "  \
                                                   "32-bit program, scripts/test.sh the 64-bit one");        \
            if (bothArchesBuilt())                                                                           \
                QFAIL(qPrintable(missing));                                                                  \
            QSKIP(qPrintable(missing));                                                                      \
        }                                                                                                    \
        REQUIRE_OTHER_PLUGIN(plugin);                                                                        \
    } while (false)

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
}

} // namespace

class TestArchAgreement : public QObject {
    Q_OBJECT
private slots:
    void generateWritesTheSameBytes_data();
    void generateWritesTheSameBytes();
    void renderGivesTheSameSound_data();
    void renderGivesTheSameSound();
    void otherProcessorsPluginIsRefused();

private:
    QTemporaryDir dir;
};

void TestArchAgreement::generateWritesTheSameBytes_data() {
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QStringList>("options");
    for (const char* plugin : {"3BandEQ-vst.so", "Kars-vst.so", "Nekobi-vst.so"}) {
        const QString name = QString::fromLatin1(plugin).section('-', 0, 0);
        // total draws every kind of value (uniform, normal, exponential); the table's own methods too.
        QTest::newRow(qPrintable(name + ", a bank of 200, total"))
            << plugin << QStringList{"--bank", "200", "--seed", "7", "--method", "total"};
        QTest::newRow(qPrintable(name + ", a program, normal"))
            << plugin << QStringList{"--seed", "123456", "--method", "normal"};
        QTest::newRow(qPrintable(name + ", a bank of 50, the table's methods"))
            << plugin << QStringList{"--bank", "50", "--seed", "86399"};
    }
}

void TestArchAgreement::generateWritesTheSameBytes() {
    QFETCH(QString, plugin);
    QFETCH(QStringList, options);
    OXL_REQUIRE_REAL_PLUGIN(realPlugin(plugin));
    REQUIRE_OTHER_BUILD(otherArchPlugin(plugin));
    const QString suffix = options.contains("--bank") ? QStringLiteral(".fxb") : QStringLiteral(".fxp");
    const QString mine = dir.filePath(QStringLiteral("this") + suffix);
    const QString theirs = dir.filePath(QStringLiteral("other") + suffix);
    QFile::remove(mine);
    QFile::remove(theirs);

    const BatchRun a = kThisTool.run(QStringList{"generate", realPlugin(plugin), "-o", mine} + options);
    QVERIFY2(a.exitCode == 0, a.err.constData());
    const BatchRun b =
        kOtherTool.run(QStringList{"generate", otherArchPlugin(plugin), "-o", theirs} + options);
    QVERIFY2(b.exitCode == 0, b.err.constData());

    const QByteArray bytes = fileBytes(mine);
    PresetContents contents;
    QCOMPARE(int(PresetContents::parse(bytes, &contents)), int(PresetContents::Status::Ok));
    QCOMPARE(contents.programs.size(), options.contains("--bank") ? options.at(1).toInt() : 1);
    QVERIFY(fileBytes(theirs) == bytes);
    QCOMPARE(a.err, b.err);
}

void TestArchAgreement::renderGivesTheSameSound_data() {
    QTest::addColumn<QString>("plugin");
    QTest::newRow("Kars") << "Kars-vst.so";
    QTest::newRow("Nekobi") << "Nekobi-vst.so";
    QTest::newRow("3 Band EQ, an impulse through it") << "3BandEQ-vst.so";
}

void TestArchAgreement::renderGivesTheSameSound() {
    QFETCH(QString, plugin);
    OXL_REQUIRE_REAL_PLUGIN(realPlugin(plugin));
    REQUIRE_OTHER_BUILD(otherArchPlugin(plugin));
    const QString name = QFileInfo(plugin).baseName();
    const QString bank = dir.filePath(name + QStringLiteral("-render.fxb"));
    // Programs that sound, so that the comparison is of sound; kept by rendering them in this build.
    const BatchRun made = kThisTool.run(QStringList{"generate", realPlugin(plugin), "--bank", "4", "--seed",
                                                    "11", "--keep", "audible", "-o", bank} +
                                        kShort);
    QVERIFY2(made.exitCode == 0, made.err.constData());

    const QString mine = dir.filePath(name + QStringLiteral("-this"));
    const QString theirs = dir.filePath(name + QStringLiteral("-other"));
    const BatchRun a = kThisTool.run(QStringList{"render", realPlugin(plugin), bank, "-o", mine} + kShort);
    QVERIFY2(a.exitCode == 0, a.err.constData());
    const BatchRun b =
        kOtherTool.run(QStringList{"render", otherArchPlugin(plugin), bank, "-o", theirs} + kShort);
    QVERIFY2(b.exitCode == 0, b.err.constData());

    for (int program = 0; program < 4; ++program) {
        const QString wav = QStringLiteral("%1.wav").arg(program, 4, 10, QLatin1Char('0'));
        AudioProbe::WavFacts one, other;
        QVERIFY2(AudioProbe::readWav(QDir(mine).filePath(wav), &one), qPrintable(wav));
        QVERIFY2(AudioProbe::readWav(QDir(theirs).filePath(wav), &other), qPrintable(wav));
        QCOMPARE(other.format, one.format);
        QCOMPARE(other.audio.rate, one.audio.rate);
        QCOMPARE(other.audio.channels.size(), one.audio.channels.size());
        float loudest = 0.0f, difference = 0.0f;
        for (int c = 0; c < one.audio.channels.size(); ++c) {
            const QVector<float>& x = one.audio.channels[c];
            const QVector<float>& y = other.audio.channels[c];
            QCOMPARE(y.size(), x.size());
            loudest = std::max(loudest, AudioProbe::peak(x));
            for (int i = 0; i < x.size(); ++i)
                difference = std::max(difference, std::fabs(x[i] - y[i]));
        }
        QVERIFY2(
            difference <= kNoise,
            qPrintable(QStringLiteral("%1: the two renders differ by up to %2").arg(wav).arg(difference)));
        QVERIFY2(loudest > kAudible, qPrintable(wav + QStringLiteral(" is silent")));
    }
}

void TestArchAgreement::otherProcessorsPluginIsRefused() {
    const QString library = otherArchPlugin(QStringLiteral("3BandEQ-vst.so"));
    REQUIRE_OTHER_PLUGIN(library);

    // In-process: the library does not load, and nothing stays loaded.
    {
        const ForeignLeaks ignored;
        VstPluginHost host;
        QCOMPARE(host.load(library), 1);
        QVERIFY(!host.isLoaded());
    }

    // The batch tool reports the window's message and writes nothing, for each kind of output.
    const QString folder = dir.filePath(QStringLiteral("refused"));
    QVERIFY(QDir().mkpath(folder));
    const QString text = WindowTexts::loadErrorText(1, library).replace('\n', ' ');
    const QList<QStringList> commands{
        {"generate", library, "-o", QDir(folder).filePath("p.fxp")},
        {"generate", library, "--bank", "3", "-o", QDir(folder).filePath("b.fxb")},
        {"render", library, QDir(folder).filePath("p.fxp"), "-o", QDir(folder).filePath("sound")},
        {"info", library},
    };
    for (const QStringList& command : commands) {
        const BatchRun r = kThisTool.run(command);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(QString::fromUtf8(r.err), text + QLatin1Char('\n'));
        QVERIFY(r.out.isEmpty());
        QCOMPARE(entries(folder), QStringList());
    }
}

QTEST_GUILESS_MAIN(TestArchAgreement)
#include "tst_archagreement.moc"
