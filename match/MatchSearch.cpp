#include "match/MatchSearch.h"

#include "match/MatchLevels.h"
#include "match/MatchPolish.h"

#include <pagmo/algorithms/cmaes.hpp>
#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <numeric>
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
// The share of the budget kept for the last polish of the best (this many hundredths of what the first
// batch leaves, or more for its probe of the levels, up to half of it). By the recording distance a run's
// last generations gain less than the polish's moves along single parameters: three tenths for the polish
// took the tuning targets nearer (Nekobi from 0.22, 0.40, 0.36 to 0.20, 0.08, 0.15 of the random search's
// best) where a tenth had left them.
constexpr int kPolishSharePercent = 30;
constexpr int kPolishPerDimension = 4;
// The polish's batches are filled to a width that leaves it at least this many rounds, between one run's
// population and the runs' together.
constexpr int kPolishRounds = 8;
// The share of the budget (1 / this) drawn at random over the whole box with the start, when the search is
// not bound to a preset: a run started from the start or the centre alone settles into the first valley
// it finds, while the best of a spread of programs more often lies in the valley of the answer.
constexpr int kSpreadShareDivisor = 16;
// Runs side by side: each is given at least kRunGenerationsBase + kRunGenerationsPerDimension * n
// generations of its first population, and there are at most kMostRuns. More runs fill more workers, but
// within a budget of a thousand renders one run that goes deep finds nearer programs than several that
// share it (median 0.12 against 0.32 of the random search's best over the tuning targets), so a budget
// must be several times that before the runs split.
constexpr int kRunGenerationsBase = 50;
constexpr int kRunGenerationsPerDimension = 10;
constexpr int kMostRuns = 10;
// The runs start from the best points of the first batch that lie at least this far apart (the root mean
// square of their parameters' differences), so that they begin in different valleys.
constexpr double kDistinctStart = 0.15;
// The smallest population of a run when the budget holds kFlooredGenerations generations of it: a batch
// of 16 fills 2, 4, 8 or 16 workers whole, and for few parameters a larger population than 4 + 3 ln n
// crosses more of a sound's valleys before it narrows. A smaller budget keeps 4 + 3 ln n, for more
// generations.
constexpr int kSmallestPopulation = 16;
constexpr int kFlooredGenerations = 30;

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

// The seed of a run's restart, drawn from the search's.
unsigned runSeed(unsigned seed, int run, int restart) {
    std::seed_seq sequence{seed, unsigned(run), unsigned(restart)};
    unsigned out = 0;
    sequence.generate(&out, &out + 1);
    return out;
}

// One CMA-ES run of those side by side.
struct Run {
    std::shared_ptr<Ledger> ledger = std::make_shared<Ledger>();
    pagmo::cmaes algorithm;
    pagmo::population population;
    int lambda = 0;
    int restarts = 0;
    double best = std::numeric_limits<double>::infinity();
    int stalled = 0;
    int stallLimit = 0;
    bool converged = false;
};

// Starts run (its restart-th start) at mean with step sigma and population lambda.
void startRun(Run* run, size_t n, const std::vector<double>& mean, double sigma, int lambda, unsigned seed) {
    run->ledger = std::make_shared<Ledger>();
    pagmo::problem problem(LedgerProblem{run->ledger, n});
    // ftol 0: the population starts as copies of one point, whose equal distances must not end the run.
    // Candidates are drawn within the box (force_bounds): a sound only exists there, and a penalty for
    // leaving it would make the parameters at their ends (switches, ranges' limits) the hardest to find.
    run->algorithm = pagmo::cmaes(1u, -1.0, -1.0, -1.0, -1.0, sigma, 0.0, kSmallestStep, true, true, seed);
    // Only the mean matters to the first generation; these distances are never compared.
    run->population = pagmo::population(problem);
    for (int i = 0; i < lambda; ++i)
        run->population.push_back(mean, {0.0});
    run->lambda = lambda;
    run->best = std::numeric_limits<double>::infinity();
    run->stalled = 0;
    run->stallLimit = kStallBase + int(std::ceil(kStallPerDimension * double(n) / lambda));
    run->converged = false;
}

double rootMeanSquare(const std::vector<double>& a, const std::vector<double>& b) {
    double s = 0.0;
    for (size_t j = 0; j < a.size(); ++j)
        s += (a[j] - b[j]) * (a[j] - b[j]);
    return std::sqrt(s / double(std::max<size_t>(1, a.size())));
}

// The runs' starting points: the best points of the first batch, each at least kDistinctStart from those
// taken before it, and the best again for runs that find none.
std::vector<std::vector<double>> distinctStarts(const std::vector<std::vector<double>>& points,
                                                const std::vector<double>& distances, int count) {
    std::vector<size_t> order(points.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return distances[a] < distances[b]; });
    std::vector<std::vector<double>> starts;
    for (size_t i : order) {
        if (int(starts.size()) == count)
            break;
        if (std::all_of(starts.begin(), starts.end(), [&](const std::vector<double>& s) {
                return rootMeanSquare(s, points[i]) >= kDistinctStart;
            }))
            starts.push_back(points[i]);
    }
    while (int(starts.size()) < count)
        starts.push_back(points[order.front()]);
    return starts;
}

} // namespace

