#pragma once

#include <cstdint>
#include <functional>

// The program's uniform and bell-shaped draws over a 15-bit raw generator.
class RandomGenerator {
public:
    // Yields raw draws; every value must lie in 0..kRawMax.
    using RawSource = std::function<int()>;

    static constexpr int kRawMax = 32767;
    // The largest of the seeds that draw sequences of their own. A draw shows bits 16 to 30 of the state,
    // and seeds differing in bit 31 alone stay so through every step (the multiplier is odd), so seed
    // s + 2^31 draws what s draws; 0 to 2^31 - 1 all differ.
    static constexpr int kMaxSeed = 0x7FFFFFFF;
    // The divisor of every fraction: the literal, so that both ends of [0, 1] are reachable.
    static constexpr double kRawDivisor = 32767.0;

    // Seeds the built-in generator, which draws the same sequence for a seed on every platform.
    explicit RandomGenerator(int seed);
    // Takes every raw draw from source instead, so that a caller can script the draws.
    explicit RandomGenerator(RawSource source);

    // Inline: the preset writers call it once per parameter and program, millions of times per bank.
    float uniform(float a, float b) { return uniformOf(raw(), a, b); }
    // The fraction r / 32767 in single precision, computed in double precision.
    static float fraction(int r) { return float(double(r) / kRawDivisor); }
    // The uniform value between a and b that the raw draw r gives.
    static float uniformOf(int r, float a, float b) { return uniformFromFraction(fraction(r), a, b); }
    static float uniformFromFraction(float u, float a, float b) {
        const float d = b - a;
        // Separate statements keep the product and the sum each rounded to single precision.
        const float scaled = u * d;
        return scaled + a;
    }
    double exponential(double rate);
    double standardNormal();
    float normal(float mid, float dev);

    // One raw draw, 0..kRawMax.
    int raw() { return scripted ? scripted() : builtInRaw(); }
    // Whether the draws come from a scripted source rather than the built-in generator.
    bool isScripted() const { return bool(scripted); }

    // The built-in generator as a value: a loop that asked isScripted once takes it out, draws from its own
    // copy (kept in a register rather than in this object) and puts it back.
    class BuiltIn {
    public:
        explicit BuiltIn(std::uint32_t state) : state(state) {}
        int next() {
            state = state * kMultiplier + kIncrement;
            return int((state >> 16) & kRawMask);
        }

    private:
        friend class RandomGenerator;
        std::uint32_t state;
    };
    BuiltIn builtIn() const { return BuiltIn(state); }
    void setBuiltIn(BuiltIn generator) { state = generator.state; }

    // fraction(r) for every raw draw r, made once: a look-up in a loop costs less than the division, and
    // gives the same bits.
    static const float* fractions();

private:
    // The linear congruential step of the Windows C runtime's rand(), whose draws span 0..32767.
    static constexpr std::uint32_t kMultiplier = 214013u;
    static constexpr std::uint32_t kIncrement = 2531011u;
    static constexpr std::uint32_t kRawMask = 0x7FFFu;

    int builtInRaw() {
        BuiltIn generator = builtIn();
        const int r = generator.next();
        setBuiltIn(generator);
        return r;
    }

    std::uint32_t state = 0;
    RawSource scripted;
};
