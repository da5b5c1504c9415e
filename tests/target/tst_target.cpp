/*
 * Checks how a target recording becomes one playable note, using synthesised sounds whose pitch
 * and envelope are known. Most tests build a sound in memory, write it to a temporary folder and
 * run Target::prepare on that file, then compare pitch, onset, lengths, reports or refusals with
 * the numbers the sound was built from. The channel mapping is tested directly on audio in memory,
 * without a file. The temporary folder belongs to each test function, so no fixture outlives its
 * test.
 */
#include "SineAudio.h"
#include "SoundFiles.h"

#include "target/Target.h"
#include "target/TargetChannels.h"

#include <QtTest>

#include <cmath>
#include <cstdint>

// Lets a whole sound be a column of test data, as the rows of refused targets need. It has to
// stand at global scope, before the first use of the type in addColumn or QFETCH.
Q_DECLARE_METATYPE(RenderedAudio)

// What is found in a target of known pitch and envelope: its note, onset, held length and tail, its
// channels laid out as the plug-in's outputs, and the one note it is cut to.
namespace {
constexpr int kRate = 48000;

// A sine at hz: silence before, held at amplitude (or swelling to it from half, as brass does), then a
// release that falls by 60 dB over release seconds.
RenderedAudio note(double hz, double before, double held, double release, int channels = 1, int rate = kRate,
                   double amplitude = 0.5, bool swells = false) {
    // Hold and release are cut from one continuous sine, so the phase runs on through the joint
    // and no click appears there.
    RenderedAudio audio = sine(hz, amplitude, held + release, channels, rate);
    const int heldFrames = int(held * rate);
    // The gain rises in a straight line from 0.5 at the first frame towards 1.0 at the end of the
    // hold; halfway through it is 0.75.
    for (QVector<float>& channel : audio.channels)
        for (int i = 0; swells && i < heldFrames; ++i)
            channel[i] *= float(0.5 + 0.5 * double(i) / heldFrames);
    // The exponent runs from 0 to -3, so the gain falls from 1 to about 0.001, which is 60 dB;
    // halfway it is about 0.032. With a release of 0 there are no frames after the hold, so the
    // division by zero is not reached.
    for (QVector<float>& channel : audio.channels)
        for (int i = heldFrames; i < channel.size(); ++i)
            channel[i] *=
                float(std::pow(10.0, -3.0 * double(i - heldFrames) / (channel.size() - heldFrames)));
    // Silence goes in front only after the shaping, because heldFrames counts from the start of
    // the note itself.
    RenderedAudio out = afterSilence(audio, before);
    // A moment of silence after the note, as a recording has.
    for (QVector<float>& channel : out.channels)
        channel.resize(channel.size() + rate / 5);
    return out;
}

RenderedAudio noiseBurst(double before, double seconds) {
    RenderedAudio audio;
    audio.rate = kRate;
    audio.channels.append(QVector<float>(int(seconds * kRate)));
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    std::uint32_t state = 12345;
    for (float& s : audio.channels[0]) {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^24 give a value from 0 up to but not including 1; taking
        // off 0.5 centres the noise around zero.
        s = float(double(state >> 8) / double(1u << 24) - 0.5);
    }
    return afterSilence(audio, before);
}

Result<Target> prepared(const QTemporaryDir& dir, const RenderedAudio& sound, int rate, int outputs,
                        int format = SF_FORMAT_WAV | SF_FORMAT_PCM_24) {
    // The name stays the same whatever the format, and the refusal tests rely on it in their
    // expected messages. A second call with the same folder overwrites the first file.
    const QString path = dir.filePath("target.wav");
    if (!writeSound(path, sound, format))
        return Status::failure("could not write the fixture");
    return Target::prepare(path, rate, outputs);
}
} // namespace