int MatchSearch::populationSize(int n, int budget) {
    const int size = std::max(5, 4 + int(std::floor(3.0 * std::log(double(std::max(1, n))))));
    return budget >= kSmallestPopulation * kFlooredGenerations ? std::max(size, kSmallestPopulation) : size;
}

int MatchSearch::runsSideBySide(int n, int population, int budget) {
    const int generations = kRunGenerationsBase + kRunGenerationsPerDimension * n;
    return std::clamp(budget / (population * generations), 1, kMostRuns);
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
    const MatchLevels levels(options.levels);
    MatchResult r;
    std::mt19937 draws(options.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto randomPoint = [&] {
        std::vector<double> x(n);
        for (double& v : x)
            v = unit(draws);
        return x;
    };
    // The start, its alternatives, the centre and the spread, one batch.
    std::vector<std::vector<double>> first{options.start};
    first.insert(first.end(), options.alternatives.begin(), options.alternatives.end());
    if (options.centre)
        first.push_back(std::vector<double>(n, 0.5));
    const int spread = spreadSize(int(n), options.budget, options.centre, int(options.alternatives.size()));
    for (int k = 0; k < spread; ++k)
        first.push_back(randomPoint());
    for (std::vector<double>& x : first)
        x = levels.snapped(x);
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

    const int lambda = populationSize(int(n), options.budget);
    // The polish's share, which never takes the room of the first generation: at least kPolishPerDimension
    // renders per parameter beyond the probe of every stepped parameter's levels.
    const int left = options.budget - r.renders;
    int probed = 0;
    for (size_t j = 0; j < n; ++j)
        probed += levels.stepped(j) ? int(levels.levels(j).size()) - 1 : 0;
    const int polishShare =
        std::min({std::max(left * kPolishSharePercent / 100, probed + kPolishPerDimension * int(n)), left / 2,
                  left - lambda});
    const int searchBudget = options.budget - std::max(0, polishShare);
    const int runCount = runsSideBySide(int(n), lambda, searchBudget - r.renders);
    try {
        std::vector<Run> runs(static_cast<size_t>(runCount));
        const std::vector<std::vector<double>> starts = distinctStarts(first, firstDistances, runCount);
        for (int k = 0; k < runCount; ++k)
            startRun(&runs[size_t(k)], n, starts[size_t(k)], options.sigma, lambda,
                     runSeed(options.seed, k, 0));
        // The batch of one generation: each run draws its candidates in turn, as many runs as the budget
        // has room for; a run that converged or stalled restarts first.
        while (true) {
            std::vector<size_t> drawn;
            std::vector<std::vector<double>> batch;
            for (size_t k = 0; k < runs.size(); ++k) {
                Run& run = runs[k];
                for (int attempt = 0; attempt < 2; ++attempt) {
                    if (run.converged || run.stalled >= run.stallLimit) {
                        ++run.restarts;
                        ++r.restarts;
                        startRun(&run, n, randomPoint(), kRestartSigma, run.lambda * 2,
                                 runSeed(options.seed, int(k), run.restarts));
                    }
                    if (r.renders + int(batch.size()) + run.lambda > searchBudget)
                        break;
                    run.ledger->recording = true;
                    run.ledger->candidates.clear();
                    pagmo::cmaes draft = run.algorithm;
                    draft.evolve(run.population);
                    run.converged = run.ledger->candidates.empty(); // pagmo left before drawing
                    if (run.converged)
                        continue;
                    drawn.push_back(k);
                    for (const pagmo::vector_double& x : run.ledger->candidates)
                        batch.push_back(levels.snapped(x));
                    break;
                }
            }
            if (batch.empty())
                break;
            const Result<std::vector<double>> answered = evaluate(batch);
            if (!answered)
                return answered.status();
            const std::vector<double>& distances = answered.value();
            size_t offset = 0;
            for (size_t k : drawn) {
                Run& run = runs[k];
                const size_t size = run.ledger->candidates.size();
                run.ledger->recording = false;
                run.ledger->distances.assign(distances.begin() + long(offset),
                                             distances.begin() + long(offset + size));
                run.ledger->next = 0;
                run.population = run.algorithm.evolve(run.population);
                if (run.ledger->mismatch)
                    return Status::failure(QStringLiteral("the optimiser did not repeat its generation"));
                const double generationBest =
                    *std::min_element(run.ledger->distances.begin(), run.ledger->distances.end());
                if (generationBest < run.best - kStallImprovement * std::max(1e-9, std::fabs(run.best)) ||
                    !std::isfinite(run.best)) {
                    run.best = std::min(run.best, generationBest);
                    run.stalled = 0;
                } else {
                    ++run.stalled;
                }
                offset += size;
            }
            r.renders += int(batch.size());
            for (size_t i = 0; i < batch.size(); ++i)
                if (distances[i] < r.bestDistance) {
                    r.bestDistance = distances[i];
                    r.best = batch[i];
                }
            report(r, int(batch.size()), false);
        }
        const Result<MatchStanding> polished = MatchPolish::run(
            r, options.budget, std::clamp(polishShare / kPolishRounds, lambda, runCount * lambda), levels,
            evaluate, [&](const MatchStanding& now, int batch) { report(now, batch, true); });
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
