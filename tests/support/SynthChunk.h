#pragma once

#include "../preset/PresetBytes.h"

#include <QByteArray>
#include <QVector>

// One program record of the fixture chunk synth's chunks: name length, name, then its floats.
inline PresetBytes& appendSynthRecord(PresetBytes& chunk, const QByteArray& name,
                                      const QVector<float>& values) {
    chunk.be32(std::uint32_t(name.size())).raw(name);
    for (float value : values)
        chunk.f32(value);
    return chunk;
}
