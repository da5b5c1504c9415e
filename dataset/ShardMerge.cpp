#include "dataset/ShardMerge.h"

#include "dataset/DatasetFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

namespace {
const QString kShardKey = QStringLiteral("shard");
const QString kNumberKey = QStringLiteral("number");

QJsonObject withoutShard(QJsonObject manifest) {
    manifest.remove(kShardKey);
    return manifest;
}

bool readLines(const QString& path, QVector<QJsonObject>* lines, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: cannot be read").arg(path);
        return false;
    }
    const QList<QByteArray> pieces = file.readAll().split('\n');
    for (int i = 0; i + 1 < pieces.size(); ++i) {
        const QJsonDocument line = QJsonDocument::fromJson(pieces.at(i));
        if (!line.isObject()) {
            *error = QStringLiteral("%1: line %2 is not a JSON object").arg(path).arg(i + 1);
            return false;
        }
        lines->append(line.object());
    }
    if (!pieces.constLast().isEmpty()) {
        *error = QStringLiteral("%1: the last line is unfinished (resume that shard first)").arg(path);
        return false;
    }
    return true;
}

bool copyFile(const QString& from, const QString& to, QString* error) {
    QFile::remove(to);
    if (!QFile::copy(from, to)) {
        *error = QStringLiteral("%1: cannot be copied to %2").arg(from, to);
        return false;
    }
    return true;
}
} // namespace

bool ShardMerge::merge(const QStringList& shardDirs, const QString& outDir, QString* error) {
    if (shardDirs.isEmpty()) {
        *error = QStringLiteral("--merge needs the shard directories to join");
        return false;
    }
    if (QFileInfo::exists(outDir + QStringLiteral("/run.json"))) {
        *error = QStringLiteral("%1 already holds a run; merge into a new directory").arg(outDir);
        return false;
    }
    QJsonObject first;
    int shardCount = 0;
    int count = 0;
    QMap<int, QString> dirOfShard;
    QMap<int, QString> shardOf; // program number -> its shard's directory
    QMap<int, QJsonObject> programs;
    for (const QString& dir : shardDirs) {
        QJsonObject manifest;
        if (!DatasetFolder::readManifest(dir, &manifest, error))
            return false;
        const QJsonObject shard = manifest.value(kShardKey).toObject();
        const int index = shard.value(QStringLiteral("index")).toInt(-1);
        if (first.isEmpty()) {
            first = manifest;
            shardCount = shard.value(QStringLiteral("count")).toInt();
            count = manifest.value(QStringLiteral("count")).toInt();
            if (count < 1 || shardCount < 1) {
                *error = QStringLiteral("%1: run.json gives no program count or no shard count").arg(dir);
                return false;
            }
        } else if (withoutShard(manifest) != withoutShard(first)) {
            *error =
                QStringLiteral("%1: another run than %2 (plug-in, recipe, seed, count or options differ)")
                    .arg(dir, shardDirs.first());
            return false;
        } else if (shard.value(QStringLiteral("count")).toInt() != shardCount) {
            *error = QStringLiteral("%1: split into %2 shards, %3 into %4")
                         .arg(dir)
                         .arg(shard.value(QStringLiteral("count")).toInt())
                         .arg(shardDirs.first())
                         .arg(shardCount);
            return false;
        }
        if (index < 0 || index >= shardCount) {
            *error = QStringLiteral("%1: run.json names shard %2 of %3").arg(dir).arg(index).arg(shardCount);
            return false;
        }
        if (dirOfShard.contains(index)) {
            *error = QStringLiteral("%1 and %2 are the same shard %3/%4")
                         .arg(dirOfShard.value(index), dir)
                         .arg(index)
                         .arg(shardCount);
            return false;
        }
        dirOfShard.insert(index, dir);
        QVector<QJsonObject> lines;
        if (!readLines(dir + QLatin1Char('/') + DatasetFolder::linesFile(), &lines, error))
            return false;
        for (const QJsonObject& line : lines) {
            const int number = line.value(kNumberKey).toInt(-1);
            if (programs.contains(number)) {
                *error = QStringLiteral("program %1 is there twice (%2 and %3)")
                             .arg(number)
                             .arg(shardOf.value(number), dir);
                return false;
            }
            programs.insert(number, line);
            shardOf.insert(number, dir);
        }
    }
    for (int i = 0; i < count; ++i) {
        if (!programs.contains(i)) {
            *error = QStringLiteral("program %1 is missing (shard %2/%3)")
                         .arg(i)
                         .arg(i % shardCount)
                         .arg(shardCount);
            return false;
        }
    }
    if (programs.size() != count || programs.firstKey() < 0) {
        *error = QStringLiteral("the shards hold programs outside 0 to %1").arg(count - 1);
        return false;
    }

    QJsonObject manifest = first;
    QJsonObject whole;
    whole.insert(QStringLiteral("index"), 0);
    whole.insert(QStringLiteral("count"), 1);
    manifest.insert(kShardKey, whole);
    DatasetFolder out(outDir);
    if (!out.open(manifest, error))
        return false;
    for (const QJsonObject& line : programs) {
        const int number = line.value(kNumberKey).toInt();
        const QString from = shardOf.value(number) + QLatin1Char('/');
        for (const QString& relative : {DatasetFolder::presetFile(number), DatasetFolder::wavFile(number)}) {
            if (!copyFile(from + relative, out.path(relative), error))
                return false;
        }
    }
    const QVector<QJsonObject> lines = programs.values().toVector();
    return out.writeLines(lines, error) && out.writeSheets(lines, error);
}
