#include "params/RandomGenerator.h"

#include <array>
#include <cmath>
#include <utility>

namespace {
// sqrt(2/pi) and sqrt(2e/pi): their quotient turns exp(x - x*x/2) into exp(-(x - 1)^2 / 2).
constexpr double kSqrtTwoOverPi = 0.7978845608028654;
constexpr double kSqrtTwoEOverPi = 1.315489246958914;
} // namespace

RandomGenerator::RandomGenerator(int seed) : state(std::uint32_t(seed)) {
    // Made with the generator, so that the first bank does not pay for it.
    fractions();
}

const float* RandomGenerator::fractions() {
    static const std::array<float, kRawMax + 1> table = [] {
        std::array<float, kRawMax + 1> all{};
        for (int r = 0; r <= kRawMax; ++r)
            all[std::size_t(r)] = fraction(r);
        return all;
    }();
    return table.data();
}

RandomGenerator::RandomGenerator(RawSource source) : scripted(std::move(source)) {}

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
