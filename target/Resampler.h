#pragma once

#include "core/Result.h"
#include "render/RenderedAudio.h"

// A sound brought to another sample rate by libsamplerate's best sinc converter, channel by channel.
class Resampler {
public:
    static Result<RenderedAudio> toRate(const RenderedAudio& sound, int rate);
};
