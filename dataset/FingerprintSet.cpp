/*
 * Turns fingerprints into 16-bit whole steps and keeps them end to end in one flat array, so that
 * the search for a near-copy is a linear scan in integer arithmetic. The first fingerprint
 * appended fixes the length of all later ones.
 */
#include "dataset/FingerprintSet.h"

#include "dataset/Fingerprint.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::vector<std::int16_t> FingerprintSet::steps(const QVector<float>& fingerprint) {
    std::vector<std::int16_t> out(std::size_t(fingerprint.size()));
    constexpr double lowest = std::numeric_limits<std::int16_t>::min();
    constexpr double highest = std::numeric_limits<std::int16_t>::max();
    for (int i = 0; i < fingerprint.size(); ++i) {
        // Infinities and NaN take the lowest step and finite values outside 16 bits are held at
        // the ends, because converting them as they are would be undefined.
        const double step = std::isfinite(fingerprint[i]) ? std::round(fingerprint[i] / kStepDb) : lowest;
        out[std::size_t(i)] = std::int16_t(std::clamp(step, lowest, highest));
    }
    return out;
}

void FingerprintSet::append(const QVector<float>& fingerprint) {
    // Another length is ignored, since entry k is found at k * values.
    if (fingerprint.isEmpty() || (count > 0 && fingerprint.size() != values))
        return;
    values = fingerprint.size();
    const std::vector<std::int16_t> s = steps(fingerprint);
    stored.insert(stored.end(), s.begin(), s.end());
    ++count;
}

bool FingerprintSet::hasNearCopy(const QVector<float>& fingerprint) const {
    if (count == 0 || fingerprint.size() != values)
        return false;
    const std::vector<std::int16_t> s = steps(fingerprint);
    // Near when the sum of squared differences, in steps, is below the limit's: the RMS below the distance.
    const double limit = Fingerprint::kNearCopyDistance / kStepDb;
    // Sums are whole, so rounding up keeps the strict comparison exact: for 7.2 the limit becomes
    // 8, and 7 passes while 8 does not.
    const std::int64_t below = std::int64_t(std::ceil(limit * limit * values));
    for (int k = 0; k < count; ++k) {
        const std::int16_t* other = stored.data() + std::size_t(k) * std::size_t(values);
        std::int64_t sum = 0;
        for (int i = 0; i < values; ++i) {
            // A difference can reach 65535, whose square needs 64 bits.
            const std::int32_t d = std::int32_t(s[std::size_t(i)]) - std::int32_t(other[i]);
            sum += std::int64_t(d) * d;
        }
        if (sum < below)
            return true;
    }
    return false;
}
