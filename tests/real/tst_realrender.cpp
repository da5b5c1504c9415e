#include "TestPaths.h"
#include "host/VstPluginHost.h"
#include "render/Measures.h"
#include "render/Renderer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <dlfcn.h>

// Debian's synths and effects render their own current program: synths play a note, effects get the input
// signal (and give nothing out without one). ZynAddSubFX takes about a quarter of a second to load. The
// libraries are part of the set-up: a missing one is a failure, never a skip.
class TestRealRender : public QObject {
    Q_OBJECT
private slots:
    void rendersAudibleFinite_data();
    void rendersAudibleFinite();
};

void TestRealRender::rendersAudibleFinite_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("synth");
    QTest::addColumn<int>("input");
    QTest::addColumn<bool>("audible");

    const int impulse = int(RenderSettings::Input::Impulse);
    const int noise = int(RenderSettings::Input::Noise);
    const int sweep = int(RenderSettings::Input::Sweep);
    const int silence = int(RenderSettings::Input::Silence);
    QTest::newRow("Kars") << "Kars-vst.so" << true << impulse << true;
    QTest::newRow("Nekobi") << "Nekobi-vst.so" << true << impulse << true;
    QTest::newRow("amsynth") << "amsynth_vst.so" << true << impulse << true;
    QTest::newRow("ZynAddSubFX") << "ZynAddSubFX.so" << true << impulse << true;
    QTest::newRow("3 Band EQ, noise") << "3BandEQ-vst.so" << false << noise << true;
    QTest::newRow("3 Band EQ, sweep") << "3BandEQ-vst.so" << false << sweep << true;
    QTest::newRow("MVerb, impulse") << "MVerb-vst.so" << false << impulse << true;
    // What the effects give out comes from their input.
    QTest::newRow("3 Band EQ, silence") << "3BandEQ-vst.so" << false << silence << false;
    QTest::newRow("MVerb, silence") << "MVerb-vst.so" << false << silence << false;
}

void TestRealRender::rendersAudibleFinite() {
    QFETCH(QString, file);
    QFETCH(bool, synth);
    QFETCH(int, input);
    QFETCH(bool, audible);

    const QString path = realPlugin(file);
    OXL_REQUIRE_REAL_PLUGIN(path);
    QElapsedTimer clock;
    clock.start();
    // Held to the end of the process, so that a leak checker names the plug-in's own allocations.
    QVERIFY(dlopen(QFile::encodeName(path).constData(), RTLD_NOW) != nullptr);
    RenderSettings settings;
    settings.input = RenderSettings::Input(input);
    VstPluginHost host;
    QCOMPARE(host.loadForRendering(path, settings.rate, settings.block), 0);
    const qint64 loaded = clock.elapsed();
    QCOMPARE(host.isSynth(), synth);
    Renderer renderer(host, settings);
    QString error;
    QVERIFY2(renderer.start(&error), qPrintable(error));
    RenderedAudio audio;
    for (int round = 0; round < 2; ++round) {
        renderer.render(&audio);
        QCOMPARE(audio.channels.size(), host.numOutputs());
        QCOMPARE(audio.frames(), settings.totalFrames());
        const Measures measures = Measures::take(&audio);
        qInfo("%s round %d: peak %.1f dBFS, %.1f LUFS, load %lld ms, total %lld ms", qPrintable(file), round,
              measures.peakDbfs, measures.loudnessLufs, loaded, clock.elapsed());
        QVERIFY(measures.finite);
        QCOMPARE(measures.silent, !audible);
    }
    renderer.stop();
}

QTEST_GUILESS_MAIN(TestRealRender)
#include "tst_realrender.moc"
