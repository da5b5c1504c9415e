/*
 * Turns the reply for one rendered program into a JSON object and back. Both directions go through
 * the same small helpers, so a change to one helper's format needs the same change in its
 * counterpart. Optional parts are left out of the object when writing and get their default values
 * when reading, while a missing list or flag makes the whole reply unreadable.
 */
#include "worker/RenderReply.h"

#include "render/Spectrogram.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {
// JSON has no infinity or NaN. Since numberOf() reads null as minus infinity, NaN and plus
// infinity come back as minus infinity too.
QJsonValue number(double value) {
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}
double numberOf(const QJsonValue& value) {
    return value.isDouble() ? value.toDouble() : -std::numeric_limits<double>::infinity();
}
// The floats' memory is encoded as it lies: three floats are 12 bytes and become 16 characters.
QString floatBytes(const QVector<float>& values) {
    const QByteArray bytes(reinterpret_cast<const char*>(values.constData()),
                           int(values.size() * sizeof(float)));
    return QString::fromLatin1(bytes.toBase64());
}
bool floatsOfBytes(const QJsonValue& value, QVector<float>* out) {
    if (!value.isString())
        return false;
    const QByteArray bytes = QByteArray::fromBase64(value.toString().toLatin1());
    // With four-byte floats, 10 bytes would leave half a float over, so the list is refused. An
    // empty string passes as an empty list.
    if (bytes.size() % int(sizeof(float)) != 0)
        return false;
    out->resize(bytes.size() / int(sizeof(float)));
    // Copied, not cast, because a byte array's data need not be aligned for floats.
    std::memcpy(out->data(), bytes.constData(), std::size_t(bytes.size()));
    return true;
}

// The levels of a sheet cell, when they were sent: whole or refused.
bool spectrogramOf(const QJsonValue& value, QByteArray* out) {
    if (value.isUndefined())
        return true;
    *out = QByteArray::fromBase64(value.toString().toLatin1());
    return out->size() == Spectrogram::kWidth * Spectrogram::kHeight;
}

QJsonObject measuresOf(const RenderReply& reply) {
    QJsonObject object;
    object.insert(QStringLiteral("peak_dbfs"), number(reply.peakDbfs));
    object.insert(QStringLiteral("loudness_lufs"), number(reply.loudnessLufs));
    object.insert(QStringLiteral("finite"), reply.finite);
    object.insert(QStringLiteral("silent"), reply.silent);
    object.insert(QStringLiteral("clipped"), reply.clipped);
    return object;
}
} // namespace

Measures RenderReply::measures() const {
    Measures m;
    m.peakDbfs = peakDbfs;
    m.loudnessLufs = loudnessLufs;
    m.finite = finite;
    m.silent = silent;
    m.clipped = clipped;
    return m;
}

QJsonObject RenderReply::toWire() const {
    QJsonObject object = measuresOf(*this);
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("values"), floatBytes(values));
    object.insert(QStringLiteral("fingerprint"), floatBytes(fingerprint));
    // A negative distance means no target and is not sent; fromWire() puts -1 back for the missing
    // key.
    if (distance >= 0.0)
        object.insert(QStringLiteral("distance"), distance);
    if (!spectrogram.isEmpty()) {
        object.insert(QStringLiteral("spectrogram"), QString::fromLatin1(spectrogram.toBase64()));
        // The rate travels with the spectrogram alone, so without one it reads back as 0.
        object.insert(QStringLiteral("rate"), rate);
    }
    return object;
}

bool RenderReply::fromWire(const QJsonObject& object, RenderReply* reply) {
    // Filled apart from *reply, so that a refused object leaves the caller's reply as it was.
    RenderReply r;
    if (!floatsOfBytes(object.value(QStringLiteral("values")), &r.values) ||
        !floatsOfBytes(object.value(QStringLiteral("fingerprint")), &r.fingerprint) ||
        !spectrogramOf(object.value(QStringLiteral("spectrogram")), &r.spectrogram))
        return false;
    // toBool() reads a missing flag as false, which would pass for a real measure, so each must be
    // present as a boolean.
    for (const char* key : {"finite", "silent", "clipped"}) {
        if (!object.value(QLatin1String(key)).isBool())
            return false;
    }
    r.name = object.value(QStringLiteral("name")).toString();
    r.peakDbfs = numberOf(object.value(QStringLiteral("peak_dbfs")));
    r.loudnessLufs = numberOf(object.value(QStringLiteral("loudness_lufs")));
    r.finite = object.value(QStringLiteral("finite")).toBool();
    r.silent = object.value(QStringLiteral("silent")).toBool();
    r.clipped = object.value(QStringLiteral("clipped")).toBool();
    r.rate = object.value(QStringLiteral("rate")).toInt();
    r.distance = object.value(QStringLiteral("distance")).toDouble(-1.0);
    *reply = r;
    return true;
}
