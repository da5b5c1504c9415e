#include "render/RenderRun.h"

#include "host/VstPluginHost.h"
#include "page/PageTemplate.h"
#include "preset/FxHeaderStruct.h"
#include "preset/PresetContents.h"
#include "render/ContactSheet.h"
#include "render/ProgramRecord.h"
#include "render/Renderer.h"
#include "worker/WorkerClient.h"
#include "worker/WorkerRunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <optional>

namespace {
constexpr int kNumberDigits = 4;
// Most programs one run renders: the contact sheet of as many stays a picture that can be opened.
constexpr int kMaxPrograms = 10000;
const QString kRecordsName = QStringLiteral("programs.jsonl");
const QString kSheetName = QStringLiteral("sheet.png");
const QString kWavSuffix = QStringLiteral(".wav");
const QString kPartSuffix = QStringLiteral(".part");
const QString kProgramsKey = QStringLiteral("programs");
constexpr int kManifestVersion = 1;
// The bank plays in runs of this many programs, each run on one instance loaded afresh for its first
// program: what a program sounds like then depends on the programs before it in its run alone, not on how
// many workers share the runs. A worker holds its whole run, rendering it ahead while the client takes the
// programs in order.
constexpr int kProgramsPerInstance = 32;
constexpr double kMsPerSecond = 1000.0;

// A program the worker has answered for, or lost, with what its line and sheet cell are made of.
struct Judged {
    ProgramRecord record;
    QString cellName;
    Measures cell;
    QByteArray levels;
    int rate = 0;
    bool rendered = false;
};

int programCount(const PresetContents& preset) {
    if (preset.kind == PresetContents::Kind::BankChunk)
        return std::max(0, preset.numPrograms);
    return preset.isChunk() ? 1 : preset.programs.size();
}

// Why the plug-in cannot play the preset's programs; empty when it can.
QString mismatch(VstPluginHost& host, const PresetContents& preset, const QString& path) {
    char id[5];
    idToChars(host.uniqueId(), id);
    const QString pluginId = fxIdFromBytes(id);
    if (preset.fxId != pluginId)
        return QStringLiteral("%1 is a preset of the plug-in '%2', not of %3 ('%4').")
            .arg(path, preset.fxId, host.fileName(), pluginId);
    if (preset.isChunk() && !host.programsAreChunks())
        return QStringLiteral("%1 holds a chunk, but %2 keeps its programs as values.")
            .arg(path, host.fileName());
    if (preset.isChunk() && preset.chunk.isEmpty())
        return QStringLiteral("%1 holds an empty chunk.").arg(path);
    if (preset.kind == PresetContents::Kind::BankChunk && preset.numPrograms > 1 &&
        preset.numPrograms > host.numPrograms())
        return QStringLiteral("%1 holds %2 programs; %3 keeps %4.")
            .arg(path)
            .arg(preset.numPrograms)
            .arg(host.fileName())
            .arg(host.numPrograms());
    if (programCount(preset) > kMaxPrograms)
        return QStringLiteral("%1 holds %2 programs; a run renders at most %3.")
            .arg(path)
            .arg(programCount(preset))
            .arg(kMaxPrograms);
    if (!preset.isChunk()) {
        const int count = usableParamCount(host.numParams());
        for (const PresetContents::Program& program : preset.programs) {
            if (program.values.size() != count)
                return QStringLiteral("%1 holds %2 parameters per program; %3 has %4.")
                    .arg(path)
                    .arg(program.values.size())
                    .arg(host.fileName())
                    .arg(count);
        }
    }
    return QString();
}

// The files a render of manifest["programs"] programs writes: the lines, the sheet, its page and a WAV per
// program, also under the temporary name it is written with.
bool rendersFile(const QJsonObject& manifest, const QString& relative) {
    if (relative == kRecordsName || relative == kSheetName || relative == PageTemplate::fileName())
        return true;
    int number = -1;
    return (RunFolder::numberedName(relative, kNumberDigits, kWavSuffix, &number) ||
            RunFolder::numberedName(relative, kNumberDigits, kWavSuffix + kPartSuffix, &number)) &&
           number < manifest.value(kProgramsKey).toInt();
}

// The one line of a run in which the plug-in crashed or hung on every program it was given.
QString nothingRendered(int crashed, int timedOut, int lastNumber, const WorkerClient::Outcome& last,
                        bool stopped) {
    if (crashed + timedOut == 1) {
        return last.kind == WorkerClient::Outcome::Kind::Timeout
                   ? QStringLiteral("nothing rendered: the plug-in hung on program %1 (%2)")
                         .arg(lastNumber)
                         .arg(WorkerClient::noAnswerWithin(last.timeoutMs))
                   : QStringLiteral("nothing rendered: the plug-in %1 on program %2")
                         .arg(last.problem())
                         .arg(lastNumber);
    }
    return QStringLiteral("nothing rendered: the plug-in crashed or hung on every program (%1 crashed, %2 "
                          "timed out)%3")
        .arg(crashed)
        .arg(timedOut)
        .arg(stopped ? QStringLiteral("; stopped after %1 in a row").arg(WorkerRunner::kMaxLostInARow)
                     : QString());
}

Status readPreset(const QString& path, PresetContents* preset) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("Cannot read %1.").arg(path));
    const PresetContents::Status read = PresetContents::parse(file.readAll(), preset);
    return read == PresetContents::Status::Ok
               ? Status::success()
               : Status::failure(QStringLiteral("%1: %2").arg(path, PresetContents::problem(read)));
}