class TestTarget : public QObject {
    Q_OBJECT
private slots:
    void findsNoteOnsetAndLengths_data() {
        QTest::addColumn<double>("hz");
        QTest::addColumn<double>("before");
        QTest::addColumn<double>("held");
        QTest::addColumn<double>("release");
        QTest::addColumn<int>("fileRate");
        QTest::addColumn<int>("note");
        QTest::addColumn<double>("cents");
        QTest::addColumn<bool>("swells");
        QTest::newRow("G3 from 0.1 s") << 196.0 << 0.1 << 1.5 << 0.5 << kRate << 55 << -0.0 << false;
        // 1200 * log2(445 / 440) is about 19.6 cents above A4. The file rate differs from the
        // requested 48000 Hz, so this row also goes through resampling.
        QTest::newRow("A4 a little sharp, at 44.1 kHz")
            << 445.0 << 0.25 << 0.8 << 0.3 << 44100 << 69 << 19.6 << false;
        QTest::newRow("E1 from the first sample")
            << 41.2 << 0.0 << 2.0 << 1.0 << kRate << 28 << -0.4 << false;
        QTest::newRow("C6, short") << 1046.5 << 0.05 << 0.2 << 0.1 << kRate << 84 << 0.0 << false;
        QTest::newRow("G3 swelling to its release")
            << 196.0 << 0.1 << 1.0 << 0.8 << kRate << 55 << -0.0 << true;
    }
    void findsNoteOnsetAndLengths() {
        QFETCH(double, hz);
        QFETCH(double, before);
        QFETCH(double, held);
        QFETCH(double, release);
        QFETCH(int, fileRate);
        QFETCH(int, note);
        QFETCH(double, cents);
        QFETCH(bool, swells);
        QTemporaryDir dir;
        // The local variable note, fetched above, hides the helper of that name, hence the leading
        // colons.
        const Result<Target> t =
            prepared(dir, ::note(hz, before, held, release, 1, fileRate, 0.5, swells), kRate, 1);
        QVERIFY2(t.ok(), qPrintable(t.message()));
        QCOMPARE(t.value().note, note);
        QVERIFY2(std::fabs(t.value().cents - cents) < 5.0, qPrintable(QString::number(t.value().cents)));
        QCOMPARE(t.value().clarity, TargetPitch::Clarity::Clearly);
        // The onset may be off by 2 ms, which is 96 frames at 48 kHz.
        QVERIFY2(std::fabs(t.value().onsetSeconds - before) < 0.002, qPrintable(t.value().summary()));
        QVERIFY2(std::fabs(t.value().heldSeconds - held) < 0.1, qPrintable(t.value().summary()));
        // The fade ends under the floor a little before its last sample.
        QVERIFY2(t.value().tailSeconds < release + 0.01 && t.value().tailSeconds > release * 0.8,
                 qPrintable(t.value().summary()));
        QCOMPARE(t.value().sound.rate, kRate);
        // The prepared sound must hold just the note, without the silence before it or the 0.2 s
        // after it. Two frames are allowed for rounding times to frames.
        const double noteSeconds = t.value().heldSeconds + t.value().tailSeconds;
        QVERIFY(std::abs(t.value().sound.frames() - noteSeconds * kRate) <= 2);
    }

    void saysWhatItFound() {
        QTemporaryDir dir;
        const Result<Target> t = prepared(dir, note(196.0, 0.1, 1.5, 0.5), 0, 1);
        QVERIFY2(t.ok(), qPrintable(t.message()));
        // The lengths in the expected text come from the result itself, so this test fixes the
        // wording and the number of decimals; findsNoteOnsetAndLengths checks the values.
        QCOMPARE(
            t.value().summary(),
            QString::fromUtf8("target: G3 (0 cents, clearly pitched), onset 0.100 s, held %1 s, tail %2 s")
                .arg(t.value().heldSeconds, 0, 'f', 2)
                .arg(t.value().tailSeconds, 0, 'f', 2));
        // The 2.300 s are 0.1 before, 1.5 held, 0.5 release and the 0.2 s of silence that note()
        // appends. Any further step would show up after a bar and fail the comparison.
        QCOMPARE(t.value().done.join(" | "),
                 QString("took its note from 0.100 s to %1 s of 2.300 s")
                     .arg(0.1 + t.value().heldSeconds + t.value().tailSeconds, 0, 'f', 3));
    }

    void noiseIsUnpitchedAndPlaysTheDefaultNote() {
        QTemporaryDir dir;
        const Result<Target> t = prepared(dir, noiseBurst(0.2, 0.3), kRate, 2);
        QVERIFY2(t.ok(), qPrintable(t.message()));
        QCOMPARE(t.value().clarity, TargetPitch::Clarity::Unpitched);
        QCOMPARE(t.value().note, Target::kDefaultNote);
        QVERIFY2(std::fabs(t.value().onsetSeconds - 0.2) < 0.002, qPrintable(t.value().summary()));
        // Only the sum of hold and tail is checked, since where steady noise passes from one to
        // the other is not defined by the fixture.
        QVERIFY2(std::fabs(t.value().heldSeconds + t.value().tailSeconds - 0.3) < 0.01,
                 qPrintable(t.value().summary()));
        QVERIFY2(t.value().summary().startsWith("target: unpitched, played at C4, onset 0.200 s"),
                 qPrintable(t.value().summary()));
    }

