#pragma once

#include <cstddef>
#include <vector>

// The stepped parameters of a search: for each moving parameter the normalised values of its levels, none
// for a continuous one. A point is searched at its stepped parameters' nearest levels.
class MatchLevels {
public:
    MatchLevels() = default;
    explicit MatchLevels(std::vector<std::vector<double>> levels);

    bool stepped(std::size_t j) const { return j < of.size() && !of[j].empty(); }
    const std::vector<double>& levels(std::size_t j) const { return of.at(j); }
    // v at parameter j's nearest level (v itself for a continuous parameter).
    double snap(std::size_t j, double v) const;
    // x with every stepped parameter at its nearest level.
    std::vector<double> snapped(std::vector<double> x) const;

private:
    std::vector<std::vector<double>> of;
};
