/*
 * Gathers running statistics for each parameter from one program at a time, without keeping the
 * programs, and later turns them into recipe rules. Every add must come before the apply that is
 * to reflect it.
 */
#include "recipe/LearntValues.h"

#include <algorithm>
#include <cmath>

LearntValues::LearntValues(int numParams) : seen(std::max(0, numParams)) {}

void LearntValues::add(const QVector<float>& values) {
    ++count;
    const int n = std::min(seen.size(), values.size());
    for (int i = 0; i < n; ++i) {
        const float v = std::clamp(values.at(i), 0.0f, 1.0f);
        Seen& s = seen[i];
        s.low = std::min(s.low, v);
        s.high = std::max(s.high, v);
        // The mean must move between the two uses of v. For 0.2 then 0.6, the mean goes to 0.4 and
        // squares to 0.4 * 0.2 = 0.08, so apply gets a deviation of sqrt(0.08 / 2) = 0.2.
        const double delta = double(v) - s.mean;
        s.mean += delta / count;
        s.squares += delta * (double(v) - s.mean);
    }
}

void LearntValues::apply(RecipeOptions::LearnAs learnAs, Recipe* recipe) const {
    if (count == 0)
        return;
    for (RecipeParameter& p : recipe->parameters) {
        // A lock stays a lock.
        if (p.index < 0 || p.index >= seen.size() || p.method == RecipeParameter::Method::Locked)
            continue;
        const Seen& s = seen.at(p.index);
        if (s.low == s.high) {
            p.method = RecipeParameter::Method::Constant;
            p.value = s.low;
        } else if (learnAs == RecipeOptions::LearnAs::Range) {
            p.method = RecipeParameter::Method::Uniform;
            p.min = s.low;
            p.max = s.high;
        } else {
            p.method = RecipeParameter::Method::Normal;
            p.mid = float(s.mean);
            p.dev = float(std::sqrt(s.squares / count));
        }
    }
}
