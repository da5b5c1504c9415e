#include "FileBytes.h"

#include "render/RenderedAudio.h"
#include "render/WavFile.h"
#include "render/WavReader.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

// A FLAC stream of one metadata block whose sample count says 2^36 - 1 frames, and no audio at all.
QByteArray flacStatingHugeLength() {
    QByteArray info;
    const auto be = [&info](quint64 value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            info.append(char((value >> (8 * i)) & 0xFF));
    };
    be(4096, 2); // block sizes
    be(4096, 2);
    be(0, 3); // frame sizes unknown
    be(0, 3);
    const quint64 rate = 44100, channels = 2, bits = 16, frames = (quint64(1) << 36) - 1;
    be((rate << 44) | ((channels - 1) << 41) | ((bits - 1) << 36) | frames, 8);
    info.append(16, '\0'); // MD5 of the audio, unknown
    QByteArray stream("fLaC");
    stream.append(char(0x80)); // last metadata block, STREAMINFO
    stream.append(char(0)).append(char(0)).append(char(info.size()));
    return stream + info;
}

} // namespace

// The WAV reader behind contact sheets of earlier runs: what the renderer wrote comes back sample for
// sample, and a file whose stated length is not backed by its bytes is refused before any of it is sized.
class TestWavReader : public QObject {
    Q_OBJECT
private slots:
    void readsWhatTheRendererWrote() {
        QTemporaryDir dir;
        RenderedAudio written;
        written.rate = 48000;
        written.channels = {QVector<float>(10000), QVector<float>(10000)};
        for (int i = 0; i < 10000; ++i) {
            written.channels[0][i] = float(i % 97) / 97.0f - 0.5f;
            written.channels[1][i] = -float(i % 31) / 62.0f;
        }
        QString error;
        const QString path = dir.filePath("both.wav");
        QVERIFY2(writeWav(path, written, &error), qPrintable(error));
        RenderedAudio read;
        QVERIFY2(WavReader::read(path, &read, &error), qPrintable(error));
        QCOMPARE(read.rate, 48000);
        QCOMPARE(read.channels.size(), 2);
        for (int c = 0; c < 2; ++c) {
            QCOMPARE(read.channels[c].size(), 10000);
            QVERIFY(std::memcmp(read.channels[c].constData(), written.channels[c].constData(),
                                10000 * sizeof(float)) == 0);
        }
    }

    void refusesWhatItCannotSize_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("FLAC stating 2^36 frames") << flacStatingHugeLength();
        QTest::newRow("text") << QByteArray("not a sound at all\n");
        QTest::newRow("empty") << QByteArray();
    }
    void refusesWhatItCannotSize() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("damaged.wav");
        QVERIFY(writeFileBytes(path, bytes));
        RenderedAudio read;
        QString error;
        QVERIFY(!WavReader::read(path, &read, &error));
        QCOMPARE(error, path + ": not a readable WAV file");
        QVERIFY(read.channels.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestWavReader)
#include "tst_wavreader.moc"
