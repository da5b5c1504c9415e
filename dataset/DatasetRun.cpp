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

#include <deque>
#include <vector>

namespace {
const QString kFormat = QStringLiteral("oxlumen-dataset");
constexpr int kFormatVersion = 1;

bool writePreset(ProgramWriter& writer, const QString& path, int number, const QVector<float>& values) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           writer.writeProgram(&file, number, values) == ProgramWriter::Result::Written && file.flush();
}

// The runner's key of a program's draw.
qint64 drawKey(int number, int attempt) {
    return (qint64(number) << 32) | qint64(attempt);
}

// The programs of the shard whole so far, found or committed: one bit each, their fingerprints when distinct
// asks for them, and the sheets they are drawn on as they come.
class ShardPrograms {
public:
    ShardPrograms(const DatasetRun& run, DatasetFolder& folder)
        : dataset(run), folder(folder), done(std::size_t(run.count), false), sheets(folder, shardTotal(run)) {
    }

    // Takes the directory, keeping the programs an earlier run left whole.
    Status open() {
        QString error;
        if (!folder.open(dataset.manifest(), &error, dataset.overwrite) ||
            !folder.resume([this](int number, const QJsonObject& object) { return resume(number, object); },
                           &error))
            return Status::failure(error);
        return Status::success();
    }
    int keptBefore() const { return resumed; }
    const FingerprintSet& fingerprints() const { return kept; }
    // The first program of the shard from `from` on still to make, dataset.count when none is left.
    int nextTodo(int from) const {
        int i = from;
        while (i < dataset.count && done[std::size_t(i)])
            i += dataset.shardCount;
        return i;
    }

    Status commit(int number, int programSeed, const RenderReply& reply) {
        DatasetLine line;
        line.number = number;
        line.seed = programSeed;
        line.preset = DatasetFolder::presetFile(number);
        line.wav = DatasetFolder::wavFile(number);
        line.values = reply.values;
        line.measures = reply.measures();
        line.fingerprint = reply.fingerprint;
        QString error;
        if (!folder.commit(number, line.toJson(), &error))
            return Status::failure(error);
        done[std::size_t(number)] = true;
        if (dataset.rules.distinct)
            kept.append(reply.fingerprint);
        if (sheetError.isEmpty())
            sheets.add(number, reply, &sheetError);
        return Status::success();
    }
    // Writes the last sheet unless the run was interrupted, which leaves it to the resumed run (that one
    // draws the sheets of the whole run); the first error the sheets met.
    QString finishSheets(bool interrupted) {
        if (sheetError.isEmpty() && !interrupted)
            sheets.finish(&sheetError);
        return sheetError;
    }

private:
    static int shardTotal(const DatasetRun& dataset) {
        int total = 0;
        for (int i = dataset.shardIndex; i < dataset.count; i += dataset.shardCount)
            ++total;
        return total;
    }

    bool resume(int number, const QJsonObject& object) {
        DatasetLine line;
        if (number >= dataset.count || number % dataset.shardCount != dataset.shardIndex ||
            done[std::size_t(number)] || !DatasetLine::fromJson(object, &line))
            return false;
        // A program whose WAV cannot be read back is rendered again.
        QString unreadable;
        RenderedAudio audio;
        if (!WavReader::read(folder.path(line.wav), &audio, &unreadable))
            return false;
        done[std::size_t(number)] = true;
        ++resumed;
        if (dataset.rules.distinct)
            kept.append(line.fingerprint);
        if (sheetError.isEmpty())
            sheets.addLine(line, audio, &sheetError);
        return true;
    }

    const DatasetRun& dataset;
    DatasetFolder& folder;
    // What is kept of each program is one bit, and its fingerprint in steps when distinct asks for it.
    std::vector<bool> done;
    FingerprintSet kept;
    SheetSeries sheets;
    QString sheetError;
    int resumed = 0;
};

// The draws of the programs still to make, judged in order: each program's draws until one is kept or
// attempts were made, the next programs' first draws rendering on the workers meanwhile; then the summary.
// Each draw renders from a fresh load and is judged in the program's turn, so what is kept does not depend
// on the number of workers.
class ShardDraws {
public:
    ShardDraws(const DatasetRun& run, DatasetFolder& folder, ShardPrograms& programs, VstPluginHost& host,
               const DatasetRun::Notes& notes, const DatasetRun::StopRequest& stopRequest)
        : dataset(run), folder(folder), programs(programs), notes(notes),
          runner(run.worker, options(run.jobs, stopRequest)), audition(runner, run.rules, summary, notes),
          writer(run.recipe.plugin, host) {
        summary.setKeptBefore(programs.keptBefore());
    }

    Status run() {
        const Status drawn = drawPrograms();
        // The programs committed before a failure or a stop are kept too.
        QString unsynced;
        if (!folder.sync(&unsynced) && error.isEmpty())
            error = unsynced;
        if (!drawn)
            return drawn;
        runner.finish();
        // A run that stopped leaves the draws of the programs after it behind.
        for (const int i : ahead)
            removeParts(i);
        return end();
    }

private:
    static WorkerRunner::Options options(int workers, const DatasetRun::StopRequest& stopRequest) {
        WorkerRunner::Options options;
        options.workers = workers;
        options.stopRequest = stopRequest;
        return options;
    }

