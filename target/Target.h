#pragma once

#include "core/Result.h"
#include "render/RenderedAudio.h"
#include "target/TargetPitch.h"

#include <QString>
#include <QStringList>

// A sound to match, read from a file and made ready: its first note (from its onset to the end of its
// sound) at the render rate, laid out as the plug-in's outputs, with what was found in it (its note, how
// far off that note and how clearly pitched, its onset, held length and tail) and what was done to it.
class Target {
public:
    RenderedAudio sound;
    int note = kDefaultNote;
    double cents = 0.0;
    TargetPitch::Clarity clarity = TargetPitch::Clarity::Unpitched;
    double onsetSeconds = 0.0, heldSeconds = 0.0, tailSeconds = 0.0;
    // The RMS of the recording's noise (0 for none), under which the distance tells nothing apart.
    double noiseRms = 0.0;
    // How far under its peak its onset was taken, for taking a rendering's onset alike.
    double onsetDb = 0.0;
    // What was done to the file's sound, a phrase each.
    QStringList done;

    // rate 0 keeps the file's own rate; outputs is the plug-in's output count.
    static Result<Target> prepare(const QString& path, int rate, int outputs);

    bool pitched() const { return clarity != TargetPitch::Clarity::Unpitched; }
    // The pitch found, a fractional MIDI note: note and cents.
    double pitch() const { return note + cents / kCentsPerSemitone; }
    // "target: G3 (−4 cents, clearly pitched), onset 0.020 s, held 1.50 s, tail 1.02 s".
    QString summary() const;
    // "C4" for 60.
    static QString noteName(int note);

    static constexpr int kDefaultNote = 60;
    static constexpr double kCentsPerSemitone = 100.0;
    static constexpr double kMaxNoteSeconds = 30.0;
    static constexpr double kMinNoteSeconds = 0.05;
    // The start of a note that the pitch is not taken over: its attack.
    static constexpr double kAttackSeconds = 0.05;
};
