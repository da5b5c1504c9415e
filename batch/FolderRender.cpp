#include "batch/FolderRender.h"

#include "batch/AuditionOptions.h"
#include "batch/Console.h"
#include "batch/ExitStatus.h"
#include "batch/RenderOptions.h"
#include "batch/TerminalProgress.h"
#include "batch/WorkerExecutable.h"
#include "curate/Audition.h"
#include "curate/RunSummary.h"
#include "generate/PresetOutput.h"
#include "host/VstPluginHost.h"
#include "preset/FxHeaderStruct.h"
#include "preset/PresetContents.h"
#include "render/ContactSheet.h"
#include "render/FrameFollower.h"
#include "render/LoudnessMeter.h"
#include "render/ProgramRecord.h"
#include "render/Renderer.h"
#include "render/RunFolder.h"
#include "worker/WorkerClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>
#include <deque>
#include <future>
#include <limits>
#include <system_error>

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
// Requests waiting in the worker beyond the one being answered, so that it never waits for the client
// while the client reads back, measures and draws the last program.
constexpr int kRequestsAhead = 2;
constexpr double kMsPerSecond = 1000.0;
// Programs whose loudness is measured at once beside the one being waited for.
constexpr int kLoudnessAhead = 2;

struct WavLoudness {
    bool read = false;
    double lufs = 0.0;
    QString error;
};

// A program the worker has answered for, or lost, with what its line and sheet cell still wait for.
struct Judged {
    ProgramRecord record;
    QString cellName;
    Measures cell;
    QByteArray levels;
    int rate = 0;
    bool rendered = false;
    // Of a program rendered: its WAV's loudness, being measured (none when the worker measured it).
    std::future<WavLoudness> loudness;
};

QString presetProblem(PresetContents::Status status, const QString& path) {
    switch (status) {
    case PresetContents::Status::Ok:
        return QString();
    case PresetContents::Status::NotPreset:
        return QStringLiteral("%1 is not a preset file.").arg(path);
    case PresetContents::Status::ForeignKind:
        return QStringLiteral("%1 is a preset of a kind this program does not read.").arg(path);
    case PresetContents::Status::Damaged:
        return QStringLiteral("%1 is damaged: it ends early or its sizes do not fit.").arg(path);
    }
    return QString();
}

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

// The files a render of manifest["programs"] programs writes: the lines, the sheet and a WAV per program,
// also under the temporary name it is written with.
bool rendersFile(const QJsonObject& manifest, const QString& relative) {
    if (relative == kRecordsName || relative == kSheetName)
        return true;
    int number = -1;
    return (RunFolder::numberedName(relative, kNumberDigits, kWavSuffix, &number) ||
            RunFolder::numberedName(relative, kNumberDigits, kWavSuffix + kPartSuffix, &number)) &&
           number < manifest.value(kProgramsKey).toInt();
}

// The one line of a run in which the plug-in crashed or hung on every program it was given.
QString nothingRendered(int crashed, int timedOut, const ProgramRecord& last, double timeoutSeconds,
                        bool stopped) {
    if (crashed + timedOut == 1) {
        return last.timedOut ? QStringLiteral(
                                   "nothing rendered: the plug-in hung on program %1 (no answer within %2 s)")
                                   .arg(last.number)
                                   .arg(timeoutSeconds, 0, 'f', 1)
                             : QStringLiteral("nothing rendered: the plug-in crashed (%1) on program %2")
                                   .arg(last.crashed)
                                   .arg(last.number);
    }
    return QStringLiteral("nothing rendered: the plug-in crashed or hung on every program (%1 crashed, %2 "
                          "timed out)%3")
        .arg(crashed)
        .arg(timedOut)
        .arg(stopped ? QStringLiteral("; stopped after %1 in a row").arg(Audition::kMaxLostInARow)
                     : QString());
}

} // namespace

FolderRender::FolderRender(Console& console) : console(console) {}

QString FolderRender::wavName(int number) {
    return QStringLiteral("%1").arg(number, kNumberDigits, 10, QLatin1Char('0')) + kWavSuffix;
}

QString FolderRender::summary(int programs, double secondsEach, double elapsed, int silent, int notFinite,
                              int clipped, int crashed, int timedOut) {
    return QStringLiteral("rendered %1 programs, %2 s of audio each, in %3 s; %4 silent, %5 not finite, %6 "
                          "clipped; %7 crashed, %8 timed out")
        .arg(programs)
        .arg(secondsEach, 0, 'f', 1)
        .arg(elapsed, 0, 'f', 1)
        .arg(silent)
        .arg(notFinite)
        .arg(clipped)
        .arg(crashed)
        .arg(timedOut);
}

