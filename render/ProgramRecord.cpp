/*
 * Turns a program's record into one JSON line, in a short form for a lost program and a full one
 * with values and measures otherwise.
 */
#include "render/ProgramRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>

namespace {
QJsonValue finiteOrNull(double value) {
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}
} // namespace

QJsonObject ProgramRecord::toJson() const {
    // The measures stay out here: left at their defaults, a peak of 0.0 dBFS and finite true would
    // read as real results.
    if (lost()) {
        QJsonObject object;
        object.insert(QStringLiteral("number"), number);
        object.insert(QStringLiteral("name"), name);
        // A timeout wins when both are set, so a lost record carries exactly one cause.
        if (timedOut)
            object.insert(QStringLiteral("timed_out"), true);
        else
            object.insert(QStringLiteral("crashed"), crashed);
        object.insert(QStringLiteral("wav"), QJsonValue(QJsonValue::Null));
        return object;
    }
    QJsonArray valueArray;
    for (float value : values)
        valueArray.append(static_cast<double>(value));
    QJsonObject object;
    object.insert(QStringLiteral("number"), number);
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("values"), valueArray);
    object.insert(QStringLiteral("peak_dbfs"), finiteOrNull(measures.peakDbfs));
    object.insert(QStringLiteral("loudness_lufs"), finiteOrNull(measures.loudnessLufs));
    object.insert(QStringLiteral("finite"), measures.finite);
    object.insert(QStringLiteral("silent"), measures.silent);
    object.insert(QStringLiteral("clipped"), measures.clipped);
    object.insert(QStringLiteral("wav"), wav);
    return object;
}

QByteArray ProgramRecord::toLine() const {
    // Compact output has no line breaks, and one inside a name is escaped, so each record stays on
    // one line.
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact) + '\n';
}
