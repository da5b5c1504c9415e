#pragma once

#include <QVector>

#include <cstdint>
#include <vector>

// The fingerprints of the programs kept so far, which every new program is compared with (--keep
// distinct): stored as 16-bit steps of kStepDb in one block, 480 bytes a program (a million cost 480 MB),
// where floats in lists of their own cost over twice that. Both sides of a comparison are rounded to the
// steps, so a near-copy is judged as on the floats but for distances within about kStepDb of the limit.
class FingerprintSet {
public:
    static constexpr double kStepDb = 1.0 / 128.0;

    void append(const QVector<float>& fingerprint);
    int size() const { return count; }
    // Whether a fingerprint kept is nearer than Fingerprint::kNearCopyDistance; false for one of another
    // size than those kept, as Fingerprint::distance has it.
    bool hasNearCopy(const QVector<float>& fingerprint) const;

private:
    static std::vector<std::int16_t> steps(const QVector<float>& fingerprint);

    int values = 0; // per fingerprint
    int count = 0;
    std::vector<std::vector<std::int16_t>> blocks;
};
