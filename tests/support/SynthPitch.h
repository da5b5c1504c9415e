#pragma once

#include <cmath>

// The fixture synth's pitch: its Freq parameter spans six octaves up from 100 Hz.
inline double sineHz(double freqValue) {
    return 100.0 * std::pow(2.0, 6.0 * freqValue);
}
