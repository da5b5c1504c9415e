#pragma once

#include <QString>

struct RenderedAudio;

// The most channels libsndfile writes to a WAV (its own SF_MAX_CHANNELS, which its public header does not
// give; sf_open refuses one more).
constexpr int kMaxWavChannels = 1024;

// Writes audio as a 32-bit float WAV, one channel per output, without libsndfile's PEAK chunk (it holds a
// time stamp), so the same samples always give the same bytes. The file appears only complete: it is
// written beside path and renamed over it. False with a one-line error.
bool writeWav(const QString& path, const RenderedAudio& audio, QString* error);
