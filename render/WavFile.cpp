/*
 * Drives one WavWriter through open, a single write of all frames, and close.
 */
#include "render/WavFile.h"

#include "render/RenderedAudio.h"
#include "render/WavWriter.h"

bool writeWav(const QString& path, const RenderedAudio& audio, QString* error) {
    WavWriter writer;
    if (!writer.open(path, audio, error))
        return false;
    writer.write(audio, 0, audio.frames());
    // After a successful open, close alone decides the result.
    return writer.close(error);
}
