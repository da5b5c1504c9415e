#include "dataset/ShardMerge.h"

#include "dataset/DatasetFolder.h"
#include "dataset/DatasetLine.h"
#include "dataset/SheetSeries.h"
#include "render/RenderedAudio.h"
#include "render/WavReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSaveFile>

#include <memory>
#include <vector>

namespace {
const QString kShardKey = QStringLiteral("shard");
const QString kNumberKey = QStringLiteral("number");

QJsonObject withoutShard(QJsonObject manifest) {
    manifest.remove(kShardKey);
    return manifest;
}

// Reads a programs.jsonl a line at a time; the last line must be finished.
class LineReader {
public:
    explicit LineReader(const QString& path) : file(path) {}
    bool open(QString* error) {
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("%1: cannot be read").arg(file.fileName());
            return false;
        }
        return true;
    }
    // False at the end, or with error set for a line that is not a JSON object or is unfinished.
    bool next(QJsonObject* object, QString* error) {
        if (file.atEnd())
            return false;
        const QByteArray line = file.readLine();
        ++number;
        if (!line.endsWith('\n')) {
            *error = QStringLiteral("%1: the last line is unfinished (resume that shard first)")
                         .arg(file.fileName());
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
    qint64 position() const { return file.pos(); }
    bool seek(qint64 at) { return file.seek(at); }

private:
    QFile file;
    int number = 0;
};

QString linesOf(const QString& dir) {
    return dir + QLatin1Char('/') + DatasetFolder::linesFile();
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
    }
    for (int k = 0; k < shardCount; ++k) {
        if (!dirOfShard.contains(k)) {
            *error = QStringLiteral("program %1 is missing (shard %1/%2)").arg(k).arg(shardCount);
            return false;
        }
    }
    if (count < 1 || count > DatasetFolder::kMaxPrograms) {
        *error = QStringLiteral("%1: the run holds %2 programs; a dataset holds 1 to %3")
                     .arg(shardDirs.first())
                     .arg(count)
                     .arg(DatasetFolder::kMaxPrograms);
        return false;
    }

    // A first pass checks every line, keeping a bit per program; a shard whose lines are out of order
    // (a resumed run that drew a program again) is also indexed by where each line starts.
    std::vector<bool> seen(std::size_t(count), false);
    QMap<int, QHash<int, qint64>> offsets;
    for (auto shard = dirOfShard.cbegin(); shard != dirOfShard.cend(); ++shard) {
        const QString& dir = shard.value();
        LineReader reader(linesOf(dir));
        if (!reader.open(error))
            return false;
        QJsonObject line;
        int last = -1;
        bool ordered = true;
        while (reader.next(&line, error)) {
            const int number = line.value(kNumberKey).toInt(-1);
            if (number < 0 || number >= count) {
                *error = QStringLiteral("the shards hold programs outside 0 to %1").arg(count - 1);
                return false;
            }
            if (number % shardCount != shard.key()) {
                *error = QStringLiteral("%1: program %2 is not one of shard %3/%4")
                             .arg(dir)
                             .arg(number)
                             .arg(shard.key())
                             .arg(shardCount);
                return false;
            }
            if (seen[std::size_t(number)]) {
                *error = QStringLiteral("program %1 is there twice (%2 and %3)").arg(number).arg(dir, dir);
                return false;
            }
            seen[std::size_t(number)] = true;
            ordered = ordered && number > last;
            last = number;
        }
        if (!error->isEmpty())
            return false;
        if (!ordered) {
            LineReader again(linesOf(dir));
            if (!again.open(error))
                return false;
            QHash<int, qint64>& index = offsets[shard.key()];
            for (qint64 at = again.position(); again.next(&line, error); at = again.position())
                index.insert(line.value(kNumberKey).toInt(), at);
        }
    }
    for (int i = 0; i < count; ++i) {
        if (!seen[std::size_t(i)]) {
            *error = QStringLiteral("program %1 is missing (shard %2/%3)")
                         .arg(i)
                         .arg(i % shardCount)
                         .arg(shardCount);
            return false;
        }
    }

    QJsonObject manifest = first;
    QJsonObject whole;
    whole.insert(QStringLiteral("index"), 0);
    whole.insert(QStringLiteral("count"), 1);
    manifest.insert(kShardKey, whole);
    DatasetFolder out(outDir);
    if (!out.open(manifest, error))
        return false;
    std::vector<std::unique_ptr<LineReader>> readers;
    for (const QString& dir : dirOfShard) {
        readers.push_back(std::make_unique<LineReader>(linesOf(dir)));
        if (!readers.back()->open(error))
            return false;
    }
    QSaveFile lines(out.path(DatasetFolder::linesFile()));
    if (!lines.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("%1: cannot be written").arg(lines.fileName());
        return false;
    }
    SheetSeries sheets(out, count);
    for (int number = 0; number < count; ++number) {
        const int shard = number % shardCount;
        LineReader& reader = *readers[std::size_t(shard)];
        QJsonObject line;
        if ((offsets.contains(shard) && !reader.seek(offsets[shard].value(number))) ||
            !reader.next(&line, error) || line.value(kNumberKey).toInt() != number) {
            if (error->isEmpty())
                *error = QStringLiteral("%1 changed while it was merged").arg(dirOfShard.value(shard));
            return false;
        }
        const QString from = dirOfShard.value(shard) + QLatin1Char('/');
        for (const QString& relative : {DatasetFolder::presetFile(number), DatasetFolder::wavFile(number)}) {
            if (!copyFile(from + relative, out.path(relative), error))
                return false;
        }
        const QByteArray bytes = DatasetFolder::lineOf(line);
        RenderedAudio audio;
        if (lines.write(bytes) != bytes.size()) {
            *error = QStringLiteral("%1: cannot be written").arg(lines.fileName());
            return false;
        }
        DatasetLine program;
        if (!DatasetLine::fromJson(line, &program)) {
            *error = QStringLiteral("%1: the line of program %2 is not readable")
                         .arg(dirOfShard.value(shard))
                         .arg(number);
            return false;
        }
        if (!WavReader::read(out.path(DatasetFolder::wavFile(number)), &audio, error) ||
            !sheets.addLine(program, audio, error))
            return false;
    }
    if (!lines.commit()) {
        *error = QStringLiteral("%1: cannot be written").arg(lines.fileName());
        return false;
    }
    return sheets.finish(error);
}