// Refuses a preset the plug-in cannot play, or settings it cannot render with.
Status checkPlayable(const RenderRun& run, VstPluginHost& host, const PresetContents& preset) {
    const QString wrong = mismatch(host, preset, run.presetPath);
    if (!wrong.isEmpty())
        return Status::failure(wrong);
    const QString problem = run.settings.problem();
    if (!problem.isEmpty())
        return Status::failure(problem);
    const QString refusal = Renderer::cannotRender(host);
    if (!refusal.isEmpty())
        return Status::failure(refusal);
    if (programCount(preset) == 0)
        return Status::failure(QStringLiteral("%1 holds no programs.").arg(run.presetPath));
    return Status::success();
}

// One render into a folder already checked: the requests sent ahead to the workers, each answer taken in
// order, its line and sheet cell written, and the folder left as the outcome says. Run r of the bank plays
// on worker r mod P.
class RenderPass {
public:
    RenderPass(const RenderRun& run, const PresetContents& preset, RunFolder& folder)
        : run(run), preset(preset), folder(folder), count(programCount(preset)),
          out(QFileInfo(run.dir).absoluteFilePath()), records(out.filePath(kRecordsName)),
          workers(std::clamp(run.jobs, 1, (count + kProgramsPerInstance - 1) / kProgramsPerInstance)),
          runner(run.worker, runnerOptions(workers)),
          absolutePreset(QFileInfo(run.presetPath).absoluteFilePath()) {}

    Result<RenderRun::Counts> render() {
        clock.start();
        madeFolder = !QFileInfo::exists(run.dir);
        const Status prepared = prepareFolder();
        if (!prepared)
            return prepared;
        // The worker starts and loads the plug-in while the sheet is prepared (its fonts are found then).
        runner.launch();
        sheet.emplace(count);
        // Compressed as its rows fill, while the worker renders; it appears with programs.jsonl at the end.
        QString error;
        if (!sheet->startWriting(out.filePath(kSheetName), &error))
            return Status::failure(error);
        renderPrograms();
        runner.finish();
        counts.crashed = runner.crashed();
        counts.timedOut = runner.timedOut();
        return counts.rendered == 0 ? leaveNothing() : writeLast();
    }

private:
    static WorkerRunner::Options runnerOptions(int workers) {
        WorkerRunner::Options options;
        options.workers = workers;
        options.queuedPerWorker = kProgramsPerInstance;
        return options;
    }

    Status prepareFolder() {
        QJsonObject manifest;
        manifest.insert(QStringLiteral("format"), folder.format());
        manifest.insert(QStringLiteral("version"), kManifestVersion);
        manifest.insert(kProgramsKey, count);
        QString error;
        if (!folder.removeEarlier(&error) || !folder.writeManifest(manifest, &error))
            return Status::failure(error);
        if (!records.open(QIODevice::WriteOnly))
            return Status::failure(QStringLiteral("%1: cannot be written").arg(records.fileName()));
        return Status::success();
    }

    void renderPrograms() {
        for (int i = 0; i < count && stopped.isEmpty(); ++i) {
            submitUpTo(i + workers * kProgramsPerInstance - 1);
            const WorkerClient::Outcome outcome = runner.take(i);
            if (outcome.kind == WorkerClient::Outcome::Kind::Failed) {
                stopped = outcome.problem();
                break;
            }
            const bool written =
                finish(outcome.kind == WorkerClient::Outcome::Kind::Rendered ? rendered(i, outcome.reply)
                                                                             : lost(i, outcome));
            if (!written)
                break;
            if (counts.rendered > 0)
                tellLosses();
            run.progress(i + 1, count);
        }
    }

    void submitUpTo(int last) {
        for (; submitted < count && submitted <= last; ++submitted) {
            WorkerRequest request;
            request.presetPath = absolutePreset;
            request.wavPath = out.filePath(RenderRun::wavName(submitted));
            request.program = submitted;
            request.freshLoad = submitted % kProgramsPerInstance == 0;
            request.fingerprint = false;
            request.thumbnail = true;
            runner.submit(submitted, request, submitted / kProgramsPerInstance % workers);
        }
    }

    Judged rendered(int number, const RenderReply& reply) {
        Judged program;
        ProgramRecord& record = program.record;
        record.number = number;
        record.wav = RenderRun::wavName(number);
        record.name = reply.name;
        record.values = reply.values;
        record.measures = reply.measures();
        program.cellName = record.name;
        program.levels = reply.spectrogram;
        program.rate = reply.rate;
        program.rendered = true;
        ++counts.rendered;
        return program;
    }

