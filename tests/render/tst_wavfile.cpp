/*
 * Sends synthetic audio through writeWav and judges the result by what is on disk. One test reads
 * the file back with AudioProbe::readWav, which decodes through libsndfile, and compares rate,
 * channels and samples. The others compare raw bytes or the directory listing to see what a
 * repeated, replacing or failed write leaves. Each test works in a temporary directory of its own,
 * so the listings hold nothing but its own files.
 */
#include "render/WavFile.h"

#include "render/RenderedAudio.h"

#include "AudioProbe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sndfile.h>

namespace {
// Even channels climb from 0 to 0.999 and restart every 1000 frames; odd ones are scaled by -1.5,
// so frame 999 of channel 1 is -1.4985, beyond full scale. Neighbouring channels therefore differ,
// and swapped ones would show.
RenderedAudio ramp(int channels, int frames) {
    RenderedAudio audio;
    audio.rate = 44100;
    audio.channels.fill(QVector<float>(frames), channels);
    for (int c = 0; c < channels; ++c) {
        for (int i = 0; i < frames; ++i)
            audio.channels[c][i] = float(i % 1000) / 1000.0f * (c % 2 == 0 ? 1.0f : -1.5f);
    }
    return audio;
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestWavFile : public QObject {
    Q_OBJECT
private slots:
    void floatSamplesReadBack_data();
    void floatSamplesReadBack();
    void sameSamplesSameBytes();
    void unwritablePathLeavesNothing();
};

void TestWavFile::floatSamplesReadBack_data() {
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("frames");
    QTest::newRow("mono") << 1 << 10;
    QTest::newRow("stereo, many write rounds") << 2 << 10000;
    QTest::newRow("six outputs") << 6 << 4097;
    // Two channels without samples: the channel count must still come back as 2.
    QTest::newRow("no frames") << 2 << 0;
}

void TestWavFile::floatSamplesReadBack() {
    QFETCH(int, channels);
    QFETCH(int, frames);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const RenderedAudio audio = ramp(channels, frames);
    const QString path = dir.filePath(QStringLiteral("0001.wav"));
    QString error;
    QVERIFY2(writeWav(path, audio, &error), qPrintable(error));
    AudioProbe::WavFacts facts;
    QVERIFY(AudioProbe::readWav(path, &facts));
    QCOMPARE(facts.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    QCOMPARE(facts.audio.rate, 44100);
    QCOMPARE(facts.audio.channels.size(), channels);
    // Samples above full scale are kept as they are.
    QCOMPARE(facts.audio.channels, audio.channels);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("0001.wav")});
}

void TestWavFile::sameSamplesSameBytes() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const RenderedAudio audio = ramp(2, 3000);
    QString error;
    QVERIFY(writeWav(dir.filePath(QStringLiteral("a.wav")), audio, &error));
    // Longer than a second, so that even a stamp counted in whole seconds would change.
    QTest::qSleep(1100); // a time stamp would now differ
    QVERIFY(writeWav(dir.filePath(QStringLiteral("b.wav")), audio, &error));
    const QByteArray a = bytesOf(dir.filePath(QStringLiteral("a.wav")));
    // bytesOf returns nothing for an unreadable file, and two unreadable files would compare
    // equal.
    QVERIFY(!a.isEmpty());
    QCOMPARE(a, bytesOf(dir.filePath(QStringLiteral("b.wav"))));
    // libsndfile's PEAK chunk carries a time stamp, which would break the equality above.
    QVERIFY(!a.contains("PEAK"));
    // Writing again replaces the file whole.
    QVERIFY(writeWav(dir.filePath(QStringLiteral("a.wav")), ramp(1, 5), &error));
    // Five mono frames against 3000 stereo ones: a leftover tail of the old file would keep the
    // size up.
    QVERIFY(bytesOf(dir.filePath(QStringLiteral("a.wav"))).size() < a.size());
}

void TestWavFile::unwritablePathLeavesNothing() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A plain file stands where the path needs a directory, so the write fails whatever rights the
    // user has.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    QVERIFY(!writeWav(dir.filePath(QStringLiteral("file/0001.wav")), ramp(2, 10), &error));
    QVERIFY(error.contains(QLatin1String("0001.wav")));
    QVERIFY(!error.contains(QLatin1Char('\n')));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("file")});
}

QTEST_GUILESS_MAIN(TestWavFile)
#include "tst_wavfile.moc"
