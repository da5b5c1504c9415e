/*
 * Appends fields to one growing array. The methods return the object, so a record is written as a
 * chain of calls, in file order, and then taken from bytes.
 */
#pragma once

#include <QByteArray>

#include <cstdint>
#include <cstring>

// Builds expected preset bytes field by field, independently of the code under test.
class PresetBytes {
public:
    PresetBytes& text(const char* s) {
        bytes.append(s, static_cast<int>(std::strlen(s)));
        return *this;
    }
    PresetBytes& be32(std::uint32_t v) {
        // Highest byte first: 0x01020304 is appended as 01 02 03 04.
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.append(static_cast<char>((v >> shift) & 0xFFu));
        return *this;
    }
    PresetBytes& f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return be32(bits);
    }
    // A 28-byte program name field.
    PresetBytes& name(const QByteArray& n) {
        // Appended whole, so n must fit in 28 bytes; 8 bytes get 20 zeros.
        bytes.append(n);
        return zeros(28 - n.size());
    }
    PresetBytes& zeros(int count) {
        bytes.append(QByteArray(count, '\0'));
        return *this;
    }
    PresetBytes& raw(const QByteArray& b) {
        bytes.append(b);
        return *this;
    }

    QByteArray bytes;
};
