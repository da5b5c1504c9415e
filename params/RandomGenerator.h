#pragma once

#include <cstdint>
#include <functional>

// The program's uniform and bell-shaped draws over a 15-bit raw generator.
class RandomGenerator {
public:
    // Yields raw draws; every value must lie in 0..kRawMax.
    using RawSource = std::function<int()>;

    static constexpr int kRawMax = 32767;

    // Seeds the built-in generator, which draws the same sequence for a seed on every platform.
    explicit RandomGenerator(int seed);
    // Takes every raw draw from source instead, so that a caller can script the draws.
    explicit RandomGenerator(RawSource source);

    float uniform(float a, float b);
    double exponential(double rate);
    double standardNormal();
    float normal(float mid, float dev);

    // One raw draw, 0..kRawMax.
    int raw() {
        if (scripted)
            return scripted();
        state = state * kMultiplier + kIncrement;
        return int((state >> 16) & kRawMask);
    }

private:
    // The linear congruential step of the Windows C runtime's rand(), whose draws span 0..32767.
    static constexpr std::uint32_t kMultiplier = 214013u;
    static constexpr std::uint32_t kIncrement = 2531011u;
    static constexpr std::uint32_t kRawMask = 0x7FFFu;

    std::uint32_t state = 0;
    RawSource scripted;
};
