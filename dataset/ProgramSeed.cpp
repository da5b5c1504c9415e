/*
 * Chains three mixing rounds, one per input, so swapping the program and attempt numbers leads to
 * a different chain.
 */
#include "dataset/ProgramSeed.h"

#include <cstdint>

namespace {
constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kMixA = 0xBF58476D1CE4E5B9ull;
constexpr std::uint64_t kMixB = 0x94D049BB133111EBull;
constexpr std::uint64_t kSeedMask = 0x7FFFFFFFull;

std::uint64_t mix(std::uint64_t x) {
    x = (x ^ (x >> 30)) * kMixA;
    x = (x ^ (x >> 27)) * kMixB;
    return x ^ (x >> 31);
}
} // namespace

int ProgramSeed::derive(int runSeed, int program, int attempt) {
    // The cast through 32 bits prevents sign extension: -1 enters as 4294967295.
    std::uint64_t x = mix(std::uint64_t(std::uint32_t(runSeed)) + kGolden);
    x = mix(x + std::uint64_t(std::uint32_t(program)) * kGolden);
    x = mix(x + std::uint64_t(std::uint32_t(attempt)) * kGolden);
    // The mask keeps the result non-negative.
    return int(x & kSeedMask);
}
