#include "curate/FingerprintSet.h"

#include "curate/Fingerprint.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Fingerprints are stored in blocks of this many, so that growing never copies (and briefly doubles) them
// all.
constexpr int kBlockPrints = 4096;
} // namespace

std::vector<std::int16_t> FingerprintSet::steps(const QVector<float>& fingerprint) {
    std::vector<std::int16_t> out(std::size_t(fingerprint.size()));
    constexpr double lowest = std::numeric_limits<std::int16_t>::min();
    constexpr double highest = std::numeric_limits<std::int16_t>::max();
    for (int i = 0; i < fingerprint.size(); ++i) {
        const double step = std::isfinite(fingerprint[i]) ? std::round(fingerprint[i] / kStepDb) : lowest;
        out[std::size_t(i)] = std::int16_t(std::clamp(step, lowest, highest));
    }
    return out;
}

void FingerprintSet::append(const QVector<float>& fingerprint) {
    if (fingerprint.isEmpty() || (count > 0 && fingerprint.size() != values))
        return;
    values = fingerprint.size();
    if (count % kBlockPrints == 0) {
        blocks.emplace_back();
        blocks.back().reserve(std::size_t(kBlockPrints) * std::size_t(values));
    }
    const std::vector<std::int16_t> s = steps(fingerprint);
    blocks.back().insert(blocks.back().end(), s.begin(), s.end());
    ++count;
}

bool FingerprintSet::hasNearCopy(const QVector<float>& fingerprint) const {
    if (count == 0 || fingerprint.size() != values)
        return false;
    const std::vector<std::int16_t> s = steps(fingerprint);
    // Near when the sum of squared differences, in steps, is below the limit's: the RMS below the distance.
    // Squares and sums of steps are exact in doubles, and most programs are far from each other within
    // the first stretch of time, so the sum is checked after each.
    const double limit = Fingerprint::kNearCopyDistance / kStepDb;
    const double below = std::ceil(limit * limit * values);
    const int stretch = std::max(1, values / Fingerprint::kSegments);
    for (const std::vector<std::int16_t>& block : blocks) {
        const std::size_t prints = block.size() / std::size_t(values);
        for (std::size_t k = 0; k < prints; ++k) {
            const std::int16_t* other = block.data() + k * std::size_t(values);
            double sum = 0.0;
            for (int from = 0; from < values && sum < below; from += stretch) {
                const int to = std::min(values, from + stretch);
                for (int i = from; i < to; ++i) {
                    const double d = double(s[std::size_t(i)]) - double(other[i]);
                    sum += d * d;
                }
            }
            if (sum < below)
                return true;
        }
    }
    return false;
}
