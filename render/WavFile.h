#pragma once

#include <QString>

struct RenderedAudio;

// Writes audio as a 32-bit float WAV, one channel per output, without libsndfile's PEAK chunk (it holds a
// time stamp), so the same samples always give the same bytes. The file appears only complete: it is
// written beside path and renamed over it. False with a one-line error.
bool writeWav(const QString& path, const RenderedAudio& audio, QString* error);
