#pragma once

#include <QString>

#include <vector>

// Distances that cost nothing to compute: a bowl around 0.3 in every parameter, the squared distance from
// there. A match search's evaluator, for the search on its own.
inline bool distanceBowl(const std::vector<std::vector<double>>& xs, std::vector<double>* ds, QString*) {
    ds->clear();
    for (const auto& x : xs) {
        double s = 0.0;
        for (double v : x)
            s += (v - 0.3) * (v - 0.3);
        ds->push_back(s);
    }
    return true;
}
