#pragma once

#include "FileBytes.h"

#include <QByteArray>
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
