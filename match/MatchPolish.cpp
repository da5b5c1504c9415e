#include "match/MatchPolish.h"

#include "match/MatchLevels.h"

#include <algorithm>
#include <cmath>

namespace {
// The polish's first step per parameter: CMA-ES drawn in all directions at once leaves a parameter that
// matters little beside a sharp one (a level beside a pitch) where it was, which a step along that
// parameter alone still improves.
constexpr double kPolishStep = 0.05;
constexpr double kPolishSmallestStep = 1e-4;
// The probe fills its batch with values down to sixty-fourths of each range.
constexpr int kProbeFinestParts = 64;
// The held polish after the polish: this many of the points the probe tried, from steps of kHeldStep: the
// other parameters may have to move far to suit the other side of a switch.
constexpr int kHeldPoints = 2;
constexpr double kHeldStep = 0.25;

// A batch of n moves grows to this many, a multiple of the search's batch width, within what the budget
// leaves.
int filledSize(size_t n, int width, int left) {
    const int p = std::max(1, width);
    return std::min((int(n) + p - 1) / p * p, left);
}

// A value tried for one parameter of a point, the others held.
struct Move {
    size_t point = 0;
    size_t along = 0;
    double factor = 1.0; // of the point's step along it, in the polish
    std::vector<double> x;
};

// Adds the point with parameter j at value v, unless that leaves it where it is or repeats a move.
void addMove(std::vector<Move>* moves, size_t point, const std::vector<double>& from, size_t j, double v,
             double factor) {
    if (v == from[j])
        return;
    for (const Move& m : *moves)
        if (m.point == point && m.along == j && m.x[j] == v)
            return;
    Move m{point, j, factor, from};
    m.x[j] = v;
    moves->push_back(std::move(m));
}

Status evaluateMoves(const std::vector<Move>& moves, const MatchEvaluate& evaluate, MatchStanding* r,
                     std::vector<double>* distances) {
    std::vector<std::vector<double>> xs;
    xs.reserve(moves.size());
    for (const Move& m : moves)
        xs.push_back(m.x);
    Result<std::vector<double>> answered = evaluate(xs);
    if (!answered)
        return answered.status();
    *distances = std::move(answered.value());
    r->renders += int(moves.size());
    return Status::success();
}

// Before the polish: the best with each continuous parameter alone at either end of its range and each
// stepped one at every other level, one batch, the best of them taken if it improves. A run whose steps
// have shrunk never crosses to the far side of a switch (a waveform, a filter's type) that its first
// generations left on the wrong side. The rest of the batch tries each continuous parameter at points
// between its ends (the middle, the quarters, the eighths and so on). The moves and their distances are
// answered for the held polish.
Status probeEnds(int budget, int width, const MatchLevels& levels, const MatchEvaluate& evaluate,
                 const MatchPolish::Report& report, MatchStanding* r, std::vector<Move>* moves,
                 std::vector<double>* distances, bool* improved) {
    moves->clear();
    *improved = false;
    const size_t n = r->best.size();
    for (size_t j = 0; j < n; ++j) {
        if (levels.stepped(j)) {
            for (double level : levels.levels(j))
                addMove(moves, 0, r->best, j, level, 1.0);
            continue;
        }
        for (double end : {0.0, 1.0})
            if (std::fabs(r->best[j] - end) > 2.0 * kPolishStep)
                addMove(moves, 0, r->best, j, end, 1.0);
    }
    if (moves->empty() || r->renders + int(moves->size()) > budget) {
        moves->clear();
        return Status::success();
    }
    const int wanted = filledSize(moves->size(), width, budget - r->renders);
    for (int parts = 2; parts <= kProbeFinestParts && int(moves->size()) < wanted; parts *= 2)
        for (int k = 1; k < parts; k += 2)
            for (size_t j = 0; j < n && int(moves->size()) < wanted; ++j)
                if (!levels.stepped(j) && std::fabs(r->best[j] - double(k) / parts) > kPolishStep)
                    addMove(moves, 0, r->best, j, double(k) / parts, 1.0);
    if (const Status done = evaluateMoves(*moves, evaluate, r, distances); !done)
        return done;
    const size_t nearest =
        size_t(std::min_element(distances->begin(), distances->end()) - distances->begin());
    if ((*distances)[nearest] < r->bestDistance) {
        r->best = (*moves)[nearest].x;
        r->bestDistance = (*distances)[nearest];
        *improved = true;
    }
    report(*r, int(moves->size()));
    return Status::success();
}

// A point the polish moves from, with its step along each parameter; held is a parameter it never moves
// (n for none).
struct Polished {
    std::vector<double> x;
    double distance = 0.0;
    std::vector<double> steps;
    size_t held = 0;
    // The last round's improving moves along the parameters other than the one taken, to try together.
    std::vector<double> joined;
};

// The factors of a point's step tried along each parameter: the step itself up and down, then, in turn,
// longer and shorter ones, as many as fill the batch to the workers: a small line search per parameter.
constexpr double kFactors[] = {1.0,  2.0,      0.5,  4.0,      0.25,     8.0,      0.125,
                               16.0, 1.0 / 16, 32.0, 1.0 / 32, 1.0 / 64, 1.0 / 128};

// Polishes the points, all of them one batch a round (filled within the budget), until the budget is spent
// or no point has a step left, or, with stopAtBest, one of them comes below the best. A stepped parameter
// moves to the level nearest its step, so that its steps end once they are shorter than half a level. Each
// round, from each point, the best move is taken if it improves, and its parameter's step becomes twice the
// step that moved it, while the steps of the parameters none of whose moves improved go below the
// shortest they tried; the other
// parameters' improving moves are tried together in the next round, when the batch has room.
Status polishPoints(std::vector<Polished>* points, int budget, int width, const MatchLevels& levels,
                    bool stopAtBest, const MatchEvaluate& evaluate, const MatchPolish::Report& report,
                    MatchStanding* r) {
    std::vector<double> distances;
    while (true) {
        std::vector<Move> moves;
        size_t wanted = 0;
        for (double factor : kFactors) {
            for (size_t p = 0; p < points->size(); ++p) {
                const Polished& point = (*points)[p];
                for (size_t j = 0; j < point.x.size(); ++j) {
                    if (j == point.held || point.steps[j] < kPolishSmallestStep)
                        continue;
                    for (double sign : {1.0, -1.0})
                        addMove(
                            &moves, p, point.x, j,
                            levels.snap(j, std::clamp(point.x[j] + sign * factor * point.steps[j], 0.0, 1.0)),
                            factor);
                }
            }
            if (factor == kFactors[0]) {
                if (moves.empty() || r->renders >= budget)
                    return Status::success();
                // The last of the budget goes to the parameters whose steps are the longest, those still
                // moving.
                if (r->renders + int(moves.size()) > budget) {
                    std::stable_sort(moves.begin(), moves.end(), [&](const Move& a, const Move& b) {
                        return (*points)[a.point].steps[a.along] > (*points)[b.point].steps[b.along];
                    });
                    moves.resize(size_t(budget - r->renders));
                    break;
                }
                wanted = size_t(filledSize(moves.size(), width, budget - r->renders));
                // The first that fill the batch join the last round's improving moves into one.
                for (size_t p = 0; p < points->size() && moves.size() < wanted; ++p) {
                    const Polished& point = (*points)[p];
                    if (point.joined.empty())
                        continue;
                    Move m{p, point.x.size(), 1.0, point.x};
                    for (size_t j = 0; j < m.x.size(); ++j)
                        m.x[j] = levels.snap(j, std::clamp(m.x[j] + point.joined[j], 0.0, 1.0));
                    if (m.x != point.x)
                        moves.push_back(std::move(m));
                }
            }
            if (moves.size() >= wanted)
                break;
        }
        if (wanted > 0)
            moves.resize(std::min(moves.size(), wanted));
        if (const Status done = evaluateMoves(moves, evaluate, r, &distances); !done)
            return done;
        bool better = false;
        for (size_t p = 0; p < points->size(); ++p) {
            Polished& point = (*points)[p];
            const size_t n = point.x.size();
            std::vector<bool> improved(n, false);
            // The shortest of each parameter's steps tried this round, as a factor of its step.
            std::vector<double> shortest(n, 1.0);
            // Each parameter's best improving move.
            std::vector<double> deltas(n, 0.0);
            std::vector<double> nearest(n, point.distance);
            size_t bestMove = moves.size();
            double bestDistance = point.distance;
            for (size_t i = 0; i < moves.size(); ++i) {
                const Move& m = moves[i];
                if (m.point != p)
                    continue;
                if (m.along < n)
                    shortest[m.along] = std::min(shortest[m.along], m.factor);
                if (distances[i] < point.distance) {
                    for (size_t j = 0; j < n; ++j)
                        improved[j] = improved[j] || (m.along < n ? j == m.along : point.joined[j] != 0.0);
                }
                if (m.along < n && distances[i] < nearest[m.along]) {
                    nearest[m.along] = distances[i];
                    deltas[m.along] = m.x[m.along] - point.x[m.along];
                }
                if (distances[i] < bestDistance) {
                    bestDistance = distances[i];
                    bestMove = i;
                }
            }
            // A parameter none of whose moves improved goes on from half its shortest step tried, so that a
            // wide batch does not try again the steps it has just tried.
            for (size_t j = 0; j < n; ++j)
                point.steps[j] *= improved[j] ? 1.0 : 0.5 * shortest[j];
            if (bestMove < moves.size()) {
                const Move& m = moves[bestMove];
                point.x = m.x;
                point.distance = bestDistance;
                // A joined move taken is tried again, as the direction the point is going.
                if (m.along < n) {
                    point.steps[m.along] *= 2.0 * m.factor;
                    deltas[m.along] = 0.0;
                    point.joined.clear();
                    if (std::any_of(deltas.begin(), deltas.end(), [](double d) { return d != 0.0; }))
                        point.joined = deltas;
                }
            } else {
                point.joined.clear();
            }
            if (point.distance < r->bestDistance) {
                r->best = point.x;
                r->bestDistance = point.distance;
                better = true;
            }
        }
        report(*r, int(moves.size()));
        if (better && stopAtBest)
            return Status::success();
    }
}

// When no move of the probe improved, a switch may still be on the wrong side, with another parameter set
// for that side (a sustain left on, with a release that suits it). Once the polish has been cut short, with
// what it left of the budget, a few of the points the probe tried that changed the sound (by its best,
// probedBest) are polished together with their moved parameter held, from coarse steps; the first to
// come below the best is taken.
Status polishHeld(int budget, int width, const MatchLevels& levels, const std::vector<Move>& probed,
                  const std::vector<double>& distances, double probedBest, const MatchEvaluate& evaluate,
                  const MatchPolish::Report& report, MatchStanding* r) {
    const size_t n = r->best.size();
    std::vector<size_t> order;
    for (size_t i = 0; i < probed.size(); ++i)
        if (distances[i] != probedBest)
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return distances[a] < distances[b]; });
    // Nearest and farthest in turn: a point near the best is most often a range's end that the polish
    // would reach anyway, while a switch whose other side suits other values of the rest sounds far off.
    std::vector<size_t> turns;
    for (size_t lo = 0, hi = order.size(); lo < hi;) {
        turns.push_back(order[lo++]);
        if (lo < hi)
            turns.push_back(order[--hi]);
    }
    const size_t count = n < 2 ? 0 : std::min(size_t(kHeldPoints), turns.size());
    std::vector<Polished> points;
    for (size_t k = 0; k < count; ++k) {
        const Move& m = probed[turns[k]];
        points.push_back({m.x, distances[turns[k]], std::vector<double>(n, kHeldStep), m.along, {}});
    }
    if (points.empty())
        return Status::success();
    return polishPoints(&points, budget, width, levels, true, evaluate, report, r);
}

