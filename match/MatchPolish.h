#pragma once

#include "match/MatchTypes.h"

// The last of a search's budget, from its best: each parameter alone at the ends of its range (and, to
// fill the workers, at points between them), then a polish along single parameters with a small line
// search each; when no end improved alone, a few of the ends tried are polished with their parameter held,
// for a switch whose other side suits other values of the rest. Every batch is rounded up to a multiple of
// the parallel renders when the budget has room.
class MatchPolish {
public:
    // A batch of `batch` renders done, leaving the polish at now.
    using Report = std::function<void(const MatchStanding& now, int batch)>;

    // from polished until budget renders are spent; the best found, or evaluate's failure.
    static Result<MatchStanding> run(const MatchStanding& from, int budget, int parallel,
                                     const MatchEvaluate& evaluate, const Report& report);
};
