#include "match/MatchSearch.h"

#include "match/MatchPolish.h"

#include <pagmo/algorithms/cmaes.hpp>
#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <random>

namespace {
// A run has stalled when its best improved by less than this for kStallBase + kStallPerDimension * n / λ
// generations in a row. CMA-ES often crosses long plateaus before it drops into a narrower valley: a run
// cut short there loses what it learnt of the valley's shape, which costs more than a late restart.
constexpr double kStallImprovement = 1e-3;
constexpr int kStallBase = 20;
constexpr int kStallPerDimension = 30;
// Steps this small no longer change a sound: pagmo ends the run, and it restarts.
constexpr double kSmallestStep = 1e-4;
// A restart searches afresh from a random point: with a step of about a third of every range.
constexpr double kRestartSigma = 0.3;
// The share of the budget kept for the last polish of the best (1 / this, and at least kPolishPerDimension
// renders per parameter, up to half of what is left).
constexpr int kPolishShareDivisor = 10;
constexpr int kPolishPerDimension = 4;
// The share of the budget (1 / this) drawn at random over the whole box with the start, when the search is
// not bound to a preset: a run started from the start or the centre alone settles into the first valley
// it finds, while the best of a spread of programs more often lies in the valley of the answer.
constexpr int kSpreadShareDivisor = 16;

// pagmo's CMA-ES evaluates a generation one candidate after another. To hand a generation to the
// evaluator whole, each generation runs twice on the same state: a copy of the optimiser draws it while
// the ledger records the candidates (and answers nothing that counts), then, once they are rendered, the
// optimiser itself draws the very same candidates (its random engine is part of its state) and the
// ledger answers their distances in order.
struct Ledger {
    bool recording = true;
    std::vector<pagmo::vector_double> candidates;
    std::vector<double> distances;
    size_t next = 0;
    bool mismatch = false;

    double answer(const pagmo::vector_double& x) {
        if (recording) {
            candidates.push_back(x);
            return 0.0;
        }
        if (next >= distances.size() || candidates[next] != x) {
            mismatch = true;
            return kUnanswered;
        }
        return distances[next++];
    }
    static constexpr double kUnanswered = 1e300;
};

// The box-bounded problem pagmo optimises; its fitness is the ledger's.
struct LedgerProblem {
    std::shared_ptr<Ledger> ledger;
    size_t dimension = 0;

    pagmo::vector_double fitness(const pagmo::vector_double& x) const { return {ledger->answer(x)}; }
    std::pair<pagmo::vector_double, pagmo::vector_double> get_bounds() const {
        return {pagmo::vector_double(dimension, 0.0), pagmo::vector_double(dimension, 1.0)};
    }
};

unsigned runSeed(unsigned seed, int restart) {
    std::seed_seq sequence{seed, unsigned(restart)};
    unsigned out = 0;
    sequence.generate(&out, &out + 1);
    return out;
}

} // namespace

int MatchSearch::populationSize(int n) {
    return std::max(5, 4 + int(std::floor(3.0 * std::log(double(std::max(1, n))))));
}

int MatchSearch::roundedPopulation(int n, int parallel) {
    const int p = std::max(1, parallel);
    return (populationSize(n) + p - 1) / p * p;
}

int MatchSearch::smallestBudget(int n, bool centre, int alternatives) {
    return 1 + alternatives + (centre ? 1 : 0) + populationSize(n);
}

int MatchSearch::spreadSize(int n, int budget, bool centre, int alternatives) {
    if (!centre)
        return 0;
    return std::clamp(budget / kSpreadShareDivisor, 0, budget - smallestBudget(n, centre, alternatives));
}

