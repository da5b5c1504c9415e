/*
 * Picks the programs of a dataset folder that sound closest to a given fingerprint. The manifest
 * is checked first, so that values of another plug-in are never returned; then the program lines
 * are read one at a time, measured against the fingerprint and sorted. Lines that cannot be used
 * are skipped silently, and only a folder with no usable line at all is a failure.
 */
#include "match/DatasetNeighbours.h"

#include "curate/Fingerprint.h"
#include "dataset/DatasetFolder.h"
#include "dataset/DatasetLine.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
bool allFinite(const QVector<float>& values) {
    // A NaN distance compares false both ways, which would break the ordering that
    // std::stable_sort relies on.
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}
} // namespace

Result<QVector<QVector<float>>> DatasetNeighbours::find(const QString& dir, const QString& fxId,
                                                        int numParams, const QVector<float>& fingerprint,
                                                        int count) {
    QJsonObject manifest;
    QString unread;
    if (!DatasetFolder::readManifest(dir, &manifest, &unread))
        return Status::failure(
            QStringLiteral("--from %1: not a dataset folder (no readable run.json)").arg(dir));
    const QJsonObject plugin =
        manifest.value(QStringLiteral("recipe")).toObject().value(QStringLiteral("plugin")).toObject();
    const QString id = plugin.value(QStringLiteral("id")).toString();
    // The default of -1 keeps a manifest without a parameter count from matching a plug-in that
    // has 0 parameters.
    const int parameters = plugin.value(QStringLiteral("parameters")).toInt(-1);
    if (id != fxId || parameters != numParams)
        return Status::failure(
            QStringLiteral("--from %1: a dataset of plug-in '%2' with %3 parameters, not of '%4' with %5")
                .arg(dir, id)
                .arg(parameters)
                .arg(fxId)
                .arg(numParams));
    QFile lines(DatasetFolder(dir).path(DatasetFolder::linesFile()));
    if (!lines.open(QIODevice::ReadOnly))
        return Status::failure(
            QStringLiteral("--from %1: %2 cannot be read").arg(dir, DatasetFolder::linesFile()));
    struct Program {
        double distance;
        QVector<float> values;
    };
    std::vector<Program> programs;
    while (!lines.atEnd()) {
        DatasetLine line;
        if (!DatasetLine::fromJson(QJsonDocument::fromJson(lines.readLine()).object(), &line) ||
            line.values.size() != numParams || !allFinite(line.values) || !allFinite(line.fingerprint))
            continue;
        programs.push_back({Fingerprint::distance(fingerprint, line.fingerprint), line.values});
    }
    if (programs.empty())
        return Status::failure(QStringLiteral("--from %1: holds no program").arg(dir));
    // Being stable, the sort keeps programs at equal distance in file order, so the same folder
    // gives the same choice each time.
    std::stable_sort(programs.begin(), programs.end(),
                     [](const Program& a, const Program& b) { return a.distance < b.distance; });
    QVector<QVector<float>> values;
    // Fewer than count usable programs are all returned, without an error.
    for (size_t i = 0; i < programs.size() && values.size() < count; ++i)
        values.append(programs[i].values);
    return values;
}
