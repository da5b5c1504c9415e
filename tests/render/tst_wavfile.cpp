/*
 * Writes generated ramps with writeWav() and examines the files from several sides: decoded
 * samples, raw header bytes, repeatability, behaviour on a bad path, and what the sox program says
 * of them. ramp() supplies the samples, and floatHeader() builds the expected header independently
 * of the writer. Each test works in its own temporary directory, so directory listings also reveal
 * leftover files.
 */
#include "render/WavFile.h"

#include "render/RenderedAudio.h"

#include "AudioProbe.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sndfile.h>

namespace {
// Even channels rise from 0 to 0.999 and start again every 1000 frames. Odd ones fall to -1.4985,
// beyond full scale, so a writer that clipped would be noticed.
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
    void headerIsTheFloatOne_data();
    void headerIsTheFloatOne();
    void soxReadsItWithoutAWarning();
};

void TestWavFile::floatSamplesReadBack_data() {
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("frames");
    QTest::newRow("mono") << 1 << 10;
    QTest::newRow("stereo, many write rounds") << 2 << 10000;
    QTest::newRow("six outputs") << 6 << 4097;
    // Without frames the file must still carry its rate and both channels, each of them empty.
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
    // The finished file must be the only one there, with no temporary file left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("0001.wav")});
}

void TestWavFile::sameSamplesSameBytes() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const RenderedAudio audio = ramp(2, 3000);
    QString error;
    QVERIFY(writeWav(dir.filePath(QStringLiteral("a.wav")), audio, &error));
    // Just over a second, so that even a stamp counted in whole seconds would change.
    QTest::qSleep(1100); // a time stamp would now differ
    QVERIFY(writeWav(dir.filePath(QStringLiteral("b.wav")), audio, &error));
    const QByteArray a = bytesOf(dir.filePath(QStringLiteral("a.wav")));
    QVERIFY(!a.isEmpty());
    QCOMPARE(a, bytesOf(dir.filePath(QStringLiteral("b.wav"))));
    // libsndfile's PEAK chunk carries a time stamp, which would make equal samples give different
    // bytes.
    QVERIFY(!a.contains("PEAK"));
    // Writing again replaces the file whole.
    QVERIFY(writeWav(dir.filePath(QStringLiteral("a.wav")), ramp(1, 5), &error));
    // Five mono frames take 78 bytes, against 24058 for the first version, so no tail of the
    // longer file may survive.
    QVERIFY(bytesOf(dir.filePath(QStringLiteral("a.wav"))).size() < a.size());
}

void TestWavFile::unwritablePathLeavesNothing() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A regular file stands where the path needs a directory. This makes the write fail even for a
    // user whom permissions would not stop.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    QVERIFY(!writeWav(dir.filePath(QStringLiteral("file/0001.wav")), ramp(2, 10), &error));
    QVERIFY(error.contains(QLatin1String("0001.wav")));
    QVERIFY(!error.contains(QLatin1Char('\n')));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("file")});
}

// The header of a WAV of IEEE float samples: an 18-byte fmt chunk whose extension is empty, then a fact
// chunk with the frame count, then the samples.
QByteArray floatHeader(int channels, int rate, int frames) {
    QByteArray h;
    const auto u32 = [&h](quint32 v) {
        char le[4];
        qToLittleEndian(v, le);
        h.append(le, 4);
    };
    const auto u16 = [&h](quint16 v) {
        char le[2];
        qToLittleEndian(v, le);
        h.append(le, 2);
    };
    // Four bytes a sample: 10000 stereo frames give 80000. The size is always even, so the chunk
    // needs no padding byte.
    const quint32 data = quint32(frames * channels * 4);
    h.append("RIFF");
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 26 for fmt, 12 for fact, 8 for the
    // data chunk's head, then the samples. For 10000 stereo frames that is 80050, in a file of
    // 80058 bytes.
    u32(4 + 26 + 12 + 8 + data);
    h.append("WAVEfmt ");
    u32(18);
    // Format tag 3 is IEEE float. The fields after it are channels, rate, bytes per second, bytes
    // per frame, bits per sample and the length of the extension, 0.
    u16(3);
    u16(quint16(channels));
    u32(quint32(rate));
    u32(quint32(rate * channels * 4));
    u16(quint16(channels * 4));
    u16(32);
    u16(0);
    h.append("fact");
    u32(4);
    u32(quint32(frames));
    h.append("data");
    u32(data);
    return h;
}

void TestWavFile::headerIsTheFloatOne_data() {
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("frames");
    QTest::newRow("mono") << 1 << 10;
    QTest::newRow("stereo over several writes") << 2 << 10000;
    QTest::newRow("six outputs") << 6 << 4097;
    QTest::newRow("no frames") << 2 << 0;
}

void TestWavFile::headerIsTheFloatOne() {
    QFETCH(int, channels);
    QFETCH(int, frames);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const RenderedAudio audio = ramp(channels, frames);
    const QString path = dir.filePath(QStringLiteral("h.wav"));
    QString error;
    QVERIFY2(writeWav(path, audio, &error), qPrintable(error));
    const QByteArray bytes = bytesOf(path);
    const QByteArray expected = floatHeader(channels, audio.rate, frames);
    QCOMPARE(bytes.left(expected.size()), expected);
    // Nothing may follow the samples, so with no frames the file is the 58-byte header alone.
    QCOMPARE(bytes.size(), expected.size() + frames * channels * 4);
    // The first sample of the last channel, little-endian, right after the header.
    if (frames > 0)
        QCOMPARE(qFromLittleEndian<float>(bytes.constData() + expected.size() + (channels - 1) * 4),
                 audio.channels[channels - 1][0]);
}

// sox warns of float WAVs whose fmt chunk lacks its extension; the set-up installs it.
void TestWavFile::soxReadsItWithoutAWarning() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.wav"));
    QString error;
    // Within full scale, so that sox has nothing to say of the samples.
    RenderedAudio audio = ramp(1, 4800);
    // The second channel copies the first, because ramp()'s own second channel would go down to
    // -1.4985.
    audio.channels.append(audio.channels.first());
    QVERIFY2(writeWav(path, audio, &error), qPrintable(error));
    QProcess sox;
    // -n discards the output, and stat prints its figures to standard error, where the warnings go
    // too. One read below therefore serves both checks.
    sox.start(QStringLiteral("sox"), {path, QStringLiteral("-n"), QStringLiteral("stat")});
    QVERIFY2(sox.waitForFinished(30000), "sox did not finish (is it installed?)");
    QCOMPARE(sox.exitCode(), 0);
    const QString said = QString::fromUtf8(sox.readAllStandardError());
    QVERIFY2(!said.contains(QLatin1String("WARN")), qPrintable(said));
    // 4800 frames at 44100 Hz last 0.108844 s. Finding this also proves that sox really read the
    // file and did not merely stay quiet.
    QVERIFY2(said.contains(QLatin1String("Length (seconds):      0.108844")), qPrintable(said));
}

QTEST_GUILESS_MAIN(TestWavFile)
#include "tst_wavfile.moc"
