#include "dataset/RenderReply.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

namespace {
QJsonValue number(double value) {
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}
double numberOf(const QJsonValue& value) {
    return value.isDouble() ? value.toDouble() : -std::numeric_limits<double>::infinity();
}
QJsonArray floats(const QVector<float>& values) {
    QJsonArray array;
    for (float v : values)
        array.append(double(v));
    return array;
}
bool floatsOf(const QJsonValue& value, QVector<float>* out) {
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    out->clear();
    out->reserve(array.size());
    for (const QJsonValue& v : array) {
        if (!v.isDouble())
            return false;
        out->append(float(v.toDouble()));
    }
    return true;
}
} // namespace

QJsonObject RenderReply::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("values"), floats(values));
    object.insert(QStringLiteral("peak_dbfs"), number(peakDbfs));
    object.insert(QStringLiteral("loudness_lufs"), number(loudnessLufs));
    object.insert(QStringLiteral("finite"), finite);
    object.insert(QStringLiteral("silent"), silent);
    object.insert(QStringLiteral("clipped"), clipped);
    object.insert(QStringLiteral("fingerprint"), floats(fingerprint));
    return object;
}

bool RenderReply::fromJson(const QJsonObject& object, RenderReply* reply) {
    RenderReply r;
    if (!floatsOf(object.value(QStringLiteral("values")), &r.values) ||
        !floatsOf(object.value(QStringLiteral("fingerprint")), &r.fingerprint))
        return false;
    r.peakDbfs = numberOf(object.value(QStringLiteral("peak_dbfs")));
    r.loudnessLufs = numberOf(object.value(QStringLiteral("loudness_lufs")));
    for (const char* key : {"finite", "silent", "clipped"}) {
        if (!object.value(QLatin1String(key)).isBool())
            return false;
    }
    r.finite = object.value(QStringLiteral("finite")).toBool();
    r.silent = object.value(QStringLiteral("silent")).toBool();
    r.clipped = object.value(QStringLiteral("clipped")).toBool();
    *reply = r;
    return true;
}
