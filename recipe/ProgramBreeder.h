#pragma once

#include "recipe/Recipe.h"

#include <QVector>

#include <cstdint>
#include <random>

// Children of liked programs: each free parameter comes from a parent drawn at random for that parameter
// (uniform crossover), plus a normal step of the given deviation, clamped to [0, 1]. A locked parameter
// keeps the recipe's base value. The draws depend on the seed alone, the same on every platform.
class ProgramBreeder {
public:
    // parents: at least one, each with the recipe's parameter count; mutation >= 0 (0: crossover alone).
    ProgramBreeder(const Recipe& recipe, const QVector<QVector<float>>& parents, double mutation, int seed);

    void draw(QVector<float>* values);

private:
    // Below bound, by the unbiased rejection of the engine's top bits.
    int below(int bound);
    // A standard normal draw (Box-Muller on 53-bit uniforms), so that no library's distribution decides.
    double standardNormal();
    double unitOpen();

    Recipe recipe;
    QVector<QVector<float>> parents;
    double mutation;
    std::mt19937_64 engine;
    bool hasSpare = false;
    double spare = 0.0;
};
