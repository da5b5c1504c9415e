#pragma once

#include "match/MatchTypes.h"

class MatchLevels;

// The last of a search's budget, from its best: each continuous parameter alone at the ends of its range
// (and, to fill the batch, at points between them) and each stepped one at every level, then a polish along
// single parameters with a small line search each; when no end improved alone, a few of the points tried
// are polished with their parameter held, for a switch whose other side suits other values of the rest.
// Every batch is rounded up to a multiple of width, the search's own batch width, when the budget has room.
class MatchPolish {
public:
    // A batch of `batch` renders done, leaving the polish at now.
    using Report = std::function<void(const MatchStanding& now, int batch)>;

    // from polished until budget renders are spent; the best found, or evaluate's failure.
    static Result<MatchStanding> run(const MatchStanding& from, int budget, int width,
                                     const MatchLevels& levels, const MatchEvaluate& evaluate,
                                     const Report& report);
};