// The last of the budget: the best polished along each parameter alone, a stepped one from the step to its
// neighbouring levels.
Status polish(int budget, int width, const MatchLevels& levels, const MatchEvaluate& evaluate,
              const MatchPolish::Report& report, MatchStanding* r) {
    const size_t n = r->best.size();
    std::vector<double> steps(n, kPolishStep);
    for (size_t j = 0; j < n; ++j)
        if (levels.stepped(j) && levels.levels(j).size() > 1)
            steps[j] = std::max(kPolishStep, (levels.levels(j).back() - levels.levels(j).front()) /
                                                 double(levels.levels(j).size() - 1));
    std::vector<Polished> points{{r->best, r->bestDistance, steps, n, {}}};
    return polishPoints(&points, budget, width, levels, false, evaluate, report, r);
}
} // namespace

Result<MatchStanding> MatchPolish::run(const MatchStanding& from, int budget, int width,
                                       const MatchLevels& levels, const MatchEvaluate& evaluate,
                                       const Report& report) {
    MatchStanding now = from;
    std::vector<Move> probed;
    std::vector<double> probedDistances;
    bool probeImproved = false;
    if (const Status done = probeEnds(budget, width, levels, evaluate, report, &now, &probed,
                                      &probedDistances, &probeImproved);
        !done)
        return done;
    const double probedBest = now.bestDistance;
    // When no move of the probe improved, the polish leaves half of what is left to the held polish, and
    // then goes on: along every parameter of a held point taken, or from where it was cut short.
    const int polishEnd = probeImproved ? budget : now.renders + (budget - now.renders) / 2;
    if (const Status done = polish(polishEnd, width, levels, evaluate, report, &now); !done)
        return done;
    if (!probeImproved) {
        const bool cut = now.renders >= polishEnd;
        const double polished = now.bestDistance;
        if (const Status done = polishHeld(budget, width, levels, probed, probedDistances, probedBest,
                                           evaluate, report, &now);
            !done)
            return done;
        if (cut || now.bestDistance < polished)
            if (const Status done = polish(budget, width, levels, evaluate, report, &now); !done)
                return done;
    }
    return now;
}
