#pragma once

#include "render/RenderedAudio.h"

// The mean absolute difference of two sounds' mel-frequency cepstral coefficients (13 coefficients of 40
// mel bands, frames of 2048 at hop 1024, through aubio), averaged over frames, coefficients and channels;
// the sounds are made comparable as SpectralDistance makes them. For comparison with published figures.
class MfccDistance {
public:
    static double between(const RenderedAudio& reference, const RenderedAudio& candidate);

    static constexpr int kCoefficients = 13;
    static constexpr int kFilters = 40;
    static constexpr int kFrame = 2048;
    static constexpr int kHop = 1024;
};
