#include "AudioProbe.h"
#include "BatchProcess.h"
#include "JsonLines.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

// Debian plug-ins that show whether the batch tool renders as a real host plays: told the rate from their
// first callback on, given their state while suspended, every output written. dpf-plugins-vst is part of
// the set-up (a missing MaPitchshift is a failure); the other packages are not, and a case whose library is
// missing is skipped. Each renders the plug-in's own current program, written by generate with every
// parameter locked.

namespace {

const BatchProcess kTool(BatchProcess::Options{BatchProcess::LeakCheck::OffForDebianPlugins, false,
                                               BatchProcess::kDefaultTimeoutMs});
const QString kPitchshift = realPlugin(QStringLiteral("MaPitchshift-vst.so"));
const QString kMultiSampler = realPlugin(QStringLiteral("lsp-plugins/multisampler-x48-do.so"));
const QString kHeadX2 = realPlugin(QStringLiteral("ZamHeadX2-vst.so"));
// The suite's own folder holds the 64-bit build alone.
const QStringList kGranularEncoder{realPlugin(QStringLiteral("iem.at/libGranularEncoder.so")),
                                   kRealPluginsInstalled
                                       ? QStringLiteral("/usr/lib/x86_64-linux-gnu/"
                                                        "iem-plugin-suite/vst/libGranularEncoder.so")
                                       : QString()};

QString firstThere(const QStringList& paths) {
    for (const QString& path : paths) {
        if (QFile::exists(path))
            return path;
    }
    return QString();
}

// GranularEncoder writes fields into its chunk that it sets only once it is first prepared; the sanitizer
// build fills fresh memory with a pattern that turns them into a chunk that crashes it when read back,
// where a normal run reads zeros. While an object of this class lives, the sanitizer fills with zeros too.
class ZeroFilledMemory {
public:
    ZeroFilledMemory() : saved(qgetenv(kVariable)) {
        qputenv(kVariable, saved.isEmpty() ? kZeroFill : saved + ':' + kZeroFill);
    }
    ~ZeroFilledMemory() {
        if (saved.isEmpty())
            qunsetenv(kVariable);
        else
            qputenv(kVariable, saved);
    }
    ZeroFilledMemory(const ZeroFilledMemory&) = delete;
    ZeroFilledMemory& operator=(const ZeroFilledMemory&) = delete;

private:
    static constexpr const char* kVariable = "ASAN_OPTIONS";
    static constexpr const char* kZeroFill = "malloc_fill_byte=0";
    const QByteArray saved;
};

double dbfs(float peak) {
    return 20.0 * std::log10(double(peak));
}

} // namespace

class TestRealRenderHost : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pitchshiftDelayFollowsTheRate_data();
    void pitchshiftDelayFollowsTheRate();
    void granularEncoderChunkRendersItsChannels();
    void multiSamplerDirectOutGivesEveryOutput();
    void headX2ConvolvesAtTheRateAsked();

private:
    // Renders the current program of library (one WAV) into a folder of its own; false when the tool failed.
    bool renderCurrent(const QString& library, const QStringList& options, AudioProbe::WavFacts* wav,
                       QJsonObject* record);
    QTemporaryDir dir;
    int runs = 0;
};

void TestRealRenderHost::initTestCase() {
    QVERIFY(dir.isValid());
}

bool TestRealRenderHost::renderCurrent(const QString& library, const QStringList& options,
                                       AudioProbe::WavFacts* wav, QJsonObject* record) {
    const QString preset = dir.filePath(QStringLiteral("current-%1.fxp").arg(runs));
    const QString out = dir.filePath(QStringLiteral("out-%1").arg(runs++));
    const BatchRun written = kTool.run({"generate", library, "--lock", ".", "--seed", "1", "-o", preset});
    if (written.exitCode != 0) {
        qWarning("generate: %s", written.err.constData());
        return false;
    }
    const BatchRun rendered = kTool.run(QStringList{"render", library, preset, "-o", out} + options);
    if (rendered.exitCode != 0) {
        qWarning("render ended with %d: %s", rendered.exitCode, rendered.err.constData());
        return false;
    }
    const QVector<QJsonObject> lines = jsonLines(QDir(out).filePath(QStringLiteral("programs.jsonl")));
    if (lines.size() != 1)
        return false;
    *record = lines.first();
    return AudioProbe::readWav(QDir(out).filePath(record->value("wav").toString()), wav);
}

