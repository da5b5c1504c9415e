#pragma once

#include "core/Result.h"

#include <QString>

#include <functional>
#include <vector>

// What the search and its polish share: a point is one value in [0, 1] per moving parameter.

struct MatchOptions {
    std::vector<double> start; // the first mean
    // Rendered with the start; the first run starts from the nearest of them all.
    std::vector<std::vector<double>> alternatives;
    double sigma = 0.3; // the first run's first step size
    int budget = 2000;  // renders, the start's included
    unsigned seed = 0;
    // Render the box's centre and a spread of random points (a sixteenth of the budget) with the start, as
    // more places to start from; off when the start is a preset to search around.
    bool centre = true;
    // Renders the evaluator makes at once. Each run's population and the batches of the probe and the
    // polish are rounded up to a multiple of it when the budget has room, so that no worker idles while a
    // batch is rendered.
    int parallel = 1;
    // Per moving parameter, in the order of start: the values of its levels, ascending from 0 to 1, or
    // empty for a continuous parameter.
    std::vector<std::vector<double>> levels;
};

// One batch of renders done, as the search reports it.
struct MatchGeneration {
    int renders = 0;   // spent so far
    double best = 0.0; // the best distance so far
    double seconds = 0.0;
    int population = 0;  // this batch's size (a run's doubles at each restart)
    bool polish = false; // a step of the last polish: the ends tried, or one move along each parameter
};

// Where a search stands: its best point, that point's distance and the renders spent.
struct MatchStanding {
    std::vector<double> best;
    double bestDistance = 0.0;
    int renders = 0;
};

struct MatchResult : MatchStanding {
    // The best distance of the starting set: the start, its alternatives, the centre and the spread.
    double startDistance = 0.0;
    // Why the search ended before its budget was spent; empty when it was.
    QString unspent;
    int restarts = 0;
    std::vector<MatchGeneration> generations;
};

// The distances of a batch of points, in order; a failure stops the search.
using MatchEvaluate = std::function<Result<std::vector<double>>(const std::vector<std::vector<double>>&)>;
using MatchProgress = std::function<void(const MatchGeneration&)>;
