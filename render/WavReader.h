#pragma once

#include "render/RenderedAudio.h"

#include <QString>

// Reads a WAV file back into planar samples through libsndfile, to draw contact sheets of programs
// rendered earlier (a resumed run, merged shards).
class WavReader {
public:
    static bool read(const QString& path, RenderedAudio* audio, QString* error);
};
