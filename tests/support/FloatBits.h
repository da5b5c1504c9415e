#pragma once

#include <QtGlobal>

#include <cstring>

// A number's bits, so that a comparison tells -0 from 0 and sees every NaN and rounding step.
inline quint32 bitsOf(float value) {
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
inline quint64 bitsOf(double value) {
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
