/*
 * Steps through a file of JSON objects, one per line, after open(); next() returns false both at
 * the end and on a bad line, so the caller must start with an empty error to tell them apart.
 */
#include "dataset/JsonLineReader.h"

#include <QJsonDocument>

JsonLineReader::JsonLineReader(const QString& path) : file(path) {}

bool JsonLineReader::open(QString* error) {
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: cannot be read").arg(file.fileName());
        return false;
    }
    return true;
}

bool JsonLineReader::next(QJsonObject* object, QString* error) {
    if (file.atEnd())
        return false;
    const QByteArray line = file.readLine();
    ++number;
    // A missing newline marks a write that was cut off, so the line is refused even if it would
    // parse.
    if (!line.endsWith('\n')) {
        *error =
            QStringLiteral("%1: the last line is unfinished (resume that shard first)").arg(file.fileName());
        return false;
    }
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject()) {
        *error = QStringLiteral("%1: line %2 is not a JSON object").arg(file.fileName()).arg(number);
        return false;
    }
    *object = document.object();
    return true;
}
