/*
 * Maps a request to a flat JSON object and back, with one set of key constants serving both
 * directions so that writer and reader agree on the names.
 */
#include "worker/WorkerRequest.h"

namespace {
const QString kPreset = QStringLiteral("preset");
const QString kWav = QStringLiteral("wav");
const QString kProgram = QStringLiteral("program");
const QString kFreshLoad = QStringLiteral("fresh_load");
const QString kFingerprint = QStringLiteral("fingerprint");
const QString kThumbnail = QStringLiteral("thumbnail");
const QString kLoudness = QStringLiteral("loudness");
} // namespace

// Writes each field even at its default, so the fallbacks in fromWire() matter only for objects
// built elsewhere.
QJsonObject WorkerRequest::toWire() const {
    QJsonObject object;
    object.insert(kPreset, presetPath);
    object.insert(kWav, wavPath);
    object.insert(kProgram, program);
    object.insert(kFreshLoad, freshLoad);
    object.insert(kFingerprint, fingerprint);
    object.insert(kThumbnail, thumbnail);
    object.insert(kLoudness, loudness);
    return object;
}

WorkerRequest WorkerRequest::fromWire(const QJsonObject& object) {
    WorkerRequest request;
    request.presetPath = object.value(kPreset).toString();
    request.wavPath = object.value(kWav).toString();
    // A number that is not whole, such as 1.5, also falls back to 0.
    request.program = object.value(kProgram).toInt(0);
    // These fallbacks repeat the member initializers in the header and must change with them.
    request.freshLoad = object.value(kFreshLoad).toBool(true);
    request.fingerprint = object.value(kFingerprint).toBool(true);
    request.thumbnail = object.value(kThumbnail).toBool(false);
    request.loudness = object.value(kLoudness).toBool(true);
    return request;
}
