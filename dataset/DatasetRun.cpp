#include "dataset/DatasetRun.h"

#include "curate/Audition.h"
#include "curate/FingerprintSet.h"
#include "curate/RunSummary.h"
#include "dataset/DatasetFolder.h"
#include "dataset/DatasetLine.h"
#include "dataset/ProgramSeed.h"
#include "dataset/SheetSeries.h"
#include "params/RandomGenerator.h"
#include "recipe/ProgramWriter.h"
#include "recipe/RecipeSampler.h"
#include "render/RenderedAudio.h"
#include "render/WavReader.h"
#include "worker/WorkerRequest.h"
#include "worker/WorkerRunner.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <vector>

namespace {
const QString kFormat = QStringLiteral("oxlumen-dataset");
constexpr int kFormatVersion = 1;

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

Status DatasetRun::run(VstPluginHost& host, const Notes& notes, const StopRequest& stopRequest) const {
    DatasetFolder folder(dir);
    QString error;
    if (!folder.open(manifest(), &error, overwrite))
        return Status::failure(error);
    // What is kept of each program is one bit, and its fingerprint in steps when distinct asks for it.
    std::vector<bool> done(std::size_t(count), false);
    FingerprintSet kept;
    int shardTotal = 0;
    for (int i = shardIndex; i < count; i += shardCount)
        ++shardTotal;
    SheetSeries sheets(folder, shardTotal);
    QString sheetError;
    int keptBefore = 0;
    const auto resumed = [&](int number, const QJsonObject& object) {
        DatasetLine line;
        if (number >= count || number % shardCount != shardIndex || done[std::size_t(number)] ||
            !DatasetLine::fromJson(object, &line))
            return false;
        // A program whose WAV cannot be read back is rendered again.
        QString unreadable;
        RenderedAudio audio;
        if (!WavReader::read(folder.path(line.wav), &audio, &unreadable))
            return false;
        done[std::size_t(number)] = true;
        ++keptBefore;
        if (rules.distinct)
            kept.append(line.fingerprint);
        if (sheetError.isEmpty())
            sheets.addLine(line, audio, &sheetError);
        return true;
    };
    if (!folder.resume(resumed, &error))
        return Status::failure(error);
    notes(QStringLiteral("seed: %1").arg(seed));

    WorkerRunner::Options options;
    options.stopRequest = stopRequest;
    WorkerRunner runner(worker, options);
    RunSummary summary;
    summary.setKeptBefore(keptBefore);
    Audition audition(runner, rules, summary, notes);
    ProgramWriter writer(recipe.plugin, host);

    // The programs of the shard still to make, in order, without a list of them.
    const auto nextTodo = [&](int from) {
        int i = from;
        while (i < count && done[std::size_t(i)])
            i += shardCount;
        return i;
    };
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
            error = QStringLiteral("%1: cannot be written").arg(presetPart(i));
            return false;
        }
        WorkerRequest request;
        request.presetPath = presetPart(i);
        request.wavPath = wavPart(i);
        // The sheets are drawn from the levels the worker takes.
        request.thumbnail = true;
        runner.submit(key(i, attempt), request);
        return true;
    };

    int missing = 0;
    int firstMissing = -1;
    bool stopped = false;
    int i = nextTodo(shardIndex);
    if (i < count && !submit(i, 0))
        return Status::failure(error);
    // The program whose draw the worker still holds when the loop ends early.
    int left = count;
    while (i < count) {
        if (runner.stopRequested()) {
            left = i;
            break;
        }
        // The next program's first draw waits in the worker, which renders it while this one's files are
        // written; whatever becomes of this one, that draw is the next program's.
        const int next = nextTodo(i + shardCount);
        if (next < count && !submit(next, 0))
            return Status::failure(error);
        bool passed = false;
        for (int attempt = 0; attempt < attempts && !passed; ++attempt) {
            if (attempt > 0 && !submit(i, attempt))
                return Status::failure(error);
            const int programSeed = ProgramSeed::derive(seed, i, attempt);
            const QString label = QStringLiteral("program %1 (seed %2)").arg(i).arg(programSeed);
            const Audition::Verdict verdict = audition.judge(key(i, attempt), label, kept);
            // A program lost to the interruption (its worker may have had the signal too) is left to the
            // resumed run; one already kept is finished first.
            if (verdict != Audition::Verdict::Kept && runner.stopRequested()) {
                stopped = true;
                break;
            }
            if (verdict == Audition::Verdict::Stop) {
                error = audition.error();
                stopped = true;
                break;
            }
            if (verdict != Audition::Verdict::Kept)
                continue;
            const RenderReply& reply = audition.reply();
            DatasetLine line;
            line.number = i;
            line.seed = programSeed;
            line.preset = DatasetFolder::presetFile(i);
            line.wav = DatasetFolder::wavFile(i);
            line.values = reply.values;
            line.measures = reply.measures();
            line.fingerprint = reply.fingerprint;
            if (!folder.commit(i, line.toJson(), &error))
                return Status::failure(error);
            done[std::size_t(i)] = true;
            if (rules.distinct)
                kept.append(reply.fingerprint);
            if (sheetError.isEmpty())
                sheets.add(i, reply, &sheetError);
            passed = true;
        }
        if (!passed && !stopped && missing++ == 0)
            firstMissing = i;
        removeParts(i);
        if (stopped) {
            left = next;
            break;
        }
        i = next;
    }
    runner.finish();
    // A run that stopped leaves the next program's draw behind.
    if (left < count)
        removeParts(left);

    // An interrupted run leaves its last sheet to the resumed run, which draws the sheets of the whole run.
    const bool interrupted = runner.stopRequested();
    if (sheetError.isEmpty() && !interrupted)
        sheets.finish(&sheetError);
    if (!sheetError.isEmpty() && error.isEmpty())
        error = sheetError;
    notes(summary.line());
    const QString shortLine = missing == 0 ? QString()
                                           : QStringLiteral("short: %1 program(s) passed none of %2 draws "
                                                            "(first: %3)")
                                                 .arg(missing)
                                                 .arg(attempts)
                                                 .arg(firstMissing);
    // A short run that may not end short fails with that line.
    const bool shortFails =
        !shortLine.isEmpty() && !allowShort && !stopped && !interrupted && error.isEmpty();
    if (!shortLine.isEmpty() && !shortFails)
        notes(shortLine);
    if (!error.isEmpty())
        return Status::failure(error);
    if (interrupted || stopped)
        return Status::failure(QStringLiteral("stopped before the end: the programs finished are kept"));
    return shortFails ? Status::failure(shortLine) : Status::success();
}
