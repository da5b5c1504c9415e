#pragma once

#include "BatchProcess.h"
#include "FileBytes.h"
#include "JsonLines.h"
#include "TestPaths.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>

// What the curated-run tests share: whole directories read back, JSON lines decoded and WAV levels measured
// independently of the tool.
namespace datasettest {

// A curated run renders every candidate it draws: longer than one plain generate.
constexpr int kCuratedTimeoutMs = 240000;

// Every file under dir, by its path relative to dir, with its bytes.
inline QMap<QString, QByteArray> tree(const QString& dir) {
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    const QDir root(dir);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(root.relativeFilePath(path), fileBytes(path));
    }
    return files;
}

// A recipe for the fixture synth: each parameter's method and numbers, Freq, Level, Corner in that order.
inline QByteArray synthRecipe(const QVector<QJsonObject>& parameters) {
    QJsonArray array;
    for (int i = 0; i < parameters.size(); ++i) {
        QJsonObject p = parameters.at(i);
        p.insert(QStringLiteral("index"), i);
        p.insert(QStringLiteral("name"), QStringList{"Freq", "Level", "Corner"}.value(i));
        array.append(p);
    }
    QJsonObject plugin{
        {"name", "OxlSynth"}, {"id", "SyNt"}, {"version", 1}, {"parameters", 3}, {"chunk", false}};
    QJsonObject recipe{
        {"format", "oxlumen-recipe"}, {"version", 1}, {"plugin", plugin}, {"parameters", array}};
    return QJsonDocument(recipe).toJson();
}
inline QJsonObject uniform(double min, double max) {
    return QJsonObject{{"method", "uniform"}, {"min", min}, {"max", max}};
}
inline QJsonObject constant(double value) {
    return QJsonObject{{"method", "constant"}, {"value", value}};
}

// The largest magnitude in dBFS; minus infinity for zeros, NaN when a sample is not finite.
inline double peakDbfs(const QVector<QVector<float>>& channels) {
    double peak = 0.0;
    for (const QVector<float>& channel : channels) {
        for (float s : channel) {
            if (!std::isfinite(s))
                return std::numeric_limits<double>::quiet_NaN();
            peak = std::max(peak, double(std::fabs(s)));
        }
    }
    return peak > 0.0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

} // namespace datasettest
