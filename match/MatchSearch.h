#pragma once

#include "match/MatchTypes.h"

// The search for the point whose sound is nearest a target: pagmo's CMA-ES bounded to the box [0, 1]^n,
// from the nearest of the start, its alternatives, the box's centre and a spread of random points; a run
// that converges or stalls restarts from a random point with twice the population (IPOP), and the last of
// the budget goes to MatchPolish. Every batch is handed whole to the evaluator, so the search is a function
// of the seed, the parallel renders and the distances alone.
class MatchSearch {
public:
    // The first population size for n moving parameters: 4 + floor(3 ln n), at least pagmo's 5.
    static int populationSize(int n);
    // populationSize(n) rounded up to a multiple of parallel.
    static int roundedPopulation(int n, int parallel);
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
