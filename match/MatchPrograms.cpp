/*
 * Keeps evaluated programs in the order they came and picks the best of them by distance, passing
 * over near-copies of those already picked.
 */
#include "match/MatchPrograms.h"

#include "curate/Fingerprint.h"
#include "worker/FreshRender.h"

#include <algorithm>

void MatchPrograms::add(const MatchProgram& program) {
    programs.append(program);
}

void MatchPrograms::addLost(const MatchProgram& program, const QString& reason) {
    if (++lostCount == 1)
        firstLossReason = reason;
    programs.append(program);
}

QVector<MatchProgram> MatchPrograms::bestDistinct(int k) const {
    QVector<MatchProgram> sorted = programs;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const MatchProgram& a, const MatchProgram& b) { return a.distance < b.distance; });
    QVector<MatchProgram> chosen;
    for (const MatchProgram& p : sorted) {
        // The list is sorted, so nothing after the stop is nearer. With k 2 and distances 0.1, 0.2
        // (a near-copy of the first) and 0.3, the first and third are chosen.
        if (chosen.size() >= k || p.distance >= FreshRender::kWorstDistance)
            break;
        const bool near = std::any_of(chosen.begin(), chosen.end(), [&p](const MatchProgram& other) {
            return Fingerprint::distance(p.fingerprint, other.fingerprint) < Fingerprint::kNearCopyDistance;
        });
        if (!near)
            chosen.append(p);
    }
    return chosen;
}
