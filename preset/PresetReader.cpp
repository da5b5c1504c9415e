/*
 * Recognises a preset by its magics and takes three fields from it, reading the device in steps
 * that each decide whether the next is needed. The first step checks the chunk magic, the second
 * the format magic, and the third reads on to the last field wanted. All steps fill one buffer at
 * the file's own offsets, so the PresetFormat offsets index it directly.
 */
#include "preset/PresetReader.h"

#include "preset/FxHeaderStruct.h"
#include "preset/PresetFormat.h"

#include <QBuffer>

#include <cstring>

using namespace PresetFormat;

namespace {

// A value bank's fields are taken from its first program record, which follows the bank header.
constexpr int kBankFirstProgram = kBankProgramsOffset;
constexpr int kProgramFieldsEnd = kCountOffset + kFieldSize;
constexpr int kBankFieldsEnd = kBankFirstProgram + kProgramFieldsEnd;

// Reads exactly count bytes; a device that ends or fails first gives false.
bool readExactly(QIODevice* device, char* out, qint64 count) {
    // A device may hand over fewer bytes than asked for, so reading goes on from where it stopped
    // until count is reached.
    qint64 done = 0;
    while (done < count) {
        const qint64 got = device->read(out + done, count - done);
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

bool magicIs(const char* field, const char* magic) {
    return std::memcmp(field, magic, kMagicSize) == 0;
}

} // namespace

PresetReader::Result PresetReader::read(QIODevice* device) {
    Result result;
    // Sized for the bank case, the longer of the two; a program fills only the front.
    char bytes[kBankFieldsEnd] = {};
    if (device == nullptr || !readExactly(device, bytes, kMagicSize) || !magicIs(bytes, kChunkMagic))
        return result;

    // Set before reading on, so that a file ending inside the format magic is reported as this
    // too.
    result.status = Status::ForeignKind;
    if (!readExactly(device, bytes + kMagicSize, kFormatVersionOffset - kMagicSize))
        return result;
    const char* magic = bytes + kFormatMagicOffset;
    // Where the program record whose fields are taken begins.
    int program = 0;
    if (magicIs(magic, kBankMagic)) {
        program = kBankFirstProgram;
    } else if (!magicIs(magic, kProgramMagic)) {
        if (magicIs(magic, kProgramChunkMagic) || magicIs(magic, kBankChunkMagic))
            result.status = Status::ChunkKind;
        return result;
    }

    // A bank is read through its header into its first program, so a bank holding no program comes
    // out as Truncated.
    const int end = program + kProgramFieldsEnd;
    if (!readExactly(device, bytes + kFormatVersionOffset, end - kFormatVersionOffset)) {
        result.status = Status::Truncated;
        return result;
    }
    result.status = Status::Ok;
    result.fxId = fxIdFromBytes(bytes + program + kIdOffset);
    result.fxVersion = readInt32BE(bytes + program + kPluginVersionOffset);
    result.numParams = readInt32BE(bytes + program + kCountOffset);
    return result;
}

PresetReader::Result PresetReader::read(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return Result{};
    return read(&buffer);
}
