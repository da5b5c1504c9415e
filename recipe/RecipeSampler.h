#pragma once

#include "recipe/Recipe.h"

#include <QVector>

#include <memory>

class ParamManager;
class RandomGenerator;

// Draws one program's values from a recipe with the window's per-parameter draw and the given raw source:
// uniform, normal and constant take exactly the draws the window takes; locked takes none. Every value
// is clamped to [0, 1], a uniform one also to its own bounds; one that is not a number becomes the lower
// bound.
class RecipeSampler {
public:
    // Keeps a reference to the generator, which must outlive the sampler; assigning the generator a fresh
    // RandomGenerator(seed) makes the next draw start that seed's sequence.
    RecipeSampler(const Recipe& recipe, RandomGenerator& generator);
    ~RecipeSampler();
    RecipeSampler(const RecipeSampler&) = delete;
    RecipeSampler& operator=(const RecipeSampler&) = delete;

    // values is resized to the recipe's parameter count (plugin.numParams).
    void draw(QVector<float>* values);

private:
    struct Bounds {
        float low;
        float high;
    };
    std::unique_ptr<ParamManager> params;
    QVector<Bounds> bounds;
};
