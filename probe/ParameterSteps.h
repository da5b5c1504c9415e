#pragma once

#include <QJsonArray>
#include <QStringList>
#include <QVector>

#include <vector>

// The steps of a plug-in's parameters, by index: for a stepped parameter the values that stand for its
// levels, ascending from 0 to 1, and the text the plug-in shows at each; both empty for a continuous one.
struct ParameterSteps {
    QVector<QVector<float>> levels;
    QVector<QStringList> texts;

    int count() const { return levels.size(); }
    bool isStepped(int index) const { return !levels.value(index).isEmpty(); }
    // The level values of the given parameters, in their order (empty for a continuous one): what a search
    // over those parameters takes.
    std::vector<std::vector<double>> levelsOf(const QVector<int>& indices) const;
    // A parameter's levels as JSON, one {"value", "text"} object each, as the cache, info and match's report
    // give them.
    QJsonArray levelsJson(int index) const;
};