Result<MatchResult> MatchSearch::run(const MatchOptions& options, const MatchEvaluate& evaluate,
                                     const MatchProgress& progress) {
    QElapsedTimer clock;
    clock.start();
    const size_t n = options.start.size();
    MatchResult r;
    std::mt19937 draws(options.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // The start, its alternatives, the centre and the spread, one batch.
    std::vector<std::vector<double>> first{options.start};
    first.insert(first.end(), options.alternatives.begin(), options.alternatives.end());
    if (options.centre)
        first.push_back(std::vector<double>(n, 0.5));
    const int spread = spreadSize(int(n), options.budget, options.centre, int(options.alternatives.size()));
    for (int k = 0; k < spread; ++k) {
        std::vector<double> x(n);
        for (double& v : x)
            v = unit(draws);
        first.push_back(x);
    }
    const Result<std::vector<double>> firstAnswered = evaluate(first);
    if (!firstAnswered)
        return firstAnswered.status();
    const std::vector<double>& firstDistances = firstAnswered.value();
    const size_t nearest =
        size_t(std::min_element(firstDistances.begin(), firstDistances.end()) - firstDistances.begin());
    r.best = first[nearest];
    r.bestDistance = firstDistances[nearest];
    r.startDistance = r.bestDistance;
    r.renders = int(first.size());
    const auto report = [&](const MatchStanding& now, int population, bool polish) {
        MatchGeneration g;
        g.polish = polish;
        g.renders = now.renders;
        g.best = now.bestDistance;
        g.seconds = double(clock.nsecsElapsed()) / 1e9;
        g.population = population;
        r.generations.push_back(g);
        if (progress)
            progress(g);
    };
    report(r, 1, false);

    int lambda = populationSize(int(n));
    // The polish's share, which never takes the room of the first generation.
    const int left = options.budget - r.renders;
    const int polishShare = std::min({std::max(left / kPolishShareDivisor, kPolishPerDimension * int(n)),
                                      left / 2, left - populationSize(int(n))});
    const int searchBudget = options.budget - std::max(0, polishShare);
    if (r.renders + roundedPopulation(int(n), options.parallel) <= searchBudget)
        lambda = roundedPopulation(int(n), options.parallel);
    try {
        for (int restart = 0; r.renders + lambda <= searchBudget; ++restart, lambda *= 2) {
            auto ledger = std::make_shared<Ledger>();
            pagmo::problem problem(LedgerProblem{ledger, n});
            // ftol 0: the population starts as copies of one point, whose equal distances must not end the
            // run. Candidates are drawn within the box (force_bounds): a sound only exists there, and a
            // penalty for leaving it would make the parameters at their ends (switches, ranges' limits)
            // the hardest to find.
            pagmo::cmaes algorithm(1u, -1.0, -1.0, -1.0, -1.0, restart == 0 ? options.sigma : kRestartSigma,
                                   0.0, kSmallestStep, true, true, runSeed(options.seed, restart));
            std::vector<double> mean = r.best;
            if (restart > 0)
                for (double& v : mean)
                    v = unit(draws);
            // Only the mean matters to the first generation; these distances are never compared.
            pagmo::population population(problem);
            for (int i = 0; i < lambda; ++i)
                population.push_back(mean, {0.0});
            r.restarts = restart;

            double runBest = std::numeric_limits<double>::infinity();
            int stalled = 0;
            const int stallLimit = kStallBase + int(std::ceil(kStallPerDimension * double(n) / lambda));
            while (r.renders + lambda <= searchBudget && stalled < stallLimit) {
                ledger->recording = true;
                ledger->candidates.clear();
                pagmo::cmaes draft = algorithm;
                draft.evolve(population);
                if (ledger->candidates.empty())
                    break; // converged: pagmo left before drawing
                const std::vector<std::vector<double>> inside = ledger->candidates;
                const Result<std::vector<double>> answered = evaluate(inside);
                if (!answered)
                    return answered.status();
                const std::vector<double>& distances = answered.value();
                ledger->recording = false;
                ledger->distances = distances;
                ledger->next = 0;
                population = algorithm.evolve(population);
                if (ledger->mismatch)
                    return Status::failure(QStringLiteral("the optimiser did not repeat its generation"));
                r.renders += int(distances.size());
                double generationBest = std::numeric_limits<double>::infinity();
                for (size_t i = 0; i < distances.size(); ++i) {
                    generationBest = std::min(generationBest, distances[i]);
                    if (distances[i] < r.bestDistance) {
                        r.bestDistance = distances[i];
                        r.best = inside[i];
                    }
                }
                if (generationBest < runBest - kStallImprovement * std::max(1e-9, std::fabs(runBest)) ||
                    !std::isfinite(runBest)) {
                    runBest = std::min(runBest, generationBest);
                    stalled = 0;
                } else {
                    ++stalled;
                }
                report(r, lambda, false);
            }
        }
        const Result<MatchStanding> polished =
            MatchPolish::run(r, options.budget, options.parallel, evaluate,
                             [&](const MatchStanding& now, int batch) { report(now, batch, true); });
        if (!polished)
            return polished.status();
        static_cast<MatchStanding&>(r) = polished.value();
        // Only the polish ends before the budget: when none of its steps is left.
        if (r.renders < options.budget)
            r.unspent = QStringLiteral("the polish converged, with no step left to try");
    } catch (const std::exception& e) {
        return Status::failure(QStringLiteral("the optimiser refused: %1").arg(QString::fromUtf8(e.what())));
    }
    return r;
}
