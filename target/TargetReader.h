#pragma once

#include "core/Result.h"
#include "render/RenderedAudio.h"

#include <QString>

// Reads a target sound of any format libsndfile reads (WAV of any sample format, FLAC, AIFF, Ogg) into
// planar float samples at its own rate, and refuses in one line what is not a sound to match: a file that
// is none, a header that claims more audio than the file holds, more channels or a rate beyond reason, a
// file longer than kMaxSeconds, samples that are not finite, no samples at all.
class TargetReader {
public:
    static Result<RenderedAudio> read(const QString& path);

    static constexpr int kMaxChannels = 8;
    static constexpr int kMinRate = 8000;
    static constexpr int kMaxRate = 384000;
    static constexpr double kMaxSeconds = 600.0;
    static constexpr double kMaxSamples = kMaxSeconds * 48000 * 2;
};
