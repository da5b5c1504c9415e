#include "probe/ParameterSteps.h"

#include <QJsonObject>

std::vector<std::vector<double>> ParameterSteps::levelsOf(const QVector<int>& indices) const {
    std::vector<std::vector<double>> out;
    out.reserve(size_t(indices.size()));
    for (int index : indices) {
        const QVector<float> values = levels.value(index);
        out.emplace_back(values.begin(), values.end());
    }
    return out;
}

QJsonArray ParameterSteps::levelsJson(int index) const {
    QJsonArray list;
    const QVector<float> values = levels.value(index);
    for (int k = 0; k < values.size(); ++k)
        list.append(QJsonObject{{QStringLiteral("value"), double(values.at(k))},
                                {QStringLiteral("text"), texts.value(index).value(k)}});
    return list;
}
