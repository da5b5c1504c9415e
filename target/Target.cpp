/*
 * Turns a sound file into a target in one pass: read it, lay its channels out as the outputs, find
 * the note's span and pitch in a mono mix, then cut that span from the laid-out channels and
 * resample it. All analysis happens at the file's own rate, so the span's frame numbers fit only
 * audio not yet resampled. A step that fails ends the preparation with a message that names the
 * file, and each step that changes the sound adds a phrase to done.
 */
#include "target/Target.h"

#include "target/Resampler.h"
#include "target/TargetChannels.h"
#include "target/TargetReader.h"
#include "target/TargetSpan.h"

#include <cmath>

namespace {
constexpr int kNotesPerOctave = 12;
constexpr int kMaxNote = 127;
// The true minus sign, U+2212, rather than a hyphen.
const QChar kMinus(0x2212);

QString seconds(double s, int decimals) {
    return QStringLiteral("%1 s").arg(s, 0, 'f', decimals);
}
} // namespace

// note must not be negative, or the remainder would index before the table. 60 gives remainder 0
// and octave 60 / 12 - 1 = 4, so C4; 0 gives C-1.
QString Target::noteName(int note) {
    static const char* const kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return QStringLiteral("%1%2")
        .arg(QLatin1String(kNames[note % kNotesPerOctave]))
        .arg(note / kNotesPerOctave - 1);
}

QString Target::summary() const {
    QString pitch;
    if (pitched()) {
        const int rounded = int(std::lround(cents));
        // The sign follows the rounded value, so -0.4 cents shows as 0 without a sign.
        const QString sign = rounded < 0 ? QString(kMinus) : rounded > 0 ? QStringLiteral("+") : QString();
        pitch = QStringLiteral("%1 (%2%3 cents, %4)")
                    .arg(noteName(note), sign)
                    .arg(std::abs(rounded))
                    .arg(clarity == TargetPitch::Clarity::Clearly ? QStringLiteral("clearly pitched")
                                                                  : QStringLiteral("weakly pitched"));
    } else {
        pitch = QStringLiteral("unpitched, played at %1").arg(noteName(note));
    }
    return QStringLiteral("target: %1, onset %2, held %3, tail %4")
        .arg(pitch, seconds(onsetSeconds, 3), seconds(heldSeconds, 2), seconds(tailSeconds, 2));
}

Result<Target> Target::prepare(const QString& path, int rate, int outputs) {
    const Result<RenderedAudio> read = TargetReader::read(path);
    if (!read)
        return read.status();
    const RenderedAudio& file = read.value();
    Target target;
    TargetChannels::Mapped mapped = TargetChannels::map(file, outputs);
    if (!mapped.done.isEmpty())
        target.done.append(mapped.done);
    // Mixed from the laid-out channels, not the file's, so a silent side that was left out does
    // not halve the level.
    const QVector<float> mono = TargetChannels::mixed(mapped.audio);
    const Result<TargetSpan> found = TargetSpan::of(mono, file.rate);
    if (!found)
        return Status::failure(QStringLiteral("%1: %2").arg(path, found.message()));
    const TargetSpan& span = found.value();
    const double fileRate = file.rate;
    const double noteSeconds = (span.end - span.onset) / fileRate;
    if (noteSeconds > kMaxNoteSeconds)
        return Status::failure(
            QStringLiteral("%1: its note lasts %2 from %3; a target's note may last at most %4")
                .arg(path, seconds(noteSeconds, 1), seconds(span.onset / fileRate, 2),
                     seconds(kMaxNoteSeconds, 0)));
    if (noteSeconds < kMinNoteSeconds)
        return Status::failure(
            QStringLiteral("%1: its sound lasts only %2; a target's note lasts at least %3")
                .arg(path, seconds(noteSeconds, 3), seconds(kMinNoteSeconds, 2)));
    target.onsetSeconds = span.onset / fileRate;
    target.noiseRms = span.noiseRms;
    target.onsetDb = span.onsetDb;
    target.heldSeconds = (span.heldEnd - span.onset) / fileRate;
    target.tailSeconds = (span.end - span.heldEnd) / fileRate;
    const double fileSeconds = file.frames() / fileRate;
    target.done.append(
        QStringLiteral("took its note from %1 to %2 of %3")
            .arg(seconds(target.onsetSeconds, 3), seconds(span.end / fileRate, 3), seconds(fileSeconds, 3)));

    // The pitch of the held part after the attack, or of the whole note when that is too short to tell.
    int from = span.onset + int(std::lround(kAttackSeconds * fileRate));
    int to = span.heldEnd;
    // At 44100 Hz the attack takes 2205 frames, so the held part must last at least 6301 frames,
    // about 0.143 s, to be used alone.
    if (to - from < TargetPitch::kWindow) {
        from = span.onset;
        to = span.end;
    }
    const TargetPitch pitch = TargetPitch::of(mono, file.rate, from, to);
    target.clarity = pitch.clarity;
    if (target.pitched()) {
        // A pitch of 55.96 gives note 56 and -4 cents. The cents are taken from the clamped note,
        // so pitch() still returns what was found: 127.8 becomes note 127 and 80 cents. An
        // unpitched sound keeps the default note and 0 cents.
        target.note = std::clamp(int(std::lround(pitch.midi)), 0, kMaxNote);
        target.cents = (pitch.midi - target.note) * kCentsPerSemitone;
    }

    RenderedAudio note;
    note.rate = file.rate;
    for (const QVector<float>& channel : mapped.audio.channels)
        note.channels.append(channel.mid(span.onset, span.end - span.onset));
    // The file's rate also stands in for a negative rate; toRate then returns the note unchanged.
    const int renderRate = rate > 0 ? rate : file.rate;
    const Result<RenderedAudio> resampled = Resampler::toRate(note, renderRate);
    if (!resampled)
        return Status::failure(QStringLiteral("%1: %2").arg(path, resampled.message()));
    if (renderRate != file.rate)
        target.done.append(QStringLiteral("resampled from %1 to %2 Hz").arg(file.rate).arg(renderRate));
    target.sound = resampled.value();
    return target;
}
