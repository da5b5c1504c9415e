/*
 * Lays out preset records and passes them to the device, checking the size before the first byte
 * goes out, so a record that cannot be represented writes nothing. Value records are built in the
 * reusable record buffer, which the templates in the header let the caller's fill complete. Chunk
 * records need only a small header on the stack, followed by the plug-in's bytes straight from its
 * own memory. All output passes through put, which turns a short write into a failure.
 */
#include "preset/PresetWriter.h"

#include <cstdint>
#include <cstring>
#include <limits>

using namespace PresetFormat;

namespace {

// The byte size field is a signed 32-bit integer, so no record may be longer than this.
constexpr qint64 kMaxRecordSize = qint64(std::numeric_limits<std::int32_t>::max()) + kByteSizeEnd;

void writeCommonHeader(char* out, qint64 recordSize, const char* magic, const char* fxId, int fxVersion,
                       int count) {
    // The size field counts the bytes after itself, hence the subtraction. The cast holds because
    // callers refuse records above kMaxRecordSize before coming here, or take a size limited by
    // programSize or bankSize.
    std::memcpy(out + kChunkMagicOffset, kChunkMagic, kMagicSize);
    writeInt32BE(out + kByteSizeOffset, static_cast<std::int32_t>(recordSize - kByteSizeEnd));
    std::memcpy(out + kFormatMagicOffset, magic, kMagicSize);
    writeInt32BE(out + kFormatVersionOffset, kFormatVersion);
    std::memcpy(out + kIdOffset, fxId, kFieldSize);
    writeInt32BE(out + kPluginVersionOffset, fxVersion);
    writeInt32BE(out + kCountOffset, count);
}

// A chunk the plug-in gave as a null pointer or a negative size is written empty and never read.
qint64 usableChunkSize(const void* chunk, qint64 size) {
    return chunk == nullptr || size < 0 ? 0 : size;
}

} // namespace

PresetWriter::PresetWriter(QIODevice* device, const FxHeaderStruct& description)
    : device(device), fxVersion(description.fxVersion), numParams(description.numParams) {
    // The ID is turned into its stored bytes once, and every header then copies them.
    writeFxId(fxId, description.fxId);
}

qint64 PresetWriter::programSize(int numParams) {
    if (numParams < 0 || numParams > kMaxParameterCount)
        return -1;
    return kProgramValuesOffset + qint64(numParams) * kValueSize;
}

qint64 PresetWriter::bankSize(int numParams, int count) {
    const qint64 program = programSize(numParams);
    if (program < 0 || count < 0)
        return -1;
    // The product is formed in 64 bits: a large count times the program size can pass the 32-bit
    // range before the limit is tested.
    const qint64 size = kBankProgramsOffset + qint64(count) * program;
    return size <= kMaxRecordSize ? size : -1;
}

bool PresetWriter::writeProgramChunk(int number, const void* chunk, qint64 size) {
    const qint64 chunkSize = usableChunkSize(chunk, size);
    const qint64 recordSize = kProgramChunkOffset + chunkSize;
    if (recordSize > kMaxRecordSize)
        return false;
    char header[kProgramChunkOffset] = {};
    // The last argument fills the count field, which means parameters in a program record but
    // programs in a bank record, as writeBankChunk passes it.
    writeCommonHeader(header, recordSize, kProgramChunkMagic, fxId, fxVersion, numParams);
    writeProgramName(header + kProgramNameOffset, kChunkProgramNamePrefix, number);
    writeInt32BE(header + kProgramChunkSizeOffset, static_cast<std::int32_t>(chunkSize));
    return putChunkRecord(header, kProgramChunkOffset, chunk, chunkSize);
}

bool PresetWriter::writeBankChunk(int count, const void* chunk, qint64 size) {
    const qint64 chunkSize = usableChunkSize(chunk, size);
    const qint64 recordSize = kBankChunkOffset + chunkSize;
    if (recordSize > kMaxRecordSize)
        return false;
    char header[kBankChunkOffset] = {};
    writeCommonHeader(header, recordSize, kBankChunkMagic, fxId, fxVersion, count);
    writeInt32BE(header + kBankChunkSizeOffset, static_cast<std::int32_t>(chunkSize));
    return putChunkRecord(header, kBankChunkOffset, chunk, chunkSize);
}

void PresetWriter::gatherWrites(qint64 bytes) {
    // Left at 0, the division in writeBankFilled gives 0 and is clamped to one program per write.
    // With room for two and a half programs, it gives two, so a program is never split.
    gatherBytes = bytes;
}

bool PresetWriter::beginProgram(int number) {
    const qint64 size = programSize(numParams);
    if (size < 0)
        return false;
    // The buffer must have its final size before the header is written, since resizing may move it
    // and the caller's fill writes into it next.
    record.resize(static_cast<std::size_t>(size));
    writeProgramHeader(record.data(), size, number);
    return true;
}

void PresetWriter::writeProgramHeader(char* out, qint64 size, int number) const {
    writeCommonHeader(out, size, kProgramMagic, fxId, fxVersion, numParams);
    writeProgramName(out + kProgramNameOffset, kProgramNamePrefix, number);
}

bool PresetWriter::writeBankHeader(int count) {
    const qint64 size = bankSize(numParams, count);
    if (size < 0)
        return false;
    char header[kBankProgramsOffset] = {};
    writeCommonHeader(header, size, kBankMagic, fxId, fxVersion, count);
    return put(header, kBankProgramsOffset);
}

bool PresetWriter::putChunkRecord(const char* header, int headerSize, const void* chunk, qint64 chunkSize) {
    if (!put(header, headerSize))
        return false;
    // An empty chunk ends with its header. Skipping put also keeps a null chunk pointer away from
    // the device.
    return chunkSize == 0 || put(static_cast<const char*>(chunk), chunkSize);
}

bool PresetWriter::put(const char* data, qint64 size) {
    return device != nullptr && device->write(data, size) == size;
}
