#pragma once

#include <QVector>

// The pitch of a stretch of sound by aubio's yin, frame by frame: the median MIDI pitch of the frames
// it is confident of, and the share of the stretch's sounding frames that are.
class TargetPitch {
public:
    // How clearly the sound is pitched, from the share of confident frames.
    enum class Clarity { Unpitched, Weakly, Clearly };

    double midi = 0.0; // fractional MIDI note; meaningless when unpitched
    double confidentShare = 0.0;
    Clarity clarity = Clarity::Unpitched;

    // Over mono[from, to) at rate, a frame every hopSize samples; unpitched when aubio cannot be loaded.
    static TargetPitch of(const QVector<float>& mono, int rate, int from, int to, int hopSize = kHop);

    static constexpr int kWindow = 4096;
    static constexpr int kHop = 512;
    static constexpr double kConfident = 0.8;
    static constexpr double kClearShare = 0.7;
    static constexpr double kWeakShare = 0.4;
};
