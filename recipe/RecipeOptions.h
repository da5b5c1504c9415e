#pragma once

#include <QString>
#include <QStringList>

// What a command line's recipe options say; the command-line tool reads them, RecipeBuilder applies them.
struct RecipeOptions {
    enum class LearnAs { Range, Normal };

    // A recipe file to start from; empty starts from uniform 0 to 1 for every parameter.
    QString recipeFile;
    // Patterns locking every parameter whose name they match, case-insensitive, anywhere in the name.
    QStringList locks;
    // Also lock output level, gain, volume, master, bypass, dry/wet and tuning names (kDefaultLockPattern).
    bool defaultLocks = false;
    // Lock the names that move the note alone (kTuningLockPattern): match, which moves levels but keeps
    // the note.
    bool tuningLocks = false;
    // Files and folders of presets to learn per-parameter ranges from.
    QStringList learnPaths;
    LearnAs learnAs = LearnAs::Range;
    // A preset to vary around, its program (from 0) and the spread, 0 < amount <= 1.
    QString around;
    int program = 0;
    bool hasAmount = false;
    float amount = 0.0f;

    // The default locks, word-bounded and case-insensitive: "Master Tune" matches, "Cutoff" does not.
    static constexpr const char* kDefaultLockPattern =
        "(?<![a-z])(out|output|gain|vol|volume|master|bypass|dry|wet|drywet|tune|tuning)(?![a-z])";

    // The names that move the note a program plays: the default locks' tuning names, an octave, an
    // oscillator's range, pitch, coarse tuning or semitones ("osc2_range", "Osc 1 Coarse"), and pitch
    // modulation ("freq_mod_amount", "Vibrato"). A bare "Pitch" or "Transpose" is left free: it may be all
    // a plug-in plays its notes with.
    static constexpr const char* kTuningLockPattern =
        "(?<![a-z])(tune|tuning|octave|vibrato)(?![a-z])"
        "|(?<![a-z])osc[a-z]*[ _]?[0-9]*[ _]?(range|pitch|coarse|semi|semitones)(?![a-z])"
        "|(?<![a-z])(freq|pitch)[ _]?mod(?![a-z])";

    // Whether any option that changes the draws was given (defaultLocks alone counts only with others).
    bool any() const {
        return !recipeFile.isEmpty() || !locks.isEmpty() || !learnPaths.isEmpty() || !around.isEmpty();
    }
};