    void readsFlacTargets() {
        QTemporaryDir dir;
        // The FLAC data lands in a file called target.wav, so the format has to be recognised from
        // the content and not from the suffix.
        const Result<Target> t =
            prepared(dir, note(196.0, 0.1, 1.0, 0.2, 2), kRate, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
        QVERIFY2(t.ok(), qPrintable(t.message()));
        QCOMPARE(t.value().note, 55);
        QCOMPARE(t.value().sound.channels.size(), 2);
    }

    void mapsChannelsAsTheUserExpects_data() {
        QTest::addColumn<int>("fileChannels");
        QTest::addColumn<int>("silentSide"); // -1: none
        QTest::addColumn<int>("outputs");
        QTest::addColumn<QString>("done");
        QTest::addColumn<double>("gain"); // of the compared channels against the sounding side
        QTest::newRow("mono on a stereo plug-in")
            << 1 << -1 << 2 << "compared on each of the plug-in's 2 outputs" << 1.0;
        QTest::newRow("stereo on a mono plug-in") << 2 << -1 << 1 << "its 2 channels mixed to mono" << 1.0;
        QTest::newRow("left only on a mono plug-in") << 2 << 1 << 1 << "its right silent, left out" << 1.0;
        QTest::newRow("left only on a stereo plug-in")
            << 2 << 1 << 2 << "its right silent, left out; compared on each of the plug-in's 2 outputs"
            << 1.0;
        QTest::newRow("right only on a stereo plug-in")
            << 2 << 0 << 2 << "its left silent, left out; compared on each of the plug-in's 2 outputs" << 1.0;
        QTest::newRow("stereo on a stereo plug-in") << 2 << -1 << 2 << "" << 1.0;
    }
    void mapsChannelsAsTheUserExpects() {
        QFETCH(int, fileChannels);
        QFETCH(int, silentSide);
        QFETCH(int, outputs);
        QFETCH(QString, done);
        QFETCH(double, gain);
        // Both channels carry the same sine, so averaging them gives back the sine at gain 1.0,
        // while adding them would give 2.0. With one side silenced, averaging would give 0.5,
        // which is how the test tells leaving a side out from mixing it in.
        RenderedAudio audio = sine(196.0, 0.5, 0.5, fileChannels);
        if (silentSide >= 0)
            audio.channels[silentSide].fill(0.0f);
        const TargetChannels::Mapped mapped = TargetChannels::map(audio, outputs);
        QCOMPARE(mapped.done, done);
        QCOMPARE(mapped.audio.channels.size(), outputs);
        const int sounding = silentSide == 0 ? 1 : 0;
        // Every 97th frame is compared, about 248 of the 24000 in each channel, which keeps the
        // number of checks low.
        for (const QVector<float>& channel : mapped.audio.channels)
            for (int i = 0; i < channel.size(); i += 97)
                QCOMPARE(channel[i], float(gain * audio.channels[sounding][i]));
    }

    void refusesWhatIsNoNote_data() {
        QTest::addColumn<RenderedAudio>("sound");
        QTest::addColumn<QString>("says");
        RenderedAudio silence;
        silence.rate = kRate;
        silence.channels.append(QVector<float>(kRate, 0.0f));
        QTest::newRow("silence") << silence << "target.wav: is silent";
        // The low rate of 8000 Hz keeps the 40 s note to 320000 frames instead of 1920000.
        QTest::newRow("a 40 s note")
            << note(220.0, 0.5, 40.0, 0.0, 1, 8000)
            << "target.wav: its note lasts 40.0 s from 0.50 s; a target's note may last at most 30 s";
        // A hold of 0.01 s without release is 480 frames, well under the shortest note accepted.
        QTest::newRow("a click")
            << note(1000.0, 0.1, 0.01, 0.0)
            << "target.wav: its sound lasts only 0.010 s; a target's note lasts at least 0.05 s";
    }
    void refusesWhatIsNoNote() {
        QFETCH(RenderedAudio, sound);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const Result<Target> t = prepared(dir, sound, 0, 1);
        QVERIFY(!t.ok());
        // filePath() only puts the folder in front, so "target.wav: is silent" becomes the full
        // path followed by the message.
        QCOMPARE(t.message(), dir.filePath(says));
    }

    void takesTheNoteOutOfALongRecording() {
        // 60 s of recording, of which the note is 2 s.
        QTemporaryDir dir;
        RenderedAudio sound = note(196.0, 3.0, 1.5, 0.5, 1, 8000);
        // note() gives 5.2 s, or 41600 frames; the resize pads this with silence to 480000 frames.
        for (QVector<float>& channel : sound.channels)
            channel.resize(60 * 8000);
        const Result<Target> t = prepared(dir, sound, kRate, 1);
        QVERIFY2(t.ok(), qPrintable(t.message()));
        // The prefix stops after "5.0" because the detected end may vary by some hundredths of a
        // second.
        QVERIFY2(t.value().done.join(" | ").startsWith("took its note from 3.000 s to 5.0"),
                 qPrintable(t.value().done.join(" | ")));
        QVERIFY(t.value().done.join(" | ").endsWith("of 60.000 s | resampled from 8000 to 48000 Hz"));
        // Two seconds at 48 kHz are 96000 frames, so the other 58 s of the recording must be gone.
        QVERIFY(t.value().sound.frames() < 2 * kRate + 100);
    }
};

QTEST_GUILESS_MAIN(TestTarget)
#include "tst_target.moc"
