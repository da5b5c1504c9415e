#include "probe/StepCache.h"

#include "host/VstPluginHost.h"
#include "preset/FxHeaderStruct.h"
#include "probe/StepSweep.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

namespace {
const QString kFormat = QStringLiteral("oxlumen-steps");
constexpr int kFormatVersion = 1;
constexpr int kIdDigits = 8;
constexpr int kHex = 16;

// One parameter's levels read back: at least two, ascending within [0, 1], each with its text.
bool readLevels(const QJsonArray& array, QVector<float>* values, QStringList* texts) {
    if (array.size() < 2 || array.size() > StepSweep::kMostLevels)
        return false;
    for (const QJsonValue& item : array) {
        const QJsonObject level = item.toObject();
        const QJsonValue value = level.value(QStringLiteral("value"));
        const QJsonValue text = level.value(QStringLiteral("text"));
        const double v = value.toDouble(-1.0);
        if (!value.isDouble() || !text.isString() || !(v >= 0.0 && v <= 1.0) ||
            (!values->isEmpty() && float(v) <= values->last()))
            return false;
        values->append(float(v));
        texts->append(text.toString());
    }
    return true;
}
} // namespace

StepCache::Key StepCache::Key::of(VstPluginHost& host) {
    return {host.uniqueId(), host.vendorVersion(), host.effectName(), usableParamCount(host.numParams())};
}

QString StepCache::filePath(const QString& folder, const Key& key) {
    return QDir(folder).filePath(QStringLiteral("steps-%1-%2.json")
                                     .arg(quint32(key.uniqueId), kIdDigits, kHex, QLatin1Char('0'))
                                     .arg(key.version));
}

Result<ParameterSteps> StepCache::read(const QString& path, const Key& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("%1: %2").arg(path, file.errorString()));
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    if (o.value(QStringLiteral("format")).toString() != kFormat ||
        o.value(QStringLiteral("version")).toInt() != kFormatVersion ||
        o.value(QStringLiteral("id")).toInt() != key.uniqueId ||
        o.value(QStringLiteral("plugin_version")).toInt() != key.version ||
        o.value(QStringLiteral("name")).toString() != key.name ||
        o.value(QStringLiteral("parameters")).toInt(-1) != key.parameters)
        return Status::failure(QStringLiteral("%1: not the steps of this plug-in").arg(path));
    ParameterSteps steps;
    steps.levels.resize(key.parameters);
    steps.texts.resize(key.parameters);
    for (const QJsonValue& item : o.value(QStringLiteral("stepped")).toArray()) {
        const QJsonObject p = item.toObject();
        const int index = p.value(QStringLiteral("index")).toInt(-1);
        if (index < 0 || index >= key.parameters || steps.isStepped(index) ||
            !readLevels(p.value(QStringLiteral("levels")).toArray(), &steps.levels[index],
                        &steps.texts[index]))
            return Status::failure(QStringLiteral("%1: damaged").arg(path));
    }
    return steps;
}

Status StepCache::write(const QString& path, const Key& key, const ParameterSteps& steps) {
    QJsonArray stepped;
    for (int i = 0; i < steps.count(); ++i) {
        if (!steps.isStepped(i))
            continue;
        stepped.append(
            QJsonObject{{QStringLiteral("index"), i}, {QStringLiteral("levels"), steps.levelsJson(i)}});
    }
    const QJsonObject o{{QStringLiteral("format"), kFormat},  {QStringLiteral("version"), kFormatVersion},
                        {QStringLiteral("id"), key.uniqueId}, {QStringLiteral("plugin_version"), key.version},
                        {QStringLiteral("name"), key.name},   {QStringLiteral("parameters"), key.parameters},
                        {QStringLiteral("stepped"), stepped}};
    const QByteArray json = QJsonDocument(o).toJson();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return Status::failure(QStringLiteral("%1: its folder could not be made").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
        return Status::failure(QStringLiteral("%1: could not be written (%2)").arg(path, file.errorString()));
    return Status::success();
}

ParameterSteps StepCache::stepsOf(VstPluginHost& host, const QString& folder, Status* saved) {
    const Key key = Key::of(host);
    const QString path = filePath(folder, key);
    const Result<ParameterSteps> kept = read(path, key);
    if (kept) {
        *saved = Status::success();
        return kept.value();
    }
    const ParameterSteps swept = StepSweep::sweep(host);
    *saved = write(path, key, swept);
    return swept;
}
