/*
 * Splits a recipe's parameters into fixed values and a smaller point the search can move, and
 * converts between the two. Each moving parameter's index and starting value are stored at the
 * same position, and every later conversion relies on that shared order. Dataset programs are cut
 * down to the same moving places, so they can stand beside the start.
 */
#include "match/MatchStart.h"

#include "match/DatasetNeighbours.h"
#include "preset/FxHeaderStruct.h"
#include "recipe/Recipe.h"

#include <algorithm>
#include <cmath>

namespace {
// A value the plug-in reports outside its range (or not a number) starts in the middle.
constexpr double kMiddle = 0.5;
} // namespace

Result<MatchStart> MatchStart::of(const Recipe& recipe, const QVector<float>& current) {
    MatchStart made;
    // Sized by the parameter count but filled by index, so each parameter's index must lie below
    // that count.
    made.fixedValues.resize(recipe.parameters.size());
    for (const RecipeParameter& p : recipe.parameters) {
        // value() gives 0 for an index that current does not hold.
        const float now = current.value(p.index);
        const bool held =
            p.method == RecipeParameter::Method::Locked || p.method == RecipeParameter::Method::Constant;
        made.fixedValues[p.index] = held ? p.value : now;
        if (held)
            continue;
        const double from = p.method == RecipeParameter::Method::Normal ? double(p.mid) : double(now);
        made.movingIndices.append(p.index);
        // A finite value past the range is clamped, so 1.2 starts at 1, while NaN or infinity
        // starts at 0.5; the test comes first because clamp would let NaN through.
        made.startPoint.push_back(std::isfinite(from) ? std::clamp(from, 0.0, 1.0) : kMiddle);
    }
    if (made.movingIndices.isEmpty())
        return Status::failure(QStringLiteral("every parameter is locked: nothing to search"));
    return made;
}

QVector<float> MatchStart::valuesOf(const std::vector<double>& point) const {
    QVector<float> values = fixedValues;
    // With moving indices {1, 3}, the point {0.2, 0.7} sets parameters 1 and 3 and leaves the
    // rest; a shorter point would be read past its end.
    for (int j = 0; j < movingIndices.size(); ++j)
        values[movingIndices.at(j)] = float(point[size_t(j)]);
    return values;
}

Result<std::vector<std::vector<double>>> MatchStart::alternatives(const QString& dataset,
                                                                  const FxHeaderStruct& description,
                                                                  const QVector<float>& fingerprint,
                                                                  int count) const {
    const Result<QVector<QVector<float>>> neighbours =
        DatasetNeighbours::find(dataset, description.fxId, description.numParams, fingerprint, count);
    if (!neighbours)
        return neighbours.status();
    std::vector<std::vector<double>> points;
    for (const QVector<float>& values : neighbours.value()) {
        std::vector<double> point;
        for (int index : movingIndices)
            point.push_back(std::clamp(double(values.at(index)), 0.0, 1.0));
        points.push_back(point);
    }
    return points;
}