Status FolderRender::canAudition(VstPluginHost& host, const QString& library, const AuditionOptions& audition,
                                 const QString& output) {
    if (PresetOutput::isFolder(output))
        return Status::failure(
            QStringLiteral("--audition renders one preset file, not a folder: -o %1").arg(output));
    if (!host.isLoaded())
        return Status::failure(
            QStringLiteral("--audition needs a plug-in library to render with; %1 is none.").arg(library));
    QString refusal = Renderer::cannotRender(host);
    // The folder is checked before the preset is written, which may then lie in it.
    RunFolder folder = runFolder(audition.dir);
    if (refusal.isEmpty())
        checkFolder(folder, output, audition.overwrite, &refusal);
    return refusal.isEmpty() ? Status::success() : Status::failure(refusal);
}

int FolderRender::audition(VstPluginHost& host, const QString& library, const AuditionOptions& audition,
                           const QString& output, const RenderOptions& options) {
    return run(host, output, audition.dir, options, WorkerExecutable::launch(library, options),
               audition.overwrite);
}

RunFolder FolderRender::runFolder(const QString& dir) {
    return RunFolder(dir, QStringLiteral("render"), &rendersFile);
}

bool FolderRender::checkFolder(RunFolder& folder, const QString& presetPath, bool overwrite, QString* error) {
    if (!folder.check(error, {presetPath}))
        return false;
    if (!folder.earlier().isEmpty() && !overwrite) {
        *error = QStringLiteral("%1 holds an earlier render; --overwrite replaces it (its own files only)")
                     .arg(folder.directory());
        return false;
    }
    return true;
}

