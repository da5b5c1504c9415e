#include "match/MatchLevels.h"

#include <algorithm>
#include <cmath>

MatchLevels::MatchLevels(std::vector<std::vector<double>> levels) : of(std::move(levels)) {
    for (std::vector<double>& l : of)
        std::sort(l.begin(), l.end());
}

double MatchLevels::snap(size_t j, double v) const {
    if (!stepped(j))
        return v;
    const std::vector<double>& l = of[j];
    const auto above = std::lower_bound(l.begin(), l.end(), v);
    if (above == l.begin())
        return l.front();
    if (above == l.end())
        return l.back();
    const double below = *(above - 1);
    // A tie goes to the lower level, so that a value and its snap agree on every machine.
    return *above - v < v - below ? *above : below;
}

std::vector<double> MatchLevels::snapped(std::vector<double> x) const {
    for (size_t j = 0; j < x.size(); ++j)
        x[j] = snap(j, x[j]);
    return x;
}
