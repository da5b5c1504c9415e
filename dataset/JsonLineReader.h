#pragma once

#include <QFile>
#include <QJsonObject>
#include <QString>

// Reads a programs.jsonl a line at a time, so that a million lines cost one line of memory; the last line
// must be finished.
class JsonLineReader {
public:
    explicit JsonLineReader(const QString& path);
    bool open(QString* error);
    // False at the end, or with error set for a line that is not a JSON object or is unfinished.
    bool next(QJsonObject* object, QString* error);
    qint64 position() const { return file.pos(); }
    bool seek(qint64 at) { return file.seek(at); }

private:
    QFile file;
    int number = 0;
};
