/*
 * Joins the directories of a sharded run into one directory that reads as an unsharded run. The
 * manifests are checked first, then every line, and only after both checks does MergedFolder copy
 * the programs in number order. Shards carries what the checks found to the copying, which relies
 * on program n belonging to shard n % shardCount. The error string must be empty on entry, because
 * several steps tell a normal end of file from a failure by it alone.
 */
#include "dataset/ShardMerge.h"

#include "dataset/DatasetFolder.h"
#include "dataset/DatasetLine.h"
#include "dataset/JsonLineReader.h"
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

// The shard entry is what may differ between manifests of one run; the argument is a copy, so the
// caller's manifest keeps it.
QJsonObject withoutShard(QJsonObject manifest) {
    manifest.remove(kShardKey);
    return manifest;
}

QString linesOf(const QString& dir) {
    return dir + QLatin1Char('/') + DatasetFolder::linesFile();
}

// QFile::copy() does not overwrite, so an existing target is removed first. The result of that is
// ignored, as normally there is nothing to remove.
bool copyFile(const QString& from, const QString& to, QString* error) {
    QFile::remove(to);
    if (!QFile::copy(from, to)) {
        *error = QStringLiteral("%1: cannot be copied to %2").arg(from, to);
        return false;
    }
    return true;
}

// The shards of one run, as their manifests and their lines give them.
struct Shards {
    // The first shard's, the others' messages name it.
    QString firstDir;
    // Empty until a manifest has been taken, which is how addShard() knows the first one.
    QJsonObject firstManifest;
    int shardCount = 0;
    int count = 0;
    // Sorted by shard number: once 0 to shardCount - 1 are all present, the position in the map
    // equals the shard number, and MergedFolder indexes its readers that way.
    QMap<int, QString> dirOfShard;
    // For a shard whose lines are out of order (a resumed run that drew a program again), where each
    // program's line starts.
    QMap<int, QHash<int, qint64>> offsets;
};

// Takes the first manifest read as the run's.
bool takeFirst(const QString& dir, const QJsonObject& manifest, Shards* shards, QString* error) {
    shards->firstManifest = manifest;
    shards->shardCount = manifest.value(kShardKey).toObject().value(QStringLiteral("count")).toInt();
    shards->count = manifest.value(QStringLiteral("count")).toInt();
    // A missing key reads as 0 and is refused here, before shardCount is used as a divisor.
    if (shards->count < 1 || shards->shardCount < 1) {
        *error = QStringLiteral("%1: run.json gives no program count or no shard count").arg(dir);
        return false;
    }
    return true;
}

// The shard count sits inside the entry that the comparison leaves out, so it is compared
// separately, with its own message.
bool sameRun(const QString& dir, const QJsonObject& manifest, const Shards& shards, QString* error) {
    const int shardCount = manifest.value(kShardKey).toObject().value(QStringLiteral("count")).toInt();
    if (withoutShard(manifest) != withoutShard(shards.firstManifest)) {
        *error = QStringLiteral("%1: another run than %2 (plug-in, recipe, seed, count or options differ)")
                     .arg(dir, shards.firstDir);
        return false;
    }
    if (shardCount != shards.shardCount) {
        *error = QStringLiteral("%1: split into %2 shards, %3 into %4")
                     .arg(dir)
                     .arg(shardCount)
                     .arg(shards.firstDir)
                     .arg(shards.shardCount);
        return false;
    }
    return true;
}

bool addShard(const QString& dir, const QJsonObject& manifest, Shards* shards, QString* error) {
    if (shards->firstManifest.isEmpty() ? !takeFirst(dir, manifest, shards, error)
                                        : !sameRun(dir, manifest, *shards, error))
        return false;
    // The default of -1 makes a missing index an error instead of passing it off as shard 0.
    const int index = manifest.value(kShardKey).toObject().value(QStringLiteral("index")).toInt(-1);
    if (index < 0 || index >= shards->shardCount) {
        *error =
            QStringLiteral("%1: run.json names shard %2 of %3").arg(dir).arg(index).arg(shards->shardCount);
        return false;
    }
    if (shards->dirOfShard.contains(index)) {
        *error = QStringLiteral("%1 and %2 are the same shard %3/%4")
                     .arg(shards->dirOfShard.value(index), dir)
                     .arg(index)
                     .arg(shards->shardCount);
        return false;
    }
    shards->dirOfShard.insert(index, dir);
    return true;
}

