#include "dataset/DatasetRun.h"

#include "curate/Audition.h"
#include "dataset/DatasetFolder.h"
#include "curate/FingerprintSet.h"
#include "dataset/Interruption.h"
#include "dataset/ProgramSeed.h"
#include "curate/RunSummary.h"
#include "dataset/SheetSeries.h"
#include "render/WavReader.h"
#include "worker/WorkerClient.h"
#include "worker/WorkerRequest.h"
#include "params/RandomGenerator.h"
#include "recipe/ProgramWriter.h"
#include "recipe/RecipeSampler.h"
#include "render/RenderedAudio.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

#include <vector>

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
    if (!folder.open(manifest(), error, overwrite))
        return kFailure;
    // What is kept of each program is one bit, and its fingerprint in steps when distinct asks for it.
    std::vector<bool> done(std::size_t(count), false);
    FingerprintSet kept;
    int shardTotal = 0;
    for (int i = shardIndex; i < count; i += shardCount)
        ++shardTotal;
    SheetSeries sheets(folder, shardTotal);
    QString sheetError;
    int keptBefore = 0;
    const auto resumed = [&](int number, const QJsonObject& line) {
        if (number >= count || number % shardCount != shardIndex || done[std::size_t(number)])
            return false;
        // A program whose WAV cannot be read back is rendered again.
        QString unreadable;
        RenderedAudio audio;
        if (!WavReader::read(folder.path(line.value(QStringLiteral("wav")).toString()), &audio, &unreadable))
            return false;
        done[std::size_t(number)] = true;
        ++keptBefore;
        if (rules.distinct)
            kept.append(floatsOf(line.value(QStringLiteral("fingerprint"))));
        if (sheetError.isEmpty())
            sheets.addLine(line, audio, &sheetError);
        return true;
    };
    if (!folder.resume(resumed, error))
        return kFailure;
    report << QStringLiteral("seed: ") << seed << '\n';
    report.flush();

    WorkerClient worker(workerProgram, workerArguments);
    RunSummary summary;
    summary.setKeptBefore(keptBefore);
    Audition audition(worker, rules, timeoutMs, summary, report);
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
            *error = QStringLiteral("%1: cannot be written").arg(presetPart(i));
            return false;
        }
        WorkerRequest request;
        request.presetPath = presetPart(i);
        request.wavPath = wavPart(i);
        // The sheets are drawn from the levels the worker takes.
        request.thumbnail = true;
        audition.submit(key(i, attempt), request);
        return true;
    };

    int missing = 0;
    int firstMissing = -1;
    bool stopped = false;
    int i = nextTodo(shardIndex);
    if (i < count && !submit(i, 0))
        return kFailure;
    // The program whose draw the worker still holds when the loop ends early.
    int left = count;
    while (i < count) {
        if (Interruption::caught() != 0) {
            left = i;
            break;
        }
        // The next program's first draw waits in the worker, which renders it while this one's files are
        // written; whatever becomes of this one, that draw is the next program's.
        const int next = nextTodo(i + shardCount);
        if (next < count && !submit(next, 0))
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
    audition.finish();
    // A run that stopped leaves the next program's draw behind.
    if (left < count)
        removeParts(left);

    // An interrupted run leaves its last sheet to the resumed run, which draws the sheets of the whole run.
    if (sheetError.isEmpty() && Interruption::caught() == 0)
        sheets.finish(&sheetError);
    if (!sheetError.isEmpty() && error->isEmpty())
        *error = sheetError;
    report << summary.line() << '\n';
    if (missing > 0) {
        report << QStringLiteral("short: %1 program(s) passed none of %2 draws (first: %3)")
                      .arg(missing)
                      .arg(attempts)
                      .arg(firstMissing)
               << '\n';
    }
    report.flush();
    if (stopped || !error->isEmpty())
        return kFailure;
    return missing == 0 || allowShort ? kSuccess : kFailure;
}
