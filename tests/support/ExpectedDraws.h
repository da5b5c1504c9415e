#pragma once

#include <cstdint>

// The window's raw generator, rebuilt independently of the code under test: the Windows C runtime's step,
// 15 bits of the state, as fractions of 32767.
class ExpectedDraws {
public:
    explicit ExpectedDraws(std::uint32_t seed) : state(seed) {}
    float uniform01() {
        state = state * 214013u + 2531011u;
        const int raw = int((state >> 16) & 0x7FFFu);
        return float(double(raw) / 32767.0);
    }

private:
    std::uint32_t state;
};