// Reads every shard's manifest: one run, split into as many shards as are given, each there once.
bool readManifests(const QStringList& shardDirs, Shards* shards, QString* error) {
    shards->firstDir = shardDirs.first();
    for (const QString& dir : shardDirs) {
        QJsonObject manifest;
        if (!DatasetFolder::readManifest(dir, &manifest, error) || !addShard(dir, manifest, shards, error))
            return false;
    }
    // addShard() has limited the indices to the range and refused duplicates, so finding each
    // number here proves the set complete. With shards 0, 1 and 3 of 4, the message names shard
    // 2/4.
    for (int k = 0; k < shards->shardCount; ++k) {
        if (!shards->dirOfShard.contains(k)) {
            *error = QStringLiteral("shard %1/%2 is missing: none of the folders given holds it")
                         .arg(k)
                         .arg(shards->shardCount);
            return false;
        }
    }
    // The upper bound has to hold before checkLines() sizes its bit list by the count.
    if (shards->count < 1 || shards->count > DatasetFolder::kMaxPrograms) {
        *error = QStringLiteral("%1: the run holds %2 programs; a dataset holds 1 to %3")
                     .arg(shards->firstDir)
                     .arg(shards->count)
                     .arg(DatasetFolder::kMaxPrograms);
        return false;
    }
    return true;
}

// Has no return value: a failure shows only in error, which the caller must look at.
void indexLines(const QString& dir, QHash<int, qint64>* index, QString* error) {
    JsonLineReader reader(linesOf(dir));
    if (!reader.open(error))
        return;
    QJsonObject line;
    // The position is taken before each read, so it is the start of the line that next() then
    // returns and not its end.
    for (qint64 at = reader.position(); reader.next(&line, error); at = reader.position())
        index->insert(line.value(kNumberKey).toInt(), at);
}

// Checks every line of one shard, marking its programs seen.
bool checkShardLines(int shard, const QString& dir, Shards* shards, std::vector<bool>* seen, QString* error) {
    JsonLineReader reader(linesOf(dir));
    if (!reader.open(error))
        return false;
    QJsonObject line;
    int last = -1;
    bool ordered = true;
    while (reader.next(&line, error)) {
        // A line without a number reads as -1 and fails the range check, which also guards the
        // index into seen below.
        const int number = line.value(kNumberKey).toInt(-1);
        if (number < 0 || number >= shards->count) {
            *error = QStringLiteral("the shards hold programs outside 0 to %1").arg(shards->count - 1);
            return false;
        }
        // With 3 shards, program 7 belongs to shard 1 (7 % 3 = 1), so finding it in shard 2's
        // lines is an error.
        if (number % shards->shardCount != shard) {
            *error = QStringLiteral("%1: program %2 is not one of shard %3/%4")
                         .arg(dir)
                         .arg(number)
                         .arg(shard)
                         .arg(shards->shardCount);
            return false;
        }
        if ((*seen)[std::size_t(number)]) {
            *error = QStringLiteral("%1: program %2 is there twice").arg(dir).arg(number);
            return false;
        }
        (*seen)[std::size_t(number)] = true;
        ordered = ordered && number > last;
        last = number;
    }
    // The loop ends the same way at the end of the file and at a bad line; only error tells which.
    if (!error->isEmpty())
        return false;
    // A second read of the file, made just for shards out of order, so that the others cost no
    // memory per program. The entry created here is also the sign for readLine() to seek.
    if (!ordered)
        indexLines(dir, &shards->offsets[shard], error);
    return error->isEmpty();
}

// A first pass over every line, keeping a bit per program: each program is there once.
bool checkLines(Shards* shards, QString* error) {
    // Shared by all shards and indexed by program number, so gaps can be found across the whole
    // run.
    std::vector<bool> seen(std::size_t(shards->count), false);
    for (auto shard = shards->dirOfShard.cbegin(); shard != shards->dirOfShard.cend(); ++shard) {
        if (!checkShardLines(shard.key(), shard.value(), shards, &seen, error))
            return false;
    }
    for (int i = 0; i < shards->count; ++i) {
        if (!seen[std::size_t(i)]) {
            // The remainder tells which folder to blame: of 10 programs in 3 shards, a missing
            // program 8 is shard 2's.
            const int shard = i % shards->shardCount;
            *error =
                QStringLiteral("%1: shard %2/%3 is not complete (program %4 is missing); resume it first")
                    .arg(shards->dirOfShard.value(shard))
                    .arg(shard)
                    .arg(shards->shardCount)
                    .arg(i);
            return false;
        }
    }
    return true;
}

// Writes the merged directory, program after program, each from its shard.
class MergedFolder {
public:
    // Keeps a reference to shards, which must outlive this object. The lines and the sheets are
    // built from out, so out has to stay declared before them.
    MergedFolder(const Shards& shards, const QString& outDir)
        : shards(shards), out(outDir), lines(out.path(DatasetFolder::linesFile())),
          sheets(out, shards.count) {}

