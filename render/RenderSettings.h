#pragma once

#include <QString>

// How programs are rendered: the note a synth plays, or the signal an effect gets, and the audio format.
struct RenderSettings {
    enum class Input { Impulse, Noise, Sweep, Silence };

    int note = 60, velocity = 100;
    double length = 1.0, tail = 1.0; // seconds held, seconds after note-off
    int rate = 48000, block = 512;
    Input input = Input::Impulse;

    // Frames rendered per program: the held time and the tail, each rounded to whole frames.
    int totalFrames() const;
    int heldFrames() const;
    // Empty when the settings can be rendered; otherwise why not, on one line.
    QString problem() const;
};
