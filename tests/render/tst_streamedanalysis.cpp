/*
 * Feeds the same audio to the loudness meter, spectrogram, WAV writer and peak scan in consecutive
 * spans, and requires the results of a single pass over the whole. Other tests put NaN and
 * infinities into the samples, measure silence and a missing file, and drive FrameFollower with
 * uneven progress reports to see which spans it hands out. The streaming objects share one order
 * of calls: start or open, then spans in ascending order without gaps, then finish or close.
 */
#include "render/FrameFollower.h"
#include "render/LoudnessMeter.h"
#include "render/Measures.h"
#include "render/RenderedAudio.h"
#include "render/Spectrogram.h"
#include "render/WavFile.h"
#include "render/WavWriter.h"

#include "AudioProbe.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

// A program measured, drawn and written span by span as it renders gives what the whole program gives at
// once, however the spans fall; a sample that is not finite counts as silence everywhere.
namespace {
constexpr int kRate = 48000;

// A decaying chord with some noise on each channel, a different one per channel.
RenderedAudio chord(int channels, int frames) {
    RenderedAudio audio;
    audio.rate = kRate;
    audio.channels.fill(QVector<float>(frames), channels);
    unsigned noise = 12345;
    for (int c = 0; c < channels; ++c) {
        for (int i = 0; i < frames; ++i) {
            noise = noise * 1103515245u + 12345u;
            const double t = double(i) / kRate;
            const double tone =
                std::sin(2 * M_PI * 220.0 * (c + 1) * t) + 0.5 * std::sin(2 * M_PI * 1375.0 * t);
            // The tone stays within 0.45 and the noise within 0.0005, so the chord never reaches
            // full scale.
            audio.channels[c][i] =
                float(0.3 * std::exp(-t) * tone + 1e-3 * (double(noise >> 16) / 65536.0 - 0.5));
        }
    }
    return audio;
}

// The spans a renderer might report: every `step` frames, the last one short.
std::vector<int> reachedAt(int frames, int step) {
    std::vector<int> done;
    // The strict comparison keeps `frames` from being listed twice when it is a multiple of the
    // step: 30000 by 30000 gives one span. 50001 by 777 gives 64 full spans and a last one of 273
    // frames.
    for (int at = step; at < frames; at += step)
        done.push_back(at);
    done.push_back(frames);
    return done;
}

// Lets two doubles be compared exactly, where QCOMPARE accepts a small relative difference. memcpy
// reads the representation without breaking the aliasing rules.
std::uint64_t bitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A file that cannot be opened gives an empty array, so two missing files would compare equal.
// Callers check that one side is not empty.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps this process on one processor while it lives, as a process pinned by its user is.
class OneProcessor {
public:
    // Process id 0 means the calling thread, and threads it starts afterwards inherit its mask.
    // The old mask is read before the new one is set, since the destructor needs it.
    OneProcessor() {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        pinned =
            sched_getaffinity(0, sizeof before, &before) == 0 && sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneProcessor() {
        if (pinned)
            sched_setaffinity(0, sizeof before, &before);
    }
    // True only if both calls succeeded; otherwise `before` may hold nothing worth restoring.
    bool pinned = false;

private:
    cpu_set_t before;
};
} // namespace

class TestStreamedAnalysis : public QObject {
    Q_OBJECT
private slots:
    void spansGiveTheWholeProgramsResults_data();
    void spansGiveTheWholeProgramsResults();
    void nonFiniteSamplesCountAsSilence();
    void wavLoudnessOfSilenceAndOfNoFile();
    void followerHandsEveryFrameOnceInOrder_data();
    void followerHandsEveryFrameOnceInOrder();
};

void TestStreamedAnalysis::spansGiveTheWholeProgramsResults_data() {
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("nonFinite");
    QTest::newRow("mono, blocks of 512") << 1 << 96000 << 512 << false;
    QTest::newRow("stereo, uneven blocks") << 2 << 50001 << 777 << false;
    QTest::newRow("stereo, one span") << 2 << 30000 << 30000 << false;
    // 9000 frames are 187.5 ms, less than the 400 ms block over which gated loudness is measured.
    QTest::newRow("shorter than a gating block") << 2 << 9000 << 64 << false;
    QTest::newRow("eight outputs, blocks of 4096") << 8 << 20480 << 4096 << false;
    QTest::newRow("mono with a NaN") << 1 << 40000 << 512 << true;
    QTest::newRow("stereo with infinities") << 2 << 40000 << 1000 << true;
}

void TestStreamedAnalysis::spansGiveTheWholeProgramsResults() {
    QFETCH(int, channels);
    QFETCH(int, frames);
    QFETCH(int, step);
    QFETCH(bool, nonFinite);
    RenderedAudio audio = chord(channels, frames);
    if (nonFinite) {
        // In the mono row all three bad samples land in the one channel; in stereo the NaN is in
        // the first and the infinities in the second.
        audio.channels[0][frames / 3] = std::numeric_limits<float>::quiet_NaN();
        audio.channels[channels - 1][frames / 2] = std::numeric_limits<float>::infinity();
        audio.channels[channels - 1][frames / 2 + 1] = -std::numeric_limits<float>::infinity();
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    LoudnessMeter meter;
    Spectrogram streamed;
    WavWriter writer;
    Measures::Scan scan;
    QString error;
    meter.start(audio);
    streamed.start(audio);
    QVERIFY2(writer.open(dir.filePath(QStringLiteral("streamed.wav")), audio, &error), qPrintable(error));
    int from = 0;
    // Spans are half open, [from, to), and each begins where the last one ended, so no frame is
    // skipped or counted twice. All four consumers see the samples before anything has replaced
    // the non-finite ones.
    for (int to : reachedAt(frames, step)) {
        meter.add(audio, from, to);
        streamed.add(audio, from, to);
        writer.write(audio, from, to);
        scan.add(audio, from, to);
        from = to;
    }
    const double loudness = meter.finish(audio);
    const QByteArray levels = streamed.finish();
    QVERIFY2(writer.close(&error), qPrintable(error));
    // take() works through a pointer and may change the samples, so it gets a copy and `audio`
    // keeps its bad values for the second measurement.
    RenderedAudio streamedAudio = audio;
    const Measures streamedMeasures = Measures::take(&streamedAudio, loudness, scan);

    // The whole program at once, measured first: its non-finite samples become zeros.
    RenderedAudio whole = audio;
    const Measures measures = Measures::take(&whole);
    // Only programs shorter than a second may come out without a finite loudness; the 96000 and
    // 50001 frame rows must have one.
    QVERIFY(std::isfinite(measures.loudnessLufs) || frames < kRate);
    QCOMPARE(streamedMeasures.loudnessLufs, measures.loudnessLufs);
    QCOMPARE(streamedMeasures.peakDbfs, measures.peakDbfs);
    QCOMPARE(streamedMeasures.finite, !nonFinite);
    QCOMPARE(measures.finite, !nonFinite);
    QCOMPARE(streamedAudio.channels, whole.channels);
    Spectrogram once;
    QCOMPARE(levels, once.levels(whole));
    // Keeps two sheets that are entirely at the floor from passing as equal.
    QVERIFY(levels.count('\0') < levels.size());
    QVERIFY(writeWav(dir.filePath(QStringLiteral("whole.wav")), whole, &error));
    const QByteArray wav = bytesOf(dir.filePath(QStringLiteral("streamed.wav")));
    QVERIFY(!wav.isEmpty());
    QCOMPARE(wav, bytesOf(dir.filePath(QStringLiteral("whole.wav"))));
    // No partial file may remain beside the finished one once the writer has closed.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("streamed.wav.part"))));
    // Measured again from the WAV, the loudness is the very same number.
    double fromWav = 0.0;
    QVERIFY2(LoudnessMeter::ofWav(dir.filePath(QStringLiteral("streamed.wav")), &fromWav, &error),
             qPrintable(error));
    // Seventeen significant digits are enough to tell any two doubles apart in the message.
    QVERIFY2(
        bitsOf(fromWav) == bitsOf(measures.loudnessLufs),
        qPrintable(
            QStringLiteral("%1 against %2").arg(fromWav, 0, 'g', 17).arg(measures.loudnessLufs, 0, 'g', 17)));
}

void TestStreamedAnalysis::nonFiniteSamplesCountAsSilence() {
    RenderedAudio clean = chord(2, 48000);
    RenderedAudio broken = clean;
    // Even indices get NaN and 4095 gets minus infinity. 4095 and 4096 lie on either side of a
    // multiple of 4096, so a fault at such a block edge would show.
    const int at[] = {10, 4095, 4096, 30000};
    for (int i : at) {
        clean.channels[1][i] = 0.0f;
        broken.channels[1][i] =
            i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : -std::numeric_limits<float>::infinity();
    }
    // The broken audio goes in as it is, without Measures::take() first, so the meter has to deal
    // with the bad samples itself. The same holds for the spectrogram and the WAV writer below.
    QCOMPARE(LoudnessMeter::of(broken), LoudnessMeter::of(clean));
    Spectrogram spectrogram;
    QCOMPARE(spectrogram.levels(broken), spectrogram.levels(clean));
    QTemporaryDir dir;
    QString error;
    QVERIFY(writeWav(dir.filePath(QStringLiteral("broken.wav")), broken, &error));
    AudioProbe::WavFacts facts;
    QVERIFY(AudioProbe::readWav(dir.filePath(QStringLiteral("broken.wav")), &facts));
    QCOMPARE(facts.audio.channels, clean.channels);
    Measures::Scan scan;
    scan.add(broken, 0, broken.frames());
    QVERIFY(!scan.finite);
    RenderedAudio measured = broken;
    QCOMPARE(Measures::take(&measured, 0.0, scan).peakDbfs, Measures::take(&clean).peakDbfs);
}

void TestStreamedAnalysis::wavLoudnessOfSilenceAndOfNoFile() {
    QTemporaryDir dir;
    QString error;
    // 30000 frames are 0.625 s, longer than a 400 ms gating block, so the infinite result comes
    // from the silence and not from a lack of length.
    RenderedAudio silence = chord(2, 30000);
    for (QVector<float>& channel : silence.channels)
        channel.fill(0.0f);
    const QString path = dir.filePath(QStringLiteral("silence.wav"));
    QVERIFY(writeWav(path, silence, &error));
    double lufs = 0.0;
    QVERIFY2(LoudnessMeter::ofWav(path, &lufs, &error), qPrintable(error));
    QCOMPARE(lufs, -std::numeric_limits<double>::infinity());
    QCOMPARE(LoudnessMeter::of(silence), lufs);
    // Cleared so that the text checked below can only come from the failing call.
    error.clear();
    QVERIFY(!LoudnessMeter::ofWav(dir.filePath(QStringLiteral("none.wav")), &lufs, &error));
    QVERIFY(error.contains(QStringLiteral("none.wav")));
}

void TestStreamedAnalysis::followerHandsEveryFrameOnceInOrder_data() {
    QTest::addColumn<bool>("oneProcessor");
    QTest::addColumn<int>("pauseMicroseconds"); // between reports: a slow plug-in lets the follower sleep
    QTest::newRow("on its own thread") << false << 0;
    QTest::newRow("on its own thread, a slow plug-in") << false << 2000;
    QTest::newRow("on one processor, in place") << true << 0;
}

void TestStreamedAnalysis::followerHandsEveryFrameOnceInOrder() {
    QFETCH(bool, oneProcessor);
    QFETCH(int, pauseMicroseconds);
    std::unique_ptr<OneProcessor> pin;
    // The pin comes before the follower, which is therefore built under the narrowed mask and
    // destroyed before the mask is restored. The unique_ptr restores it even when a failed check
    // returns early.
    if (oneProcessor) {
        pin = std::make_unique<OneProcessor>();
        QVERIFY(pin->pinned);
        QVERIFY(!FrameFollower::severalProcessors());
    }
    FrameFollower follower;
    // The job may run on the follower's thread or the caller's, one call at a time.
    std::atomic<int> inJob{0};
    // A plain bool, as is the span list a plain vector: the job writes them and this thread reads
    // them only after wait().
    bool overlapped = false;
    // Programs one after another, one of no frames among them; the reports come in uneven steps.
    for (int frames : {100000, 3, 0, FrameFollower::kSpanFrames, 54321}) {
        std::vector<std::pair<int, int>> spans;
        follower.start(frames, [&](int from, int to) {
            // fetch_add returns the count before the addition, so anything but 0 means another
            // call was still running.
            overlapped = overlapped || inJob.fetch_add(1) != 0;
            spans.emplace_back(from, to);
            inJob.fetch_sub(1);
        });
        for (int done = 0; done < frames;) {
            // Reports go 1, 9, 73, 585, 1681 and so on. The + 1 guarantees progress where the
            // remainder is 0, as at 1500. The slow row adds 9000 a step, so 100000 frames take at
            // most 12 pauses.
            done = std::min(frames, done + 1 + (done * 7) % 1500 + (pauseMicroseconds > 0 ? 9000 : 0));
            follower.reach(done);
            if (pauseMicroseconds > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(pauseMicroseconds));
        }
        // Repeats the last report, which must not hand out any frame again. For the program of no
        // frames it is the only report.
        follower.reach(frames);
        follower.wait();
        int next = 0;
        // The spans must join up from 0 to `frames`, none of them empty. Only the span that ends
        // the program may be shorter than kSpanFrames.
        for (std::size_t i = 0; i < spans.size(); ++i) {
            QCOMPARE(spans[i].first, next);
            QVERIFY(spans[i].second > spans[i].first);
            if (spans[i].second < frames)
                QVERIFY(spans[i].second - spans[i].first >= FrameFollower::kSpanFrames);
            next = spans[i].second;
        }
        QCOMPARE(next, frames);
        QCOMPARE(spans.empty(), frames == 0);
    }
    QVERIFY(!overlapped);
}

QTEST_GUILESS_MAIN(TestStreamedAnalysis)
#include "tst_streamedanalysis.moc"
