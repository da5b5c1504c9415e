#pragma once

#include <QString>

struct RenderedAudio;

// The most channels libsndfile writes to a WAV (its own SF_MAX_CHANNELS, which its public header does not
// give; sf_open refuses one more).
constexpr int kMaxWavChannels = 1024;

// Writes audio as a 32-bit float WAV at once, as WavWriter writes it (non-finite samples as silence, no
// PEAK chunk, complete or not at all). False with a one-line error.
bool writeWav(const QString& path, const RenderedAudio& audio, QString* error);
