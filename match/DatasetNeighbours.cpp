#include "match/DatasetNeighbours.h"

#include "curate/Fingerprint.h"
#include "dataset/DatasetFolder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
bool floatsOf(const QJsonValue& value, QVector<float>* out) {
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    out->resize(array.size());
    for (int i = 0; i < array.size(); ++i) {
        if (!array.at(i).isDouble())
            return false;
        (*out)[i] = float(array.at(i).toDouble());
    }
    return true;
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
        const QJsonObject line = QJsonDocument::fromJson(lines.readLine()).object();
        Program p;
        QVector<float> print;
        if (!floatsOf(line.value(QStringLiteral("values")), &p.values) || p.values.size() != numParams ||
            !floatsOf(line.value(QStringLiteral("fingerprint")), &print))
            continue;
        p.distance = Fingerprint::distance(fingerprint, print);
        if (std::all_of(p.values.begin(), p.values.end(), [](float v) { return std::isfinite(v); }))
            programs.push_back(p);
    }
    if (programs.empty())
        return Status::failure(QStringLiteral("--from %1: holds no program").arg(dir));
    std::stable_sort(programs.begin(), programs.end(),
                     [](const Program& a, const Program& b) { return a.distance < b.distance; });
    QVector<QVector<float>> values;
    for (size_t i = 0; i < programs.size() && values.size() < count; ++i)
        values.append(programs[i].values);
    return values;
}
