#pragma once

#include "recipe/Recipe.h"

#include <QVector>

// The straight way from program A to program B in steps: program k of n is A + (B - A) * k / (n - 1) per
// parameter, so that 0 is A and n - 1 is B. A parameter the recipe locks keeps A's value.
class ProgramMorph {
public:
    // a and b have the recipe's parameter count; n >= 2.
    ProgramMorph(const Recipe& recipe, const QVector<float>& a, const QVector<float>& b, int n);

    void values(int k, QVector<float>* values) const;

private:
    QVector<bool> locked;
    QVector<float> a;
    QVector<float> b;
    int n;
};
