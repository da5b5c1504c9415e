#pragma once

#include "preset/FxHeaderStruct.h"
#include "preset/PresetFormat.h"

#include <QIODevice>

#include <vector>

// Writes the four preset record kinds to an open device, in offset order. A value record is gathered
// in memory one program at a time and handed over in one write, so memory stays bounded by one record.
// Every write is checked: the first refused or shortened write ends the operation with false.
class PresetWriter {
public:
    // Takes the ID, version and parameter count of the description; the device stays the caller's.
    PresetWriter(QIODevice* device, const FxHeaderStruct& description);

    // An "FxCk" program named "OXL " and number; draw(i) gives parameter i's value and is called once
    // per parameter, parameter 0 first.
    template <typename Draw> bool writeProgram(int number, Draw&& draw);
    // An "FxBk" bank of count programs numbered from 0, each with its own draws in program order.
    template <typename Draw> bool writeBank(int count, Draw&& draw);
    // An "FPCh" program named "Oxlumen " and number around the plug-in's chunk bytes.
    bool writeProgramChunk(int number, const void* chunk, qint64 size);
    // An "FBCh" bank of count programs around the plug-in's chunk bytes.
    bool writeBankChunk(int count, const void* chunk, qint64 size);

    // Whole-record sizes, or -1 when the record cannot be represented (negative or too large a count).
    static qint64 programSize(int numParams);
    static qint64 bankSize(int numParams, int count);

private:
    bool beginProgram(int number);
    bool writeBankHeader(int count);
    bool putChunkRecord(const char* header, int headerSize, const void* chunk, qint64 chunkSize);
    bool put(const char* data, qint64 size);

    QIODevice* device;
    char fxId[PresetFormat::kFieldSize];
    int fxVersion;
    int numParams;
    std::vector<char> record;
};

template <typename Draw> bool PresetWriter::writeProgram(int number, Draw&& draw) {
    if (!beginProgram(number))
        return false;
    char* values = record.data() + PresetFormat::kProgramValuesOffset;
    for (int i = 0; i < numParams; ++i)
        PresetFormat::writeFloatBE(values + i * PresetFormat::kValueSize, draw(i));
    return put(record.data(), static_cast<qint64>(record.size()));
}

template <typename Draw> bool PresetWriter::writeBank(int count, Draw&& draw) {
    if (!writeBankHeader(count))
        return false;
    for (int p = 0; p < count; ++p) {
        if (!writeProgram(p, draw))
            return false;
    }
    return true;
}