void TestRealRenderHost::pitchshiftDelayFollowsTheRate_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("delay");
    // Its delay line is sized once, from the rate it is opened at: 50 ms.
    QTest::newRow("44100") << 44100 << 2205;
    QTest::newRow("48000") << 48000 << 2400;
    QTest::newRow("96000") << 96000 << 4800;
}

void TestRealRenderHost::pitchshiftDelayFollowsTheRate() {
    QFETCH(int, rate);
    QFETCH(int, delay);
    OXL_REQUIRE_REAL_PLUGIN(kPitchshift);
    AudioProbe::WavFacts wav;
    QJsonObject record;
    QVERIFY(
        renderCurrent(kPitchshift, {"--rate", QString::number(rate), "--input", "impulse"}, &wav, &record));
    QCOMPARE(wav.audio.rate, rate);
    const QVector<float>& first = wav.audio.channels.at(0);
    int sound = 0;
    while (sound < first.size() && std::fabs(first[sound]) < 1e-4f)
        ++sound;
    QCOMPARE(sound, delay);
}

void TestRealRenderHost::granularEncoderChunkRendersItsChannels() {
    const QString library = firstThere(kGranularEncoder);
    if (library.isEmpty())
        QSKIP("iem-plugin-suite-vst's GranularEncoder is not installed");
    const ZeroFilledMemory zeros;
    AudioProbe::WavFacts wav;
    QJsonObject record;
    // It crashes when its program chunk arrives while it runs.
    QVERIFY(renderCurrent(library, {}, &wav, &record));
    QCOMPARE(wav.audio.channels.size(), 64);
    QVERIFY(!record.value("silent").toBool());
    QVERIFY(record.value("finite").toBool());
}

void TestRealRenderHost::multiSamplerDirectOutGivesEveryOutput() {
    if (!QFile::exists(kMultiSampler))
        QSKIP("lsp-plugins-vst's Multi-Sampler x48 Direct Out is not installed");
    AudioProbe::WavFacts wav;
    QJsonObject record;
    QVERIFY(renderCurrent(kMultiSampler, {"--length", "0.5", "--tail", "0.5"}, &wav, &record));
    QCOMPARE(wav.audio.channels.size(), 98);
    QCOMPARE(wav.audio.frames(), 48000);
}

void TestRealRenderHost::headX2ConvolvesAtTheRateAsked() {
    if (!QFile::exists(kHeadX2))
        QSKIP("zam-plugins' ZamHeadX2 is not installed");
    AudioProbe::WavFacts wav;
    QJsonObject record;
    // Its impulse responses are at 48000 Hz; opened at another rate it passes the impulse at full scale.
    QVERIFY(renderCurrent(kHeadX2, {"--rate", "48000", "--input", "impulse"}, &wav, &record));
    QCOMPARE(wav.audio.channels.size(), 2);
    const double left = dbfs(AudioProbe::peak(wav.audio.channels[0]));
    const double right = dbfs(AudioProbe::peak(wav.audio.channels[1]));
    QVERIFY2(std::fabs(left - -1.5) < 0.3 && std::fabs(right - -3.1) < 0.3,
             qPrintable(QStringLiteral("%1 / %2 dBFS").arg(left).arg(right)));
}

QTEST_GUILESS_MAIN(TestRealRenderHost)
#include "tst_realrenderhost.moc"