    bool write(QString* error) {
        if (!open(error))
            return false;
        for (int number = 0; number < shards.count; ++number) {
            if (!addProgram(number, error))
                return false;
        }
        // QSaveFile gives the file its final name only on commit. A merge that fails earlier
        // leaves no new list of lines, though the files already copied remain.
        if (!lines.commit()) {
            *error = QStringLiteral("%1: cannot be written").arg(lines.fileName());
            return false;
        }
        return sheets.finish(error);
    }

private:
    // Takes the directory as the unsharded run's and opens every shard's lines.
    bool open(QString* error) {
        // The first shard's manifest is kept apart from its shard entry, which becomes shard 0 of
        // 1, an unsplit run.
        QJsonObject manifest = shards.firstManifest;
        QJsonObject whole;
        whole.insert(QStringLiteral("index"), 0);
        whole.insert(QStringLiteral("count"), 1);
        manifest.insert(kShardKey, whole);
        if (!out.open(manifest, error))
            return false;
        // The map is walked in ascending shard order, so readers[k] reads shard k. All stay open
        // together because consecutive programs come from different shards.
        for (const QString& dir : shards.dirOfShard) {
            readers.push_back(std::make_unique<JsonLineReader>(linesOf(dir)));
            if (!readers.back()->open(error))
                return false;
        }
        if (!lines.open(QIODevice::WriteOnly)) {
            *error = QStringLiteral("%1: cannot be written").arg(lines.fileName());
            return false;
        }
        return true;
    }

    bool addProgram(int number, QString* error) {
        // Programs are taken from the shards in turn: with 3 shards, programs 0 to 5 come from
        // shards 0, 1, 2, 0, 1, 2.
        const int shard = number % shards.shardCount;
        QJsonObject line;
        if (!readLine(number, &line, error))
            return false;
        // Files are named by the program's number in the whole run, so the relative path is the
        // same on both sides and nothing is renamed.
        const QString from = shards.dirOfShard.value(shard) + QLatin1Char('/');
        for (const QString& relative : {DatasetFolder::presetFile(number), DatasetFolder::wavFile(number)}) {
            if (!copyFile(from + relative, out.path(relative), error))
                return false;
        }
        const QByteArray bytes = DatasetFolder::lineOf(line);
        if (lines.write(bytes) != bytes.size()) {
            *error = QStringLiteral("%1: cannot be written").arg(lines.fileName());
            return false;
        }
        // This check follows the write, but a failure still returns before the commit, so the line
        // does not reach the finished file.
        DatasetLine program;
        if (!DatasetLine::fromJson(line, &program)) {
            *error = QStringLiteral("%1: the line of program %2 is not readable")
                         .arg(shards.dirOfShard.value(shard))
                         .arg(number);
            return false;
        }
        RenderedAudio audio;
        // The sheets are made from the samples of the copied WAV, so a copy that cannot be read
        // stops the merge here.
        return WavReader::read(out.path(DatasetFolder::wavFile(number)), &audio, error) &&
               sheets.addLine(program, audio, error);
    }

    // The line of program number, from its shard's lines as the first pass found them.
    bool readLine(int number, QJsonObject* line, QString* error) {
        const int shard = number % shards.shardCount;
        JsonLineReader& reader = *readers[std::size_t(shard)];
        // An ordered shard is simply read on: shard 1 of 3 yields 1, 4, 7 just as they are asked
        // for. One with offsets seeks first. The number is compared in both cases, since the files
        // may have changed after the first pass.
        if ((shards.offsets.contains(shard) && !reader.seek(shards.offsets[shard].value(number))) ||
            !reader.next(line, error) || line->value(kNumberKey).toInt() != number) {
            // Running out of lines or meeting another number sets no error, so the message is
            // supplied here; one from the reader is kept.
            if (error->isEmpty())
                *error = QStringLiteral("%1 changed while it was merged").arg(shards.dirOfShard.value(shard));
            return false;
        }
        return true;
    }

    const Shards& shards;
    DatasetFolder out;
    std::vector<std::unique_ptr<JsonLineReader>> readers;
    QSaveFile lines;
    SheetSeries sheets;
};
} // namespace

bool ShardMerge::merge(const QStringList& shardDirs, const QString& outDir, QString* error) {
    if (shardDirs.isEmpty()) {
        *error = QStringLiteral("--merge needs the shard directories to join");
        return false;
    }
    // Tested before any shard is read, so an existing run in the output directory is neither
    // resumed nor mixed with this one.
    if (QFileInfo::exists(outDir + QStringLiteral("/run.json"))) {
        *error = QStringLiteral("%1 already holds a run; merge into a new directory").arg(outDir);
        return false;
    }
    Shards shards;
    // The order matters: checkLines() needs the counts and folders from the manifests, and the
    // copying needs the offsets that checkLines() records. The first failure stops the chain with
    // its message in error.
    return readManifests(shardDirs, &shards, error) && checkLines(&shards, error) &&
           MergedFolder(shards, outDir).write(error);
}