    // Submits the first draws of the programs after those ahead, until every worker holds its share.
    bool fillAhead() {
        const std::size_t window = std::size_t(runner.size()) * WorkerRunner::kQueuedPerWorker;
        while (following < dataset.count && ahead.size() < window) {
            if (!submit(following, 0))
                return false;
            ahead.push_back(following);
            following = programs.nextTodo(following + dataset.shardCount);
        }
        return true;
    }

    Status drawPrograms() {
        following = programs.nextTodo(dataset.shardIndex);
        if (!fillAhead())
            return Status::failure(error);
        while (!ahead.empty() && !runner.stopRequested()) {
            // The next programs' first draws render while this one is judged and its files are written;
            // whatever becomes of this one, those draws are theirs.
            const int i = ahead.front();
            const Status drawn = drawProgram(i);
            if (!drawn)
                return drawn;
            removeParts(i);
            ahead.pop_front();
            if (stopped)
                break;
            if (!fillAhead())
                return Status::failure(error);
        }
        return Status::success();
    }

    // Draws program i until a draw is kept, the attempts are spent or the run must stop.
    Status drawProgram(int i) {
        for (int attempt = 0; attempt < dataset.attempts; ++attempt) {
            if (attempt > 0 && !submit(i, attempt))
                return Status::failure(error);
            const int programSeed = ProgramSeed::derive(dataset.seed, i, attempt);
            const QString label = QStringLiteral("program %1 (seed %2)").arg(i).arg(programSeed);
            const Audition::Verdict verdict =
                audition.judge(drawKey(i, attempt), label, programs.fingerprints());
            // A program lost to the interruption (its worker may have had the signal too) is left to the
            // resumed run; one already kept is finished first.
            if (verdict != Audition::Verdict::Kept && runner.stopRequested()) {
                stopped = true;
                return Status::success();
            }
            if (verdict == Audition::Verdict::Stop) {
                error = audition.error();
                stopped = true;
                return Status::success();
            }
            if (verdict == Audition::Verdict::Kept)
                return programs.commit(i, programSeed, audition.reply());
        }
        if (missing++ == 0)
            firstMissing = i;
        return Status::success();
    }

    bool submit(int i, int attempt) {
        RandomGenerator generator(ProgramSeed::derive(dataset.seed, i, attempt));
        RecipeSampler sampler(dataset.recipe, generator);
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
        runner.submit(drawKey(i, attempt), request);
        return true;
    }

    QString presetPart(int i) const {
        return DatasetFolder::partName(folder.path(DatasetFolder::presetFile(i)));
    }
    QString wavPart(int i) const { return DatasetFolder::partName(folder.path(DatasetFolder::wavFile(i))); }
    // A worker killed while it wrote a WAV leaves the temporary file it was writing to as well.
    void removeParts(int i) const {
        QFile::remove(presetPart(i));
        QFile::remove(wavPart(i));
        QFile::remove(DatasetFolder::partName(wavPart(i)));
    }

    // The sheets, the summary and the line of a short run; the run's outcome.
    Status end() {
        const bool interrupted = runner.stopRequested();
        const QString sheetError = programs.finishSheets(interrupted);
        if (!sheetError.isEmpty() && error.isEmpty())
            error = sheetError;
        notes(summary.line());
        const QString shortLine = missing == 0
                                      ? QString()
                                      : QStringLiteral("short: %1 program(s) passed none of %2 draws "
                                                       "(first: %3)")
                                            .arg(missing)
                                            .arg(dataset.attempts)
                                            .arg(firstMissing);
        // A short run that may not end short fails with that line.
        const bool shortFails =
            !shortLine.isEmpty() && !dataset.allowShort && !stopped && !interrupted && error.isEmpty();
        if (!shortLine.isEmpty() && !shortFails)
            notes(shortLine);
        if (!error.isEmpty())
            return Status::failure(error);
        if (interrupted || stopped)
            return Status::failure(QStringLiteral("stopped before the end: the programs finished are kept"));
        return shortFails ? Status::failure(shortLine) : Status::success();
    }

    const DatasetRun& dataset;
    DatasetFolder& folder;
    ShardPrograms& programs;
    const DatasetRun::Notes& notes;
    WorkerRunner runner;
    RunSummary summary;
    Audition audition;
    ProgramWriter writer;
    QString error;
    int missing = 0;
    int firstMissing = -1;
    bool stopped = false;
    // The programs whose first draw was submitted and that are not finished, in order; the first program
    // after them still to make.
    std::deque<int> ahead;
    int following = 0;
};
} // namespace

// DatasetFolder::open compares this object with the stored one, so each key here must match for a
// directory to be resumed. attempts, allowShort and timeoutMs are left out and may change between
// runs.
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
    ShardPrograms programs(*this, folder);
    const Status opened = programs.open();
    if (!opened)
        return opened;
    notes(QStringLiteral("seed: %1").arg(seed));
    return ShardDraws(*this, folder, programs, host, notes, stopRequest).run();
}
