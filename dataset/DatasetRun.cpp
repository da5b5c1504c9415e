#include "dataset/DatasetRun.h"

#include "dataset/Audition.h"
#include "dataset/DatasetFolder.h"
#include "dataset/Interruption.h"
#include "dataset/ProgramSeed.h"
#include "dataset/RunSummary.h"
#include "dataset/WorkerClient.h"
#include "params/RandomGenerator.h"
#include "recipe/ProgramWriter.h"
#include "recipe/RecipeSampler.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

namespace {
constexpr int kSuccess = 0;
constexpr int kFailure = 1;
const QString kFormat = QStringLiteral("oxlumen-dataset");
constexpr int kFormatVersion = 1;

QVector<float> floatsOf(const QJsonValue& value) {
    QVector<float> out;
    for (const QJsonValue& v : value.toArray())
        out.append(float(v.toDouble()));
    return out;
}

bool writePreset(ProgramWriter& writer, const QString& path, int number, const QVector<float>& values) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           writer.writeProgram(&file, number, values) == ProgramWriter::Result::Written && file.flush();
}
} // namespace

QJsonObject DatasetRun::manifest() const {
    QJsonObject shard;
    shard.insert(QStringLiteral("index"), shardIndex);
    shard.insert(QStringLiteral("count"), shardCount);
    QJsonObject object;
    object.insert(QStringLiteral("format"), kFormat);
    object.insert(QStringLiteral("version"), kFormatVersion);
    object.insert(QStringLiteral("recipe"), QJsonDocument::fromJson(recipe.toJson()).object());
    object.insert(QStringLiteral("seed"), seed);
    object.insert(QStringLiteral("count"), count);
    object.insert(QStringLiteral("shard"), shard);
    object.insert(QStringLiteral("keep"), rules.toString());
    object.insert(QStringLiteral("render"), QJsonArray::fromStringList(renderArguments));
    return object;
}

int DatasetRun::run(VstPluginHost& host, QTextStream& report, QString* error) const {
    DatasetFolder folder(dir);
    QMap<int, QJsonObject> done;
    if (!folder.open(manifest(), error, overwrite) || !folder.resume(&done, error))
        return kFailure;
    report << QStringLiteral("seed: ") << seed << '\n';
    report.flush();

    QVector<QVector<float>> kept;
    if (rules.distinct) {
        for (const QJsonObject& line : done)
            kept.append(floatsOf(line.value(QStringLiteral("fingerprint"))));
    }
    WorkerClient worker(workerProgram, workerArguments);
    RunSummary summary;
    summary.setKeptBefore(done.size());
    Audition audition(worker, rules, timeoutMs, summary, report);
    ProgramWriter writer(recipe.plugin, host);

    QVector<int> todo;
    for (int i = shardIndex; i < count; i += shardCount) {
        if (!done.contains(i))
            todo.append(i);
    }
    const auto key = [](int i, int attempt) { return (qint64(i) << 32) | qint64(attempt); };
    const auto presetPart = [&folder](int i) {
        return DatasetFolder::partName(folder.path(DatasetFolder::presetFile(i)));
    };
    const auto wavPart = [&folder](int i) {
        return DatasetFolder::partName(folder.path(DatasetFolder::wavFile(i)));
    };
    // A worker killed while it wrote a WAV leaves the temporary file it was writing to as well.
    const auto removeParts = [&](int i) {
        QFile::remove(presetPart(i));
        QFile::remove(wavPart(i));
        QFile::remove(DatasetFolder::partName(wavPart(i)));
    };
    const auto submit = [&](int i, int attempt) {
        RandomGenerator generator(ProgramSeed::derive(seed, i, attempt));
        RecipeSampler sampler(recipe, generator);
        QVector<float> values;
        sampler.draw(&values);
        if (!writePreset(writer, presetPart(i), i, values)) {
            *error = QStringLiteral("%1: cannot be written").arg(presetPart(i));
            return false;
        }
        audition.submit(key(i, attempt), presetPart(i), wavPart(i));
        return true;
    };

    QVector<int> missing;
    bool stopped = false;
    int t = 0;
    if (!todo.isEmpty() && !submit(todo.first(), 0))
        return kFailure;
    for (; t < todo.size() && !stopped; ++t) {
        if (Interruption::caught() != 0)
            break;
        const int i = todo.at(t);
        // The next program's first draw waits in the worker, which renders it while this one's files are
        // written; whatever becomes of this one, that draw is the next program's.
        if (t + 1 < todo.size() && !submit(todo.at(t + 1), 0))
            return kFailure;
        bool passed = false;
        for (int attempt = 0; attempt < attempts && !passed; ++attempt) {
            if (attempt > 0 && !submit(i, attempt))
                return kFailure;
            const int programSeed = ProgramSeed::derive(seed, i, attempt);
            const QString label = QStringLiteral("program %1 (seed %2)").arg(i).arg(programSeed);
            const Audition::Verdict verdict = audition.judge(key(i, attempt), label, kept);
            // A program lost to the interruption (its worker may have had the signal too) is left to the
            // resumed run; one already kept is finished first.
            if (Interruption::caught() != 0 && verdict != Audition::Verdict::Kept) {
                stopped = true;
                break;
            }
            if (verdict == Audition::Verdict::Stop) {
                *error = audition.error();
                stopped = true;
                break;
            }
            if (verdict != Audition::Verdict::Kept)
                continue;
            const RenderReply& reply = audition.reply();
            QJsonObject line = reply.toJson();
            line.insert(QStringLiteral("number"), i);
            line.insert(QStringLiteral("seed"), programSeed);
            line.insert(QStringLiteral("preset"), DatasetFolder::presetFile(i));
            line.insert(QStringLiteral("wav"), DatasetFolder::wavFile(i));
            if (!folder.commit(i, line, error))
                return kFailure;
            done.insert(i, line);
            if (rules.distinct)
                kept.append(reply.fingerprint);
            passed = true;
        }
        if (!passed && !stopped)
            missing.append(i);
        removeParts(i);
    }
    audition.finish();
    // A run that stopped leaves the next program's draw behind.
    if (t < todo.size())
        removeParts(todo.at(t));

    // The resumed run draws the sheets of the whole run.
    QString sheetError;
    if (Interruption::caught() == 0 && !folder.writeSheets(done.values().toVector(), &sheetError) &&
        error->isEmpty())
        *error = sheetError;
    report << summary.line() << '\n';
    if (!missing.isEmpty()) {
        report << QStringLiteral("short: %1 program(s) passed none of %2 draws (first: %3)")
                      .arg(missing.size())
                      .arg(attempts)
                      .arg(missing.first())
               << '\n';
    }
    report.flush();
    if (stopped || !error->isEmpty())
        return kFailure;
    return missing.isEmpty() || allowShort ? kSuccess : kFailure;
}
