/*
 * Decodes the bytes of a preset file into a PresetContents. parse tests the outer magic, picks the
 * kind from the format magic and reads the shared header fields; value kinds then go through
 * readValueProgram, once for a program and in a loop for a bank, and chunk kinds through
 * readChunk. intAt and nameAt check no bounds, so the length has to be tested before they are
 * called. The result is built in a local and handed over only on success, so a failed parse leaves
 * the caller's contents as they were.
 */
#include "preset/PresetContents.h"

#include "preset/FxHeaderStruct.h"
#include "preset/PresetFormat.h"

#include <cstring>

using namespace PresetFormat;

namespace {

// Tests the length first, so a magic that would run past the end counts as absent.
bool magicAt(const QByteArray& bytes, int offset, const char* magic) {
    return bytes.size() >= offset + kMagicSize &&
           std::memcmp(bytes.constData() + offset, magic, kMagicSize) == 0;
}

qint32 intAt(const QByteArray& bytes, int offset) {
    return readInt32BE(bytes.constData() + offset);
}

// A name that fills its field has no terminating zero, so the search stops at the field's end and
// the full size is taken.
QString nameAt(const QByteArray& bytes, int offset) {
    const char* field = bytes.constData() + offset;
    const void* end = std::memchr(field, 0, kProgramNameSize);
    const int size =
        end != nullptr ? static_cast<int>(static_cast<const char*>(end) - field) : kProgramNameSize;
    return QString::fromLatin1(field, size);
}

// Reads one "FxCk" record at offset; its end in *next.
bool readValueProgram(const QByteArray& bytes, int offset, PresetContents::Program* program, int* numParams,
                      int* next) {
    if (bytes.size() < offset + kProgramValuesOffset ||
        !magicAt(bytes, offset + kChunkMagicOffset, kChunkMagic) ||
        !magicAt(bytes, offset + kFormatMagicOffset, kProgramMagic))
        return false;
    const qint32 count = intAt(bytes, offset + kCountOffset);
    // Computed in 64 bits because count is still unchecked: a damaged field of 2147483647 times
    // the value size can overflow an int.
    const qint64 end = offset + kProgramValuesOffset + qint64(count) * kValueSize;
    if (count < 0 || count > kMaxParameterCount || end > bytes.size())
        return false;
    program->name = nameAt(bytes, offset + kProgramNameOffset);
    program->values.resize(count);
    const char* values = bytes.constData() + offset + kProgramValuesOffset;
    for (int i = 0; i < count; ++i) {
        // A float is stored as its big-endian bit pattern: the bytes 3F 80 00 00 give the bits
        // 0x3F800000, which memcpy carries over as 1.0.
        const quint32 bits = static_cast<quint32>(readInt32BE(values + i * kValueSize));
        float value;
        std::memcpy(&value, &bits, sizeof value);
        program->values[i] = value;
    }
    *numParams = count;
    *next = static_cast<int>(end);
    return true;
}

// The chunk whose size field is at sizeOffset and whose bytes follow it.
bool readChunk(const QByteArray& bytes, int sizeOffset, QByteArray* chunk) {
    if (bytes.size() < sizeOffset + kFieldSize)
        return false;
    const qint32 size = intAt(bytes, sizeOffset);
    // A size of zero or of exactly the bytes left is accepted, and bytes after the chunk are
    // ignored.
    if (size < 0 || qint64(sizeOffset) + kFieldSize + size > bytes.size())
        return false;
    *chunk = bytes.mid(sizeOffset + kFieldSize, size);
    return true;
}

} // namespace

PresetContents::Status PresetContents::parse(const QByteArray& bytes, PresetContents* contents) {
    if (!magicAt(bytes, kChunkMagicOffset, kChunkMagic))
        return Status::NotPreset;
    // Must come before the kind is chosen: magicAt reports a file that is too short as a mismatch,
    // which would end as ForeignKind instead of Damaged.
    if (bytes.size() < kFormatMagicOffset + kMagicSize)
        return Status::Damaged;

    PresetContents parsed;
    if (magicAt(bytes, kFormatMagicOffset, kProgramMagic))
        parsed.kind = Kind::Program;
    else if (magicAt(bytes, kFormatMagicOffset, kProgramChunkMagic))
        parsed.kind = Kind::ProgramChunk;
    else if (magicAt(bytes, kFormatMagicOffset, kBankMagic))
        parsed.kind = Kind::Bank;
    else if (magicAt(bytes, kFormatMagicOffset, kBankChunkMagic))
        parsed.kind = Kind::BankChunk;
    else
        return Status::ForeignKind;
    if (bytes.size() < kCountOffset + kFieldSize)
        return Status::Damaged;
    parsed.fxId = fxIdFromBytes(bytes.constData() + kIdOffset);
    parsed.fxVersion = intAt(bytes, kPluginVersionOffset);

    switch (parsed.kind) {
    case Kind::Program: {
        Program program;
        int next = 0;
        if (!readValueProgram(bytes, 0, &program, &parsed.numParams, &next))
            return Status::Damaged;
        parsed.programs.append(program);
        break;
    }
    case Kind::ProgramChunk: {
        // nameAt checks no length, so the bytes up to the chunk's size field must exist before the
        // name is read.
        if (bytes.size() < kProgramChunkSizeOffset)
            return Status::Damaged;
        parsed.numParams = intAt(bytes, kCountOffset);
        parsed.programs.append(Program{nameAt(bytes, kProgramNameOffset), {}});
        if (!readChunk(bytes, kProgramChunkSizeOffset, &parsed.chunk))
            return Status::Damaged;
        break;
    }
    case Kind::Bank: {
        parsed.numPrograms = intAt(bytes, kCountOffset);
        // Each program record is at least its header long, which bounds a damaged count.
        if (parsed.numPrograms < 0 ||
            qint64(parsed.numPrograms) * kProgramValuesOffset > bytes.size() - kBankProgramsOffset)
            return Status::Damaged;
        int offset = kBankProgramsOffset;
        for (int p = 0; p < parsed.numPrograms; ++p) {
            Program program;
            int numParams = 0;
            // offset goes in by value and comes back as the end of this record, where the next one
            // starts.
            if (!readValueProgram(bytes, offset, &program, &numParams, &offset))
                return Status::Damaged;
            // The first program sets the parameter count for the bank: counts of 8, 8 and 7 end as
            // Damaged at the third. An empty bank keeps 0.
            if (p == 0)
                parsed.numParams = numParams;
            else if (numParams != parsed.numParams)
                return Status::Damaged;
            parsed.programs.append(program);
        }
        break;
    }
    case Kind::BankChunk:
        parsed.numPrograms = intAt(bytes, kCountOffset);
        if (parsed.numPrograms < 0 || !readChunk(bytes, kBankChunkSizeOffset, &parsed.chunk))
            return Status::Damaged;
        break;
    }
    *contents = parsed;
    return Status::Ok;
}

QString PresetContents::problem(Status status) {
    switch (status) {
    case Status::Ok:
        return QString();
    case Status::NotPreset:
        return QStringLiteral("not a preset file");
    case Status::ForeignKind:
        return QStringLiteral("not a program or bank of a known kind");
    case Status::Damaged:
        return QStringLiteral("damaged (ends early, or a size or count does not fit)");
    }
    // The switch has no default, so a compiler can warn about an unhandled Status; this return
    // serves values outside the enumeration.
    return QString();
}
