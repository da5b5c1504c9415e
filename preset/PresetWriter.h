#pragma once

#include "preset/FxHeaderStruct.h"
#include "preset/PresetFormat.h"

#include <QIODevice>

#include <algorithm>
#include <vector>

// Writes the four preset record kinds to an open device, in offset order. Value records are gathered in
// memory one program at a time, or as many whole programs as fit in the size given to gatherWrites, and
// handed over in one write, so memory stays bounded by that size or one record.
// Every write is checked: the first refused or shortened write ends the operation with false.
class PresetWriter {
public:
    // Takes the ID, version and parameter count of the description; the device stays the caller's.
    PresetWriter(QIODevice* device, const FxHeaderStruct& description);

    // Hands a bank's programs over in writes of up to bytes (at least one program each) instead of one
    // write per program.
    void gatherWrites(qint64 bytes);

    // An "FxCk" program named "OXL " and number; draw(i) gives parameter i's value and is called once
    // per parameter, parameter 0 first.
    template <typename Draw> bool writeProgram(int number, Draw&& draw);
    // An "FxBk" bank of count programs numbered from 0, each with its own draws in program order.
    template <typename Draw> bool writeBank(int count, Draw&& draw);
    // The same two records with a program's values given at once: fill(field, n) is called once per program,
    // in program order, and writes the program's n values as big-endian floats (PresetFormat::writeFloatBE)
    // into field, parameter 0 first.
    template <typename Fill> bool writeProgramFilled(int number, Fill&& fill);
    template <typename Fill> bool writeBankFilled(int count, Fill&& fill);
    // An "FPCh" program named "Oxlumen " and number around the plug-in's chunk bytes.
    bool writeProgramChunk(int number, const void* chunk, qint64 size);
    // An "FBCh" bank of count programs around the plug-in's chunk bytes.
    bool writeBankChunk(int count, const void* chunk, qint64 size);

    // Whole-record sizes, or -1 when the record cannot be represented (negative or too large a count).
    static qint64 programSize(int numParams);
    static qint64 bankSize(int numParams, int count);

private:
    bool beginProgram(int number);
    // The fields of a value program record before its values, into out.
    void writeProgramHeader(char* out, qint64 size, int number) const;
    bool writeBankHeader(int count);
    bool putChunkRecord(const char* header, int headerSize, const void* chunk, qint64 chunkSize);
    bool put(const char* data, qint64 size);

    QIODevice* device;
    char fxId[PresetFormat::kFieldSize];
    int fxVersion;
    int numParams;
    qint64 gatherBytes = 0;
    std::vector<char> record;
};

namespace PresetWriterDetail {
// A per-value draw as a whole-program fill.
template <typename Draw> auto fillFrom(Draw& draw) {
    return [&draw](char* field, int count) {
        for (int i = 0; i < count; ++i)
            PresetFormat::writeFloatBE(field + i * PresetFormat::kValueSize, draw(i));
    };
}
} // namespace PresetWriterDetail

template <typename Draw> bool PresetWriter::writeProgram(int number, Draw&& draw) {
    return writeProgramFilled(number, PresetWriterDetail::fillFrom(draw));
}

template <typename Draw> bool PresetWriter::writeBank(int count, Draw&& draw) {
    return writeBankFilled(count, PresetWriterDetail::fillFrom(draw));
}

template <typename Fill> bool PresetWriter::writeProgramFilled(int number, Fill&& fill) {
    if (!beginProgram(number))
        return false;
    fill(record.data() + PresetFormat::kProgramValuesOffset, numParams);
    return put(record.data(), static_cast<qint64>(record.size()));
}

template <typename Fill> bool PresetWriter::writeBankFilled(int count, Fill&& fill) {
    if (!writeBankHeader(count))
        return false;
    const qint64 size = programSize(numParams);
    const int perWrite = static_cast<int>(std::clamp<qint64>(gatherBytes / size, 1, std::max(count, 1)));
    for (int first = 0; first < count; first += perWrite) {
        const int programs = std::min(perWrite, count - first);
        record.resize(static_cast<std::size_t>(programs * size));
        for (int k = 0; k < programs; ++k) {
            char* program = record.data() + k * size;
            writeProgramHeader(program, size, first + k);
            fill(program + PresetFormat::kProgramValuesOffset, numParams);
        }
        if (!put(record.data(), programs * size))
            return false;
    }
    return true;
}
