#pragma once

#include <QString>

#include <algorithm>
#include <functional>
#include <vector>

// The search for the values whose sound is nearest a target: CMA-ES (pagmo's), bounded to the box
// [0, 1]^n, from the nearest of the start, its alternatives, the box's centre and a spread of random
// points, for as long as it keeps improving; when it has converged or stalls for long, it restarts from a
// fresh random point with twice the population (IPOP). The last of the budget goes to MatchPolish (the
// ends of each parameter's range, then a polish of the best along single parameters). Every batch is handed
// whole to the evaluator, which may render its candidates in parallel, and the batches are filled to a
// multiple of the workers; the search is a function of the seed, the workers and the distances alone.
class MatchSearch {
public:
    struct Options {
        std::vector<double> start; // the first mean, one value per moving parameter, in [0, 1]
        // Rendered with the start; the first run starts from the nearest of them all.
        std::vector<std::vector<double>> alternatives;
        double sigma = 0.3; // the first run's first step size
        int budget = 2000;  // renders, the start's included
        unsigned seed = 0;
        // Render the box's centre and a spread of random points (a sixteenth of the budget) with the
        // start, as more places to start from; off when the start is a preset to search around.
        bool centre = true;
        // Renders the evaluator makes at once. Each run's population and the batches of the probe and the
        // polish are rounded up to a multiple of it when the budget has room, so that no
        // worker idles while a batch is rendered.
        int parallel = 1;
    };
    // The distances of candidates, in order; false stops the search (error set).
    using Evaluate = std::function<bool(const std::vector<std::vector<double>>& candidates,
                                        std::vector<double>* distances, QString* error)>;
    struct Generation {
        int renders = 0;   // spent so far
        double best = 0.0; // the best distance so far
        double seconds = 0.0;
        int population = 0;  // this generation's size (it doubles at each restart)
        bool polish = false; // a step of the last polish: the ends tried, or one move along each parameter
    };
    using Progress = std::function<void(const Generation&)>;
    struct Result {
        std::vector<double> best;
        double bestDistance = 0.0;
        double startDistance = 0.0;
        int renders = 0;
        int restarts = 0;
        std::vector<Generation> generations;
    };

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

    // False with the error when evaluate stopped it, or the optimiser refused the problem.
    static bool run(const Options& options, const Evaluate& evaluate, const Progress& progress,
                    Result* result, QString* error);
};
