/*
 * Makes metadata.jsonl and dataset.json from a dataset folder's manifest and program lines.
 * write() takes the parameter list from the manifest, turns each program line into a row, then
 * describes the columns in dataset.json. The rows are counted while the first file is written and
 * the count goes into the second, so the files must be made in this order.
 */
#include "dataset/AudioFolderIndex.h"

#include "dataset/DatasetFolder.h"
#include "dataset/JsonLineReader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace {
const QString kMetadataFile = QStringLiteral("metadata.jsonl");
const QString kDescriptionFile = QStringLiteral("dataset.json");
const QString kPartSuffix = QStringLiteral(".part");
const QString kFileNameKey = QStringLiteral("file_name");
const QString kNoteKey = QStringLiteral("note");
// programs.jsonl's keys that a row takes as they are.
const char* const kCopiedKeys[] = {"number", "seed",   "peak_dbfs", "loudness_lufs",
                                   "finite", "silent", "clipped"};

// Written under a temporary name and renamed into place, so that a folder never holds half a file.
bool writeWhole(const QString& path, const std::function<bool(QFile&)>& fill, QString* error) {
    // Beside the target, so the rename stays within one folder.
    const QString part = path + kPartSuffix;
    QFile file(part);
    // fill runs only on a file that opened, and the flush brings out errors that buffered writes
    // have not shown yet.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !fill(file) || !file.flush()) {
        file.remove();
        *error = QStringLiteral("%1: cannot be written").arg(path);
        return false;
    }
    // Closed before the rename, as Windows does not normally let an open file be renamed.
    file.close();
    // QFile::rename() does not replace an existing file, so an earlier one has to be removed
    // first.
    if ((QFile::exists(path) && !QFile::remove(path)) || !QFile::rename(part, path)) {
        QFile::remove(part);
        *error = QStringLiteral("%1: cannot be written").arg(path);
        return false;
    }
    return true;
}
} // namespace

QString AudioFolderIndex::metadataFile() {
    return kMetadataFile;
}

QString AudioFolderIndex::descriptionFile() {
    return kDescriptionFile;
}

QString AudioFolderIndex::parameterColumn(int index) {
    return QStringLiteral("param_%1").arg(index);
}

bool AudioFolderIndex::owns(const QString& relative) {
    for (const QString& name : {kMetadataFile, kDescriptionFile}) {
        // Compares the whole relative path: "metadata.jsonl.part" is owned, "sub/metadata.jsonl"
        // is not.
        if (relative == name || relative == name + kPartSuffix)
            return true;
    }
    return false;
}

Status AudioFolderIndex::write(const QString& dir, int note) {
    QJsonObject manifest;
    QString error;
    if (!DatasetFolder::readManifest(dir, &manifest, &error))
        return Status::failure(error);
    // A missing recipe or parameter list reads as empty here, which gives rows without parameter
    // columns and an empty list in dataset.json.
    const QJsonObject recipe = manifest.value(QStringLiteral("recipe")).toObject();
    const QJsonArray parameters = recipe.value(QStringLiteral("parameters")).toArray();
    JsonLineReader lines(QDir(dir).filePath(DatasetFolder::linesFile()));
    if (!lines.open(&error))
        return Status::failure(error);
    int rows = 0;
    const auto fillRows = [&](QFile& out) {
        QJsonObject line;
        // The loop ends both at the last line and on a read error; the check of error after it
        // tells the two apart.
        while (lines.next(&line, &error)) {
            QJsonObject row;
            row.insert(kFileNameKey, line.value(QStringLiteral("wav")));
            row.insert(kNoteKey, note);
            // A key that the line lacks stays out of the row, since inserting an undefined value
            // removes the key.
            for (const char* key : kCopiedKeys)
                row.insert(QLatin1String(key), line.value(QLatin1String(key)));
            // Every row has a column per parameter of the plug-in.
            const QJsonArray values = line.value(QStringLiteral("values")).toArray();
            // Bounded by the manifest's parameters, not by the line's values, so the column names
            // are those that dataset.json lists.
            for (int i = 0; i < parameters.size(); ++i)
                row.insert(parameterColumn(i), values.at(i));
            const QByteArray text = DatasetFolder::lineOf(row);
            if (out.write(text) != text.size())
                return false;
            ++rows;
        }
        return error.isEmpty();
    };
    // fillRows runs inside this call, so rows has its final count only afterwards.
    if (!writeWhole(QDir(dir).filePath(kMetadataFile), fillRows, &error))
        return Status::failure(error);

    QJsonArray columns;
    for (int i = 0; i < parameters.size(); ++i) {
        QJsonObject column;
        column.insert(QStringLiteral("column"), parameterColumn(i));
        column.insert(QStringLiteral("index"), i);
        column.insert(QStringLiteral("name"), parameters.at(i).toObject().value(QStringLiteral("name")));
        columns.append(column);
    }
    QJsonObject description;
    description.insert(QStringLiteral("format"), QStringLiteral("audiofolder"));
    description.insert(QStringLiteral("metadata"), kMetadataFile);
    description.insert(QStringLiteral("plugin"), recipe.value(QStringLiteral("plugin")));
    description.insert(kNoteKey, note);
    description.insert(QStringLiteral("programs"), rows);
    description.insert(QStringLiteral("parameters"), columns);
    const QByteArray text = QJsonDocument(description).toJson();
    const auto fillDescription = [&text](QFile& out) { return out.write(text) == text.size(); };
    if (!writeWhole(QDir(dir).filePath(kDescriptionFile), fillDescription, &error))
        return Status::failure(error);
    return Status::success();
}