int FolderRender::run(VstPluginHost& host, const QString& presetPath, const QString& dir,
                      const RenderOptions& options, const WorkerLaunch& worker, bool overwrite) {
    const RenderSettings& settings = options.settings;
    QTextStream& err = console.err();
    const bool showProgress = console.showsProgress();
    const auto fail = [this](const QString& text) { return console.fail(text); };
    QFile file(presetPath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read %1.").arg(presetPath));
    PresetContents preset;
    const QString unreadable = presetProblem(PresetContents::parse(file.readAll(), &preset), presetPath);
    if (!unreadable.isEmpty())
        return fail(unreadable);
    const QString wrong = mismatch(host, preset, presetPath);
    if (!wrong.isEmpty())
        return fail(wrong);
    const QString problem = settings.problem();
    if (!problem.isEmpty())
        return fail(problem);
    const QString refusal = Renderer::cannotRender(host);
    if (!refusal.isEmpty())
        return fail(refusal);
    const int count = programCount(preset);
    if (count == 0)
        return fail(QStringLiteral("%1 holds no programs.").arg(presetPath));
    RunFolder folder = runFolder(dir);
    QString error;
    if (!checkFolder(folder, presetPath, overwrite, &error))
        return fail(error);

    QElapsedTimer clock;
    clock.start();
    const bool madeFolder = !QFileInfo::exists(dir);
    QJsonObject manifest;
    manifest.insert(QStringLiteral("format"), folder.format());
    manifest.insert(QStringLiteral("version"), kManifestVersion);
    manifest.insert(kProgramsKey, count);
    if (!folder.removeEarlier(&error) || !folder.writeManifest(manifest, &error))
        return fail(error);
    const QDir out(QFileInfo(dir).absoluteFilePath());
    QSaveFile records(out.filePath(kRecordsName));
    if (!records.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("%1: cannot be written").arg(records.fileName()));

    WorkerClient client(worker.program, worker.arguments);
    // The worker starts and loads the plug-in while the sheet is prepared (its fonts are found then).
    client.launch(worker.timeoutMs);
    // Audition's own summary counts draws and keeps; a render counts in its own words.
    RunSummary draws;
    // The losses are told as they come once a program has rendered; until then they wait, so that a run in
    // which nothing renders ends with its one line.
    QString lossLines;
    QTextStream losses(&lossLines);
    Audition audition(client, KeepRules(), worker.timeoutMs, draws, losses);
    const QString absolutePreset = QFileInfo(presetPath).absoluteFilePath();
    // With processors to spare the loudness is measured here, from each finished WAV, a few programs at a
    // time while the worker renders the next ones: it costs as much as a light synth's rendering. On one
    // processor the worker measures it as it renders, which costs least there.
    const bool loudnessHere = FrameFollower::severalProcessors();
    int submitted = 0;
    const auto submitUpTo = [&](int last) {
        for (; submitted < count && submitted <= last; ++submitted) {
            WorkerRequest request;
            request.presetPath = absolutePreset;
            request.wavPath = out.filePath(wavName(submitted));
            request.program = submitted;
            // The bank plays on one instance, program after program, as in a host.
            request.freshLoad = false;
            request.fingerprint = false;
            request.thumbnail = true;
            request.loudness = !loudnessHere;
            audition.submit(submitted, request);
        }
    };

    ContactSheet sheet(count);
    // Compressed as its rows fill, while the worker renders; it appears with programs.jsonl at the end.
    if (!sheet.startWriting(out.filePath(kSheetName), &error))
        return fail(error);
    TerminalProgress bar(err);
    int rendered = 0, silent = 0, notFinite = 0, clipped = 0, crashed = 0, timedOut = 0;
    ProgramRecord lastLost;
    QString stopped;
    // Programs judged whose line and sheet cell wait for their loudness, in order.
    std::deque<Judged> judged;
    const auto finishOldest = [&] {
        Judged next = std::move(judged.front());
        judged.pop_front();
        if (next.loudness.valid()) {
            const WavLoudness loudness = next.loudness.get();
            if (!loudness.read) {
                stopped = loudness.error;
                return false;
            }
            next.record.measures.setLoudness(loudness.lufs);
        }
        if (next.rendered) {
            next.cell = next.record.measures;
            silent += next.record.measures.silent ? 1 : 0;
            notFinite += next.record.measures.finite ? 0 : 1;
            clipped += next.record.measures.clipped ? 1 : 0;
        }
        sheet.add(next.record.number, next.cellName, next.cell, next.levels, next.rate);
        const QByteArray line = next.record.toLine();
        if (records.write(line) != line.size()) {
            stopped = QStringLiteral("%1: cannot be written").arg(records.fileName());
            return false;
        }
        return true;
    };
    for (int i = 0; i < count && stopped.isEmpty(); ++i) {
        submitUpTo(i + kRequestsAhead);
        const Audition::Verdict verdict = audition.judge(i, QStringLiteral("program %1").arg(i), {});
        if (verdict == Audition::Verdict::Stop && !audition.lostTooOften()) {
            stopped = audition.error();
            break;
        }
        Judged program;
        ProgramRecord& record = program.record;
        record.number = i;
        record.wav = wavName(i);
        const QString wavPath = out.filePath(record.wav);
        if (verdict == Audition::Verdict::Kept) {
            const RenderReply& reply = audition.reply();
            record.name = reply.name;
            record.values = reply.values;
            record.measures = reply.measures();
            program.cellName = record.name;
            program.levels = reply.spectrogram;
            program.rate = reply.rate;
            program.rendered = true;
            const auto measure = [wavPath] {
                WavLoudness loudness;
                loudness.read = LoudnessMeter::ofWav(wavPath, &loudness.lufs, &loudness.error);
                return loudness;
            };
            try {
                if (loudnessHere)
                    program.loudness = std::async(std::launch::async, measure);
            } catch (const std::system_error&) {
                // No thread to spare: measured when its line is due.
                program.loudness = std::async(std::launch::deferred, measure);
            }
            ++rendered;
        } else {
            const WorkerClient::Outcome& loss = audition.loss();
            record.name = preset.programs.value(i).name;
            record.timedOut = loss.kind == WorkerClient::Outcome::Kind::Timeout;
            record.crashed = record.timedOut ? QString() : loss.error;
            record.wav.clear();
            // Whatever the worker left of its WAV is not a program's sound.
            QFile::remove(wavPath);
            QFile::remove(wavPath + kPartSuffix);
            program.cellName = record.name + (record.timedOut ? QStringLiteral(" (timed out)")
                                                              : QStringLiteral(" (crashed)"));
            program.cell.loudnessLufs = -std::numeric_limits<double>::infinity();
            program.rate = settings.rate;
            (record.timedOut ? timedOut : crashed) += 1;
            lastLost = record;
            if (verdict == Audition::Verdict::Stop)
                stopped = audition.error();
        }
        judged.push_back(std::move(program));
        while (int(judged.size()) > kLoudnessAhead && finishOldest()) {
        }
        if (rendered > 0 && !lossLines.isEmpty()) {
            bar.finish();
            err << lossLines;
            err.flush();
            lossLines.clear();
        }
        if (showProgress)
            bar.show(i + 1, count);
    }
    while (stopped.isEmpty() && !judged.empty() && finishOldest()) {
    }
    audition.finish();
    bar.finish();
    if (rendered == 0) {
        // Nothing of the run stays behind but the folder it may have found.
        records.cancelWriting();
        QFile::remove(out.filePath(RunFolder::manifestFile()));
        if (madeFolder)
            QDir().rmdir(out.absolutePath());
        if (crashed + timedOut > 0 && (stopped.isEmpty() || audition.lostTooOften()))
            return fail(nothingRendered(crashed, timedOut, lastLost, worker.timeoutMs / kMsPerSecond,
                                        audition.lostTooOften()));
        return fail(stopped);
    }
    if (!stopped.isEmpty())
        return fail(stopped);
    if (!sheet.finishWriting(&error))
        return fail(error);
    if (!records.commit())
        return fail(QStringLiteral("%1: cannot be written").arg(records.fileName()));
    err << summary(rendered, double(settings.totalFrames()) / settings.rate, clock.elapsed() / kMsPerSecond,
                   silent, notFinite, clipped, crashed, timedOut)
        << '\n';
    err.flush();
    return ExitStatus::kSuccess;
}
