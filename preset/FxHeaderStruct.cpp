/*
 * Converts plug-in IDs and big-endian integers between their byte and in-memory forms.
 */
#include "preset/FxHeaderStruct.h"

#include <cstdint>
#include <cstring>

const FxHeaderStruct emptyDescription{};

void idToChars(int id, char out[5]) {
    // Unsigned bits keep the shifts free of sign extension: 0x41424344 gives "ABCD".
    const auto bits = static_cast<std::uint32_t>(id);
    out[0] = static_cast<char>((bits >> 24) & 0xFF);
    out[1] = static_cast<char>((bits >> 16) & 0xFF);
    out[2] = static_cast<char>((bits >> 8) & 0xFF);
    out[3] = static_cast<char>(bits & 0xFF);
    out[4] = 0;
}

QString fxIdFromBytes(const char bytes[4]) {
    int length = 0;
    // Testing the length first stops the scan after four bytes when none is zero.
    while (length < 4 && bytes[length] != 0)
        ++length;
    return QString::fromUtf8(bytes, length);
}

int readInt32BE(const char* p) {
    // Plain char may be signed, and a byte such as 0x80 would then spread ones over the higher
    // bytes.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    const std::uint32_t bits = (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) |
                               (std::uint32_t(u[2]) << 8) | std::uint32_t(u[3]);
    return static_cast<int>(bits);
}
