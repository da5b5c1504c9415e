/*
 * Works out what a match is run against: the audio the workers compare with, the settings
 * candidates are rendered at, and the option list that hands those settings on. read() loads the
 * target, refuses one without usable samples, settles the rate, prepares the target at it, then
 * fills in the note, length and tail that were not given. workerRenderOptions() reads the settings
 * inside the options it is passed, so the values read() wrote must be there by then.
 */
#include "batch/MatchTarget.h"

#include "render/SpectralDistance.h"
#include "target/TargetReader.h"

#include <algorithm>
#include <cmath>

namespace {
const QString kNote = QStringLiteral("note");
const QString kLength = QStringLiteral("length");
const QString kTail = QStringLiteral("tail");
const QString kRate = QStringLiteral("rate");
// An explicit --note farther than this from the target's pitch is warned of.
constexpr double kNoteWarningSemitones = 1.0;

// Why a target cannot be matched by its samples, or nothing: one that is not finite has no distance, and
// one below the distance's floor sounds to it as the silence of any silent program.
QString unmatchable(const RenderedAudio& target) {
    float peak = 0.0f;
    for (const QVector<float>& channel : target.channels)
        for (float sample : channel) {
            // Tested before the peak, since std::max(peak, NaN) returns peak and a NaN would go
            // unnoticed.
            if (!std::isfinite(sample))
                return QStringLiteral("holds samples that are not finite numbers");
            peak = std::max(peak, std::fabs(sample));
        }
    // A target without samples leaves the peak at 0 and is judged as silence is.
    if (peak < float(SpectralDistance::kFloor))
        return QStringLiteral("is silent");
    return QString();
}

} // namespace

Result<MatchTarget> MatchTarget::read(const MatchCommand::Options& options, int outputs,
                                      RenderSettings* settings) {
    const QString& path = options.target;
    const Result<RenderedAudio> file = TargetReader::read(path);
    if (!file)
        return file.status();
    const QString problem = unmatchable(file.value());
    if (!problem.isEmpty())
        return Status::failure(QStringLiteral("%1: %2, so nothing can be matched to it").arg(path, problem));
    const bool stft = options.distance == MatchCommand::Options::Distance::Stft;
    const int fileRate = file.value().rate;
    // With --distance stft the file is compared as it stands, so a --rate is accepted only when it
    // repeats the file's own.
    if (stft && options.rate != 0 && options.rate != fileRate)
        return Status::failure(QStringLiteral("--rate %1: %2 is at %3 Hz, the rate match renders at with "
                                              "--distance stft")
                                   .arg(options.rate)
                                   .arg(path)
                                   .arg(fileRate));
    settings->rate = options.rate != 0 ? options.rate : fileRate;
    // Asked here because the target is prepared at this rate next.
    const QString unrendered = settings->problem();
    if (!unrendered.isEmpty())
        return Status::failure(QStringLiteral("%1: its rate of %2 Hz cannot be rendered: %3")
                                   .arg(path)
                                   .arg(settings->rate)
                                   .arg(unrendered));
    const Result<Target> prepared = Target::prepare(path, settings->rate, std::max(1, outputs));
    if (!prepared)
        return prepared.status();
    MatchTarget read;
    read.found = prepared.value();
    read.compared = stft ? file.value() : read.found.sound;
    const Target& found = read.found;
    // A given note is kept even when it is off: 60 against a pitch of 61.4 differs by 1.4 and is
    // warned of, against 60.8 by 0.8 and is not. An unpitched target has nothing to differ from.
    if (!options.noteGiven) {
        settings->note = found.note;
    } else if (found.pitched() &&
               std::fabs(options.render.settings.note - found.pitch()) > kNoteWarningSemitones) {
        read.warnings.append(
            QStringLiteral("warning: --note %1 (%2) is %3 semitones from the target's pitch, %4")
                .arg(options.render.settings.note)
                .arg(Target::noteName(options.render.settings.note))
                .arg(std::fabs(options.render.settings.note - found.pitch()), 0, 'f', 1)
                .arg(Target::noteName(found.note)));
    }
    if (!options.lengthGiven)
        settings->length = found.heldSeconds;
    if (!options.tailGiven)
        settings->tail = found.tailSeconds;
    // Asked again, as the note, length and tail may have come from the target since the first
    // check.
    const QString unplayable = settings->problem();
    if (!unplayable.isEmpty())
        return Status::failure(
            QStringLiteral("%1: the render options found cannot be rendered: %2").arg(path, unplayable));
    return read;
}

// Each value replaces the one after its option, or is appended with it: --note 60 becomes --note
// 62 when the settings say 62, and a missing --length is added. Seventeen significant digits bring
// a double back unchanged from its text.
QStringList MatchTarget::workerRenderOptions(const MatchCommand::Options& options) {
    const RenderSettings& s = options.render.settings;
    QStringList given = options.render.given;
    const auto set = [&given](const QString& name, const QString& value) {
        const int at = given.indexOf(QStringLiteral("--") + name);
        if (at >= 0 && at + 1 < given.size())
            given[at + 1] = value;
        else
            given << QStringLiteral("--") + name << value;
    };
    set(kNote, QString::number(s.note));
    set(kLength, QString::number(s.length, 'g', 17));
    set(kTail, QString::number(s.tail, 'g', 17));
    set(kRate, QString::number(s.rate));
    return given;
}
