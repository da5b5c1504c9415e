/*
 * Checks that the target reader returns the samples of each supported kind of file and refuses
 * damaged or unsuitable ones with a message naming the file. Good files are written through
 * libsndfile from a known sine and compared sample by sample. Files whose header contradicts their
 * content are assembled byte by byte, since a sound library would write consistent sizes.
 */
#include "SineAudio.h"
#include "SoundFiles.h"

#include "target/TargetReader.h"

#include <QtTest>

#include <cmath>

// Target files of every kind a user brings, read back to their samples, and the hostile ones refused in
// one line.
namespace {
constexpr int kRate = 44100;

RenderedAudio stereoSine() {
    // The right channel gets a quarter of the left one's level, so channels that were swapped or
    // mixed would miss the tolerance.
    RenderedAudio audio = sine(196.0, 0.5, 0.25, 2, kRate);
    for (float& s : audio.channels[1])
        s *= 0.25f;
    return audio;
}

// The lowest byte comes first: 48000 is 0xBB80 and becomes 80 BB 00 00. Bits beyond the requested
// number of bytes are dropped, so the value must fit.
QByteArray littleEndian(quint32 value, int bytes) {
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
    return out;
}

// A 16-bit mono WAV header whose RIFF and data sizes are given, followed by dataBytes of silence.
QByteArray wavWithSizes(quint32 riffSize, quint32 dataSize, int dataBytes, int channels = 1) {
    // The sizes are written as given, without looking at dataBytes, so a header can claim more
    // than follows. The byte rate and frame size do follow the channel count: 200 channels make
    // 400 bytes a frame.
    QByteArray bytes = "RIFF" + littleEndian(riffSize, 4) + "WAVEfmt " + littleEndian(16, 4) +
                       littleEndian(1, 2) + littleEndian(quint32(channels), 2) + littleEndian(48000, 4) +
                       littleEndian(quint32(96000 * channels), 4) + littleEndian(quint32(2 * channels), 2) +
                       littleEndian(16, 2) + "data" + littleEndian(dataSize, 4);
    bytes.append(QByteArray(dataBytes, '\0'));
    return bytes;
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write counts as a failure too, so a truncated fixture cannot pass for the intended
    // one.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

class TestTargetReader : public QObject {
    Q_OBJECT
private slots:
    void readsEveryFormat_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<double>("tolerance"); // the format's own quantisation
        QTest::newRow("wav 16-bit") << int(SF_FORMAT_WAV | SF_FORMAT_PCM_16) << "wav" << 1.0 / 32768;
        QTest::newRow("wav 24-bit") << int(SF_FORMAT_WAV | SF_FORMAT_PCM_24) << "wav" << 1.0 / 8388608;
        QTest::newRow("wav float") << int(SF_FORMAT_WAV | SF_FORMAT_FLOAT) << "wav" << 0.0;
        QTest::newRow("wav 8-bit") << int(SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << "wav" << 1.0 / 128;
        QTest::newRow("flac 24-bit") << int(SF_FORMAT_FLAC | SF_FORMAT_PCM_24) << "flac" << 1.0 / 8388608;
        QTest::newRow("aiff 16-bit") << int(SF_FORMAT_AIFF | SF_FORMAT_PCM_16) << "aiff" << 1.0 / 32768;
        // Vorbis is lossy, so its tolerance is far wider than one quantisation step.
        QTest::newRow("ogg vorbis") << int(SF_FORMAT_OGG | SF_FORMAT_VORBIS) << "ogg" << 0.02;
    }
    void readsEveryFormat() {
        QFETCH(int, format);
        QFETCH(QString, suffix);
        QFETCH(double, tolerance);
        QTemporaryDir dir;
        const QString path = dir.filePath("target." + suffix);
        const RenderedAudio written = stereoSine();
        QVERIFY(writeSound(path, written, format));
        const Result<RenderedAudio> read = TargetReader::read(path);
        QVERIFY2(read.ok(), qPrintable(read.message()));
        QCOMPARE(read.value().rate, kRate);
        QCOMPARE(read.value().channels.size(), 2);
        QCOMPARE(read.value().frames(), written.frames());
        double worst = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < written.frames(); ++i)
                worst =
                    std::max(worst, std::fabs(double(read.value().channels[c][i] - written.channels[c][i])));
        // The 1 % and the 1e-7 leave room for float rounding; for the float format, with tolerance
        // 0, only the 1e-7 remains.
        QVERIFY2(worst <= tolerance * 1.01 + 1e-7, qPrintable(QString::number(worst)));
    }

    void refusesHostileFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("says");
        QTest::newRow("data chunk claiming 4 GB over 1000 bytes")
            << wavWithSizes(0xFFFFFFF0u, 0xFFFFFF00u, 1000) << "header claims more audio than the file holds";
        QTest::newRow("not a sound") << QByteArray("just some text, not audio at all") << "not a sound file";
        // The sizes agree here: 36 header bytes after the RIFF size field plus 4000 of data, which
        // is ten frames. Only the channel count is left to refuse.
        QTest::newRow("header of 200 channels")
            << wavWithSizes(36 + 4000, 4000, 4000, 200) << "declares 200 channels";
        QTest::newRow("no samples") << wavWithSizes(36, 0, 0) << "holds no samples";
    }
    void refusesHostileFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QString path = dir.filePath("target.wav");
        QVERIFY(writeBytes(path, bytes));
        const Result<RenderedAudio> read = TargetReader::read(path);
        QVERIFY(!read.ok());
        QVERIFY2(read.message().contains(says), qPrintable(read.message()));
        QVERIFY(read.message().startsWith(path));
        QVERIFY(!read.message().contains('\n'));
    }

    void refusesSamplesThatAreNotFinite() {
        QTemporaryDir dir;
        const QString path = dir.filePath("nan.wav");
        RenderedAudio audio = sine(440.0, 0.5, 1.0, 1, 48000);
        // Frame 24000 at 48000 Hz lies at 0.500 s, the time the message must name. The file has to
        // be in float format, as integer samples cannot hold a NaN.
        audio.channels[0][24000] = std::nanf("");
        QVERIFY(writeSound(path, audio, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
        const Result<RenderedAudio> read = TargetReader::read(path);
        QVERIFY(!read.ok());
        QCOMPARE(read.message(), path + ": its sample at 0.500 s is not a finite number");
    }

    void refusesAFileLongerThanTheMost() {
        QTemporaryDir dir;
        const QString path = dir.filePath("long.wav");
        const int rate = 8000;
        RenderedAudio audio;
        audio.rate = rate;
        // One second over the limit, 601 s in all. At 8000 Hz, mono and 16 bits, the file stays
        // below 10 MB.
        audio.channels.append(QVector<float>(int((TargetReader::kMaxSeconds + 1) * rate), 0.1f));
        QVERIFY(writeSound(path, audio, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        const Result<RenderedAudio> read = TargetReader::read(path);
        QVERIFY(!read.ok());
        QCOMPARE(read.message(), path + ": lasts 601.0 s; a target file may last at most 600 s");
    }
};

QTEST_GUILESS_MAIN(TestTargetReader)
#include "tst_targetreader.moc"
