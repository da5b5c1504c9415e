/*
 * Converts a render's reply to JSON in two forms: a readable one with number arrays, and a compact
 * one that carries floats and pixels as base64. Only the compact form is read back, by fromWire(),
 * which checks sizes and types before it hands anything over. Both forms take their measures from
 * the same helper, so those keys are alike.
 */
#include "dataset/RenderReply.h"

#include "render/ContactSheet.h"

#include <QJsonArray>

#include <cmath>
#include <cstring>
#include <limits>

namespace {
// JSON has no infinity or NaN, so both become null.
QJsonValue number(double value) {
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}
// Anything that is not a number, a missing key included, gives -infinity; a NaN or +infinity that
// was sent as null therefore comes back as -infinity too.
double numberOf(const QJsonValue& value) {
    return value.isDouble() ? value.toDouble() : -std::numeric_limits<double>::infinity();
}
QJsonArray floats(const QVector<float>& values) {
    QJsonArray array;
    for (float v : values)
        array.append(double(v));
    return array;
}
// The bytes are in the machine's own order and format, so the reader must share them. Three floats
// make 12 bytes and 16 characters of base64, however many digits they would print with.
QString floatBytes(const QVector<float>& values) {
    const QByteArray bytes(reinterpret_cast<const char*>(values.constData()),
                           int(values.size() * sizeof(float)));
    return QString::fromLatin1(bytes.toBase64());
}
bool floatsOfBytes(const QJsonValue& value, QVector<float>* out) {
    if (!value.isString())
        return false;
    const QByteArray bytes = QByteArray::fromBase64(value.toString().toLatin1());
    // Only whole floats are accepted: 10 bytes leave a remainder of 2 and are refused, which also
    // keeps the copy below within the resized list.
    if (bytes.size() % int(sizeof(float)) != 0)
        return false;
    out->resize(bytes.size() / int(sizeof(float)));
    std::memcpy(out->data(), bytes.constData(), std::size_t(bytes.size()));
    return true;
}

// A thumbnail's pixels (32-bit RGB, row after row) as base64.
QString thumbnailBytes(const QImage& thumbnail) {
    // This format has 4 bytes a pixel, which the row length below and the size check on reading
    // both count on.
    const QImage pixels = thumbnail.convertToFormat(QImage::Format_RGB32);
    QByteArray bytes;
    for (int y = 0; y < pixels.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(pixels.constScanLine(y)), pixels.width() * 4);
    return QString::fromLatin1(bytes.toBase64());
}
bool thumbnailOfBytes(const QJsonValue& value, QImage* out) {
    // The thumbnail is optional, so a missing key succeeds and leaves the image null.
    if (value.isUndefined())
        return true;
    constexpr int kWidth = ContactSheet::kThumbWidth;
    constexpr int kHeight = ContactSheet::kThumbHeight;
    const QByteArray bytes = QByteArray::fromBase64(value.toString().toLatin1());
    // The width and height do not travel, so only an image of exactly the contact sheet's cell
    // size can be rebuilt.
    if (bytes.size() != kWidth * kHeight * 4)
        return false;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(image.scanLine(y), bytes.constData() + y * kWidth * 4, std::size_t(kWidth) * 4);
    *out = image;
    return true;
}

QJsonObject measures(const RenderReply& reply) {
    QJsonObject object;
    object.insert(QStringLiteral("peak_dbfs"), number(reply.peakDbfs));
    object.insert(QStringLiteral("loudness_lufs"), number(reply.loudnessLufs));
    object.insert(QStringLiteral("finite"), reply.finite);
    object.insert(QStringLiteral("silent"), reply.silent);
    object.insert(QStringLiteral("clipped"), reply.clipped);
    return object;
}
} // namespace

QJsonObject RenderReply::toJson() const {
    QJsonObject object = measures(*this);
    object.insert(QStringLiteral("values"), floats(values));
    object.insert(QStringLiteral("fingerprint"), floats(fingerprint));
    return object;
}

QJsonObject RenderReply::toWire() const {
    QJsonObject object = measures(*this);
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("values"), floatBytes(values));
    object.insert(QStringLiteral("fingerprint"), floatBytes(fingerprint));
    // A negative distance means there was no target; the key is left out and fromWire() restores
    // -1 by its default.
    if (distance >= 0.0)
        object.insert(QStringLiteral("distance"), distance);
    if (!thumbnail.isNull())
        object.insert(QStringLiteral("thumbnail"), thumbnailBytes(thumbnail));
    return object;
}

bool RenderReply::fromWire(const QJsonObject& object, RenderReply* reply) {
    // Filled locally and assigned at the end, so a refused line leaves the caller's reply as it
    // was.
    RenderReply r;
    if (!floatsOfBytes(object.value(QStringLiteral("values")), &r.values) ||
        !floatsOfBytes(object.value(QStringLiteral("fingerprint")), &r.fingerprint) ||
        !thumbnailOfBytes(object.value(QStringLiteral("thumbnail")), &r.thumbnail))
        return false;
    // toBool() would quietly turn a missing flag into false, so each must be present as a real
    // boolean.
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
    r.distance = object.value(QStringLiteral("distance")).toDouble(-1.0);
    *reply = r;
    return true;
}
