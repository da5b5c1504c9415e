#include "params/RandomGenerator.h"

#include <cmath>
#include <utility>

namespace {
// The divisor of every fraction: the literal, so that both ends of [0, 1] are reachable.
constexpr double kRawDivisor = 32767.0;
// sqrt(2/pi) and sqrt(2e/pi): their quotient turns exp(x - x*x/2) into exp(-(x - 1)^2 / 2).
constexpr double kSqrtTwoOverPi = 0.7978845608028654;
constexpr double kSqrtTwoEOverPi = 1.315489246958914;
} // namespace

RandomGenerator::RandomGenerator(int seed) : state(std::uint32_t(seed)) {}

RandomGenerator::RandomGenerator(RawSource source) : scripted(std::move(source)) {}

float RandomGenerator::uniform(float a, float b) {
    const float u = float(double(raw()) / kRawDivisor);
    const float d = b - a;
    // Separate statements keep the product and the sum each rounded to single precision.
    const float scaled = u * d;
    return scaled + a;
}

double RandomGenerator::exponential(double rate) {
    const double f = double(raw()) / kRawDivisor;
    return -std::log(f) / rate;
}

double RandomGenerator::standardNormal() {
    double x = 0.0;
    for (;;) {
        x = exponential(1.0);
        const double limit = std::exp(x - (x * x) * 0.5) * kSqrtTwoOverPi / kSqrtTwoEOverPi;
        // An infinite x makes limit NaN, and the comparison false: the infinity is kept.
        if (!(x > limit))
            break;
    }
    if (raw() % 2 == 0)
        x = -x;
    return x + x;
}

float RandomGenerator::normal(float mid, float dev) {
    const double z = standardNormal();
    const double scaled = z * double(dev);
    return float(scaled + double(mid));
}
