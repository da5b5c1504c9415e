#pragma once

#include "batch/MatchCommand.h"

#include <QString>

class MatchStart;
class VstPluginHost;
struct FxHeaderStruct;

// How far the start of a match sounds off the note it is played at, so that match plays the note at which
// it sounds the target's pitch.
class MatchTuning {
public:
    // The whole semitones the start sounds off the render options' note: a locked tuning may load off its
    // centre (Nekobi's Tuning loads a third of an octave sharp). The start is rendered in a worker at the
    // note and an octave away, into scratch; 0 unless both are pitched and its pitch follows the note.
    static int semitonesOff(const FxHeaderStruct& description, VstPluginHost& host, const MatchStart& start,
                            const MatchCommand::Options& options, const QString& scratch);
};
