#pragma once

#include "core/Result.h"

#include <QString>
#include <QVector>

#include <vector>

struct FxHeaderStruct;
struct Recipe;

// Where a match starts: the recipe's locked and constant parameters are fixed at their values, the others
// move, from the plug-in's current values (or the recipe's normal mid, around a preset). A point of the
// search holds the moving parameters' values alone.
class MatchStart {
public:
    // current: the loaded plug-in's values, by index. Fails when nothing moves.
    static Result<MatchStart> of(const Recipe& recipe, const QVector<float>& current);

    const QVector<float>& fixed() const { return fixedValues; }
    const QVector<int>& moving() const { return movingIndices; }
    const std::vector<double>& start() const { return startPoint; }

    // Every parameter's value, with the point's in the moving places.
    QVector<float> valuesOf(const std::vector<double>& point) const;
    // The points of the count programs of a dataset folder of this plug-in nearest fingerprint, nearest
    // first (--from).
    Result<std::vector<std::vector<double>>> alternatives(const QString& dataset,
                                                          const FxHeaderStruct& description,
                                                          const QVector<float>& fingerprint, int count) const;

private:
    QVector<float> fixedValues;
    QVector<int> movingIndices;
    std::vector<double> startPoint;
};
