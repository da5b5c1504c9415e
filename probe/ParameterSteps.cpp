#include "probe/ParameterSteps.h"

std::vector<std::vector<double>> ParameterSteps::levelsOf(const QVector<int>& indices) const {
    std::vector<std::vector<double>> out;
    out.reserve(size_t(indices.size()));
    for (int index : indices) {
        const QVector<float> values = levels.value(index);
        out.emplace_back(values.begin(), values.end());
    }
    return out;
}
