#pragma once

#include "core/Result.h"

#include <vector>

// Distances that cost nothing to compute: a bowl around 0.3 in every parameter, the squared distance from
// there. A match search's evaluator, for the search on its own.
constexpr double kBowlCentre = 0.3;

inline Result<std::vector<double>> distanceBowl(const std::vector<std::vector<double>>& xs) {
    std::vector<double> ds;
    for (const auto& x : xs) {
        double s = 0.0;
        for (double v : x)
            s += (v - kBowlCentre) * (v - kBowlCentre);
        ds.push_back(s);
    }
    return ds;
}
