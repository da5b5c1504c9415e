#pragma once

#include "recipe/Recipe.h"
#include "recipe/RecipeOptions.h"

#include <QVector>

// What the programs seen say of each parameter: smallest, largest, mean and spread of its values.
class LearntValues {
public:
    explicit LearntValues(int numParams);

    // One program's values, one per parameter; values are taken clamped to [0, 1].
    void add(const QVector<float>& values);
    int programs() const { return count; }

    // Gives each parameter the rule learnt: range draws uniformly between the smallest and largest value,
    // normal around the mean with the standard deviation; a parameter that never varied becomes constant.
    // Locked parameters keep their lock.
    void apply(RecipeOptions::LearnAs learnAs, Recipe* recipe) const;

private:
    struct Seen {
        float low = 1.0f;
        float high = 0.0f;
        double mean = 0.0;
        double squares = 0.0; // sum of squared distances from the running mean (Welford)
    };
    QVector<Seen> seen;
    int count = 0;
};
