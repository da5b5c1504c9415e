#pragma once

#include "match/MatchSearch.h"

#include <functional>

// The last of a match's budget, from the best the CMA-ES runs found: each parameter alone at the ends of
// its range (and, to fill the workers, at points between them), then a polish of the best along single
// parameters with a small line search per parameter; when no end improved alone, a few of the ends tried
// are polished with their parameter held, for a switch whose other side suits other values of the rest.
// Every batch is rounded up to a multiple of the parallel renders when the budget has room.
class MatchPolish {
public:
    // A batch of renders done (polish marks it as the polish's).
    using Report = std::function<void(int renders, bool polish)>;

    // Spends what is left of budget on r; false with the error when evaluate stopped it.
    static bool run(int budget, int parallel, const MatchSearch::Evaluate& evaluate, const Report& report,
                    MatchSearch::Result* r, QString* error);
};
