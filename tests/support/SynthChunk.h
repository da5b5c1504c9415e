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

// The chunk synth's bank chunk: "SyBC", the count, then a record per program, named "Chunk 1" onwards.
inline QByteArray synthBankChunk(const QVector<QVector<float>>& programs) {
    PresetBytes chunk;
    chunk.text("SyBC").be32(std::uint32_t(programs.size()));
    for (int p = 0; p < programs.size(); ++p)
        appendSynthRecord(chunk, "Chunk " + QByteArray::number(p + 1), programs[p]);
    return chunk.bytes;
}