    Judged lost(int number, const WorkerClient::Outcome& outcome) {
        lossLines.append(QStringLiteral("program %1: %2").arg(number).arg(outcome.problem()));
        Judged program;
        ProgramRecord& record = program.record;
        record.number = number;
        record.name = preset.programs.value(number).name;
        record.timedOut = outcome.kind == WorkerClient::Outcome::Kind::Timeout;
        record.crashed = record.timedOut ? QString() : outcome.error;
        // Whatever the worker left of its WAV is not a program's sound.
        const QString wavPath = out.filePath(RenderRun::wavName(number));
        QFile::remove(wavPath);
        QFile::remove(wavPath + kPartSuffix);
        program.cellName =
            record.name + (record.timedOut ? QStringLiteral(" (timed out)") : QStringLiteral(" (crashed)"));
        program.cell.loudnessLufs = -std::numeric_limits<double>::infinity();
        program.rate = run.settings.rate;
        lastLostNumber = number;
        lastLoss = outcome;
        if (runner.lostTooOften())
            stopped = WorkerRunner::lostTooOftenText();
        return program;
    }

    // Writes the line and the sheet cell of a program taken; false when the run must stop.
    bool finish(Judged next) {
        if (next.rendered) {
            next.cell = next.record.measures;
            counts.silent += next.record.measures.silent ? 1 : 0;
            counts.notFinite += next.record.measures.finite ? 0 : 1;
            counts.clipped += next.record.measures.clipped ? 1 : 0;
        }
        sheet->add(next.record.number, next.cellName, next.cell, next.levels, next.rate);
        const QByteArray line = next.record.toLine();
        if (records.write(line) != line.size()) {
            stopped = QStringLiteral("%1: cannot be written").arg(records.fileName());
            return false;
        }
        return true;
    }

    void tellLosses() {
        for (const QString& line : qAsConst(lossLines))
            run.losses(line);
        lossLines.clear();
    }

    // Nothing of a run that rendered nothing stays behind but the folder it may have found.
    Status leaveNothing() {
        records.cancelWriting();
        QFile::remove(out.filePath(RunFolder::manifestFile()));
        if (madeFolder)
            QDir().rmdir(out.absolutePath());
        if (counts.crashed + counts.timedOut > 0 && (stopped.isEmpty() || runner.lostTooOften()))
            return Status::failure(nothingRendered(counts.crashed, counts.timedOut, lastLostNumber, lastLoss,
                                                   runner.lostTooOften()));
        return Status::failure(stopped);
    }

    Result<RenderRun::Counts> writeLast() {
        if (!stopped.isEmpty())
            return Status::failure(stopped);
        QString error;
        if (!sheet->finishWriting(&error))
            return Status::failure(error);
        if (!records.commit())
            return Status::failure(QStringLiteral("%1: cannot be written").arg(records.fileName()));
        counts.seconds = clock.elapsed() / kMsPerSecond;
        return counts;
    }

    const RenderRun& run;
    const PresetContents& preset;
    RunFolder& folder;
    const int count;
    const QDir out;
    QSaveFile records;
    const int workers;
    WorkerRunner runner;
    // Made once the worker is launched.
    std::optional<ContactSheet> sheet;
    const QString absolutePreset;
    QElapsedTimer clock;
    bool madeFolder = false;
    int submitted = 0;
    RenderRun::Counts counts;
    // The losses are told as they come once a program has rendered; until then they wait, so that a run in
    // which nothing renders ends with its one line.
    QStringList lossLines;
    int lastLostNumber = 0;
    WorkerClient::Outcome lastLoss;
    QString stopped;
};

} // namespace

QString RenderRun::wavName(int number) {
    return QStringLiteral("%1").arg(number, kNumberDigits, 10, QLatin1Char('0')) + kWavSuffix;
}

RunFolder RenderRun::runFolder(const QString& dir) {
    return RunFolder(dir, QStringLiteral("render"), &rendersFile);
}

Status RenderRun::checkFolder(RunFolder& folder, const QString& presetPath, bool overwrite) {
    QString error;
    if (!folder.check(&error, {presetPath}))
        return Status::failure(error);
    if (!folder.earlier().isEmpty() && !overwrite)
        return Status::failure(
            QStringLiteral("%1 holds an earlier render; --overwrite replaces it (its own files only)")
                .arg(folder.directory()));
    return Status::success();
}

Result<RenderRun::Counts> RenderRun::run(VstPluginHost& host) const {
    PresetContents preset;
    const Status read = readPreset(presetPath, &preset);
    if (!read)
        return read;
    const Status playable = checkPlayable(*this, host, preset);
    if (!playable)
        return playable;
    RunFolder folder = runFolder(dir);
    const Status usable = checkFolder(folder, presetPath, overwrite);
    if (!usable)
        return usable;
    return RenderPass(*this, preset, folder).render();
}
