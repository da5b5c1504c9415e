#include "recipe/ProgramBreeder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kTwoPi = 6.283185307179586476925286766559;
// 2^-53: a 53-bit integer times this is a double in [0, 1).
constexpr double kUnit53 = 1.0 / 9007199254740992.0;
} // namespace

ProgramBreeder::ProgramBreeder(const Recipe& recipe, const QVector<QVector<float>>& parents, double mutation,
                               int seed)
    : recipe(recipe), parents(parents), mutation(mutation), engine(std::uint64_t(std::uint32_t(seed))) {}

int ProgramBreeder::below(int bound) {
    if (bound <= 1)
        return 0;
    const std::uint64_t range = std::uint64_t(bound);
    const std::uint64_t limit =
        std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % range;
    std::uint64_t r = engine();
    while (r >= limit)
        r = engine();
    return int(r % range);
}

double ProgramBreeder::unitOpen() {
    // (0, 1]: log() below never sees 0.
    return double((engine() >> 11) + 1) * kUnit53;
}

double ProgramBreeder::standardNormal() {
    if (hasSpare) {
        hasSpare = false;
        return spare;
    }
    const double radius = std::sqrt(-2.0 * std::log(unitOpen()));
    const double angle = kTwoPi * unitOpen();
    spare = radius * std::sin(angle);
    hasSpare = true;
    return radius * std::cos(angle);
}

void ProgramBreeder::draw(QVector<float>* values) {
    const int count = recipe.parameters.size();
    values->resize(count);
    for (int i = 0; i < count; ++i) {
        const RecipeParameter& p = recipe.parameters.at(i);
        if (p.method == RecipeParameter::Method::Locked) {
            (*values)[i] = p.value;
            continue;
        }
        double v = parents.at(below(parents.size())).at(i);
        if (mutation > 0.0)
            v += mutation * standardNormal();
        (*values)[i] = float(std::clamp(v, 0.0, 1.0));
    }
}
