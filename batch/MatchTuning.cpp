#include "batch/MatchTuning.h"

#include "batch/MatchTarget.h"
#include "batch/WorkerExecutable.h"
#include "host/VstPluginHost.h"
#include "match/MatchEvaluator.h"
#include "target/Target.h"
#include "worker/WorkerLaunch.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int kMaxNote = 127;
constexpr int kSemitonesPerOctave = 12;
// A pitch follows the note when an octave up sounds an octave up, to this many semitones.
constexpr double kFollowsSemitones = 0.5;

// The pitch, as a fractional MIDI note, the start sounds at when played at note; NaN when it is not
// pitched or cannot be rendered.
double startPitch(const FxHeaderStruct& description, VstPluginHost& host, const MatchStart& start,
                  const MatchCommand::Options& options, int note, const QString& scratch) {
    MatchCommand::Options played = options;
    played.render.settings.note = note;
    RenderOptions render = played.render;
    render.given = MatchTarget::workerRenderOptions(played);
    MatchEvaluator once(description, host, WorkerExecutable::launch(options.library, render, {}), 1, start);
    const QString wav = QDir(scratch).filePath(QStringLiteral("start-%1.wav").arg(note));
    const Result<Target> heard = once.sound(start.valuesOf(start.start()), wav)
                                     ? Target::prepare(wav, 0, std::max(1, host.numOutputs()))
                                     : Result<Target>(Status::failure(QString()));
    if (!heard || !heard.value().pitched())
        return std::numeric_limits<double>::quiet_NaN();
    return heard.value().pitch();
}

} // namespace

int MatchTuning::semitonesOff(const FxHeaderStruct& description, VstPluginHost& host, const MatchStart& start,
                              const MatchCommand::Options& options, const QString& scratch) {
    const int played = options.render.settings.note;
    const int octave = played + kSemitonesPerOctave <= kMaxNote ? kSemitonesPerOctave : -kSemitonesPerOctave;
    const double sounds = startPitch(description, host, start, options, played, scratch);
    const double other = startPitch(description, host, start, options, played + octave, scratch);
    if (!std::isfinite(sounds) || !std::isfinite(other) ||
        std::fabs(other - sounds - octave) > kFollowsSemitones)
        return 0;
    return int(std::lround(sounds - played));
}
