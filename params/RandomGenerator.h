#pragma once

#include <cstdint>
#include <functional>

// The program's uniform and bell-shaped draws over a 15-bit raw generator.
class RandomGenerator {
public:
    // Yields raw draws; every value must lie in 0..kRawMax.
    using RawSource = std::function<int()>;

    static constexpr int kRawMax = 32767;
    // The divisor of every fraction: the literal, so that both ends of [0, 1] are reachable.
    static constexpr double kRawDivisor = 32767.0;

    // Seeds the built-in generator, which draws the same sequence for a seed on every platform.
    explicit RandomGenerator(int seed);
    // Takes every raw draw from source instead, so that a caller can script the draws.
    explicit RandomGenerator(RawSource source);

    // Inline: the preset writers call it once per parameter and program, millions of times per bank.
    float uniform(float a, float b) {
        const float u = float(double(raw()) / kRawDivisor);
        const float d = b - a;
        // Separate statements keep the product and the sum each rounded to single precision.
        const float scaled = u * d;
        return scaled + a;
    }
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
