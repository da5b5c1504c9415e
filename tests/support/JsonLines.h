#pragma once

#include "FileBytes.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVector>

// The JSON objects of a JSON-lines file; a line that is not an object comes back empty.
inline QVector<QJsonObject> jsonLines(const QString& path) {
    QVector<QJsonObject> objects;
    const QList<QByteArray> pieces = fileBytes(path).split('\n');
    for (const QByteArray& line : pieces) {
        if (!line.isEmpty())
            objects.append(QJsonDocument::fromJson(line).object());
    }
    return objects;
}

// A JSON array of numbers as floats.
inline QVector<float> jsonFloats(const QJsonValue& value) {
    QVector<float> floats;
    for (const QJsonValue& v : value.toArray())
        floats.append(float(v.toDouble()));
    return floats;
}
