#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>

// The one description of the preset record layouts (.fxp / .fxb) that the writer and the reader share.
namespace PresetFormat {

constexpr int kMagicSize = 4;
constexpr int kFieldSize = 4;
constexpr char kChunkMagic[] = "CcnK";
constexpr char kProgramMagic[] = "FxCk";
constexpr char kProgramChunkMagic[] = "FPCh";
constexpr char kBankMagic[] = "FxBk";
constexpr char kBankChunkMagic[] = "FBCh";
constexpr std::int32_t kFormatVersion = 1;
// The program number every program file of the window carries.
constexpr int kProgramFileNumber = 1;

// Offsets shared by every record kind.
constexpr int kChunkMagicOffset = 0;
constexpr int kByteSizeOffset = 4;
constexpr int kFormatMagicOffset = 8;
constexpr int kFormatVersionOffset = 12;
constexpr int kIdOffset = 16;
constexpr int kPluginVersionOffset = 20;
// Parameter count in a program record, program count in a bank record.
constexpr int kCountOffset = 24;
// The byte size field counts the bytes after it.
constexpr int kByteSizeEnd = kByteSizeOffset + kFieldSize;

// Program records ("FxCk", "FPCh").
constexpr int kProgramNameOffset = 28;
constexpr int kProgramNameSize = 28;
constexpr int kProgramValuesOffset = kProgramNameOffset + kProgramNameSize;
constexpr int kValueSize = 4;
constexpr int kProgramChunkSizeOffset = kProgramValuesOffset;
constexpr int kProgramChunkOffset = kProgramChunkSizeOffset + kFieldSize;

// Bank records ("FxBk", "FBCh").
constexpr int kBankReservedOffset = 28;
constexpr int kBankReservedSize = 128;
constexpr int kBankProgramsOffset = kBankReservedOffset + kBankReservedSize;
constexpr int kBankChunkSizeOffset = kBankProgramsOffset;
constexpr int kBankChunkOffset = kBankChunkSizeOffset + kFieldSize;

// Names given to generated programs: the prefix, then the program number in decimal.
constexpr char kProgramNamePrefix[] = "OXL ";
constexpr char kChunkProgramNamePrefix[] = "Oxlumen ";

// The four bytes of value, most significant first.
inline void writeInt32BE(char* out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    out[0] = static_cast<char>((bits >> 24) & 0xFF);
    out[1] = static_cast<char>((bits >> 16) & 0xFF);
    out[2] = static_cast<char>((bits >> 8) & 0xFF);
    out[3] = static_cast<char>(bits & 0xFF);
}

// The IEEE single representation of value, sign and exponent byte first.
inline void writeFloatBE(char* out, float value) {
    static_assert(sizeof(float) == sizeof(std::uint32_t), "preset values are 32-bit floats");
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeInt32BE(out, static_cast<std::int32_t>(bits));
}

// The ID field: the UTF-8 bytes of fxId, cut or zero-padded to four, so that the reader's decoding
// gives fxId back for every ID of up to four one-byte characters.
inline void writeFxId(char* out, const QString& fxId) {
    const QByteArray bytes = fxId.toUtf8();
    const int used = std::min<int>(bytes.size(), kFieldSize);
    std::memset(out, 0, kFieldSize);
    std::memcpy(out, bytes.constData(), static_cast<std::size_t>(used));
}

// The program name field: prefix and decimal number, then zero bytes to the field's end.
inline void writeProgramName(char* out, const char* prefix, int number) {
    const QByteArray name = QByteArray(prefix) + QByteArray::number(number);
    const int used = std::min<int>(name.size(), kProgramNameSize);
    std::memset(out, 0, kProgramNameSize);
    std::memcpy(out, name.constData(), static_cast<std::size_t>(used));
}

} // namespace PresetFormat
