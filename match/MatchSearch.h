#pragma once

#include "match/MatchTypes.h"

// The search for the point whose sound is nearest a target: runs of pagmo's CMA-ES bounded to the box
// [0, 1]^n side by side, from distinct good points of a first batch (the start, its alternatives, the box's
// centre and a spread of random points); a run that converges or stalls restarts from a random point with
// twice its population (IPOP), and the last of the budget goes to MatchPolish. Stepped parameters are
// rendered at their nearest levels. Every batch's size follows from the budget and the parameter count
// alone, and each is handed whole to the evaluator: the search is a function of the seed and the
// distances, whatever renders them.
class MatchSearch {
public:
    // The first population size of a run for n moving parameters: 4 + floor(3 ln n), at least pagmo's 5,
    // and at least 16 when the budget has room for enough generations of 16.
    static int populationSize(int n, int budget = 0);
    // The runs side by side of the population for n moving parameters and the budget: as many as leave each
    // of them enough generations to converge, from 1 to a few.
    static int runsSideBySide(int n, int population, int budget);
    // The fewest renders a search can do: the first batch (the start, its alternatives and the centre) and
    // one generation.
    static int smallestBudget(int n, bool centre, int alternatives = 0);
    // The random points rendered with the start: a sixteenth of the budget when centre is on, within what
    // the smallest budget leaves.
    static int spreadSize(int n, int budget, bool centre, int alternatives = 0);

    // Fails when evaluate fails or the optimiser refuses the problem.
    static Result<MatchResult> run(const MatchOptions& options, const MatchEvaluate& evaluate,
                                   const MatchProgress& progress);
};
