/*
 * Converts one program's record to the JSON object stored for it and back. Both directions share
 * the key constants and work through the small helpers, which settle what JSON cannot express:
 * numbers that are not finite. Such a number does not come back as it was in every case, since a
 * null measure is read as minus infinity and a null list entry as NaN.
 */
#include "dataset/DatasetLine.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {
const QString kNumberKey = QStringLiteral("number");
const QString kSeedKey = QStringLiteral("seed");
const QString kPresetKey = QStringLiteral("preset");
const QString kWavKey = QStringLiteral("wav");
const QString kValuesKey = QStringLiteral("values");
const QString kFingerprintKey = QStringLiteral("fingerprint");
const QString kPeakKey = QStringLiteral("peak_dbfs");
const QString kLoudnessKey = QStringLiteral("loudness_lufs");
const QString kFiniteKey = QStringLiteral("finite");
const QString kSilentKey = QStringLiteral("silent");
const QString kClippedKey = QStringLiteral("clipped");

// JSON has no infinity or NaN, so both become null.
QJsonValue finiteOrNull(double value) {
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}
// A missing key or another type is treated like null.
double numberOf(const QJsonValue& value) {
    return value.isDouble() ? value.toDouble() : -std::numeric_limits<double>::infinity();
}
// Widening a float to double is exact, so the cast back in floatsOf loses nothing.
QJsonArray array(const QVector<float>& values) {
    QJsonArray out;
    for (float v : values)
        out.append(double(v));
    return out;
}
// The list [0.5, null] gives 0.5 and NaN. An entry of another type ends the reading with out
// partly filled, so callers must drop it on false.
bool floatsOf(const QJsonValue& value, QVector<float>* out) {
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    out->resize(array.size());
    for (int i = 0; i < array.size(); ++i) {
        const QJsonValue v = array.at(i);
        if (!v.isDouble() && !v.isNull())
            return false;
        (*out)[i] = v.isNull() ? std::numeric_limits<float>::quiet_NaN() : float(v.toDouble());
    }
    return true;
}
} // namespace

QJsonObject DatasetLine::toJson() const {
    QJsonObject object;
    object.insert(kNumberKey, number);
    object.insert(kSeedKey, seed);
    object.insert(kPresetKey, preset);
    object.insert(kWavKey, wav);
    object.insert(kValuesKey, array(values));
    object.insert(kFingerprintKey, array(fingerprint));
    object.insert(kPeakKey, finiteOrNull(measures.peakDbfs));
    object.insert(kLoudnessKey, finiteOrNull(measures.loudnessLufs));
    object.insert(kFiniteKey, measures.finite);
    object.insert(kSilentKey, measures.silent);
    object.insert(kClippedKey, measures.clipped);
    return object;
}

bool DatasetLine::fromJson(const QJsonObject& object, DatasetLine* line) {
    // Filled apart from the result, so that the caller's line stays untouched when false is
    // returned.
    DatasetLine l;
    const QJsonValue numberValue = object.value(kNumberKey);
    if (!numberValue.isDouble() || !floatsOf(object.value(kValuesKey), &l.values) ||
        !floatsOf(object.value(kFingerprintKey), &l.fingerprint))
        return false;
    // A number with a fraction passes the check above but becomes -1 here.
    l.number = numberValue.toInt(-1);
    // The seed and the file names are not required: missing ones become 0 and empty strings.
    l.seed = object.value(kSeedKey).toInt();
    l.preset = object.value(kPresetKey).toString();
    l.wav = object.value(kWavKey).toString();
    l.measures.peakDbfs = numberOf(object.value(kPeakKey));
    l.measures.loudnessLufs = numberOf(object.value(kLoudnessKey));
    l.measures.finite = object.value(kFiniteKey).toBool(true);
    l.measures.silent = object.value(kSilentKey).toBool();
    l.measures.clipped = object.value(kClippedKey).toBool();
    *line = l;
    return true;
}
