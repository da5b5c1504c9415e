#include "recipe/ProgramMorph.h"

ProgramMorph::ProgramMorph(const Recipe& recipe, const QVector<float>& a, const QVector<float>& b, int n)
    : locked(a.size(), false), a(a), b(b), n(n) {
    for (const RecipeParameter& p : recipe.parameters) {
        if (p.index >= 0 && p.index < locked.size())
            locked[p.index] = p.method == RecipeParameter::Method::Locked;
    }
}

void ProgramMorph::values(int k, QVector<float>* values) const {
    *values = a;
    // The last program is B exactly, not A plus a rounded difference.
    if (k >= n - 1) {
        for (int i = 0; i < a.size(); ++i)
            if (!locked.at(i))
                (*values)[i] = b.at(i);
        return;
    }
    const double t = double(k) / double(n - 1);
    for (int i = 0; i < a.size(); ++i) {
        if (!locked.at(i))
            (*values)[i] = float(double(a.at(i)) + (double(b.at(i)) - double(a.at(i))) * t);
    }
}
