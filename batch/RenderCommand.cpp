#include "batch/RenderCommand.h"

#include "batch/CommandReport.h"
#include "batch/TerminalProgress.h"
#include "host/VstPluginHost.h"
#include "preset/FxHeaderStruct.h"
#include "preset/PresetContents.h"
#include "render/ContactSheet.h"
#include "render/Measures.h"
#include "render/ProgramRecord.h"
#include "render/Renderer.h"
#include "render/WavFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>

namespace {
constexpr int kFailure = 1;
constexpr int kSuccess = 0;
constexpr int kNumberDigits = 4;
// Most programs one run renders: the contact sheet of as many stays a picture that can be opened.
constexpr int kMaxPrograms = 10000;
const char* const kRecordsName = "programs.jsonl";
const char* const kSheetName = "sheet.png";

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

} // namespace

RenderCommand::RenderCommand(QTextStream& err, bool showProgress) : err(err), showProgress(showProgress) {}

QString RenderCommand::wavName(int number) {
    return QStringLiteral("%1.wav").arg(number, kNumberDigits, 10, QLatin1Char('0'));
}

QString RenderCommand::summary(int programs, double secondsEach, double elapsed, int silent, int notFinite,
                               int clipped) {
    return QStringLiteral(
               "rendered %1 programs, %2 s of audio each, in %3 s; %4 silent, %5 not finite, %6 clipped")
        .arg(programs)
        .arg(secondsEach, 0, 'f', 1)
        .arg(elapsed, 0, 'f', 1)
        .arg(silent)
        .arg(notFinite)
        .arg(clipped);
}

int RenderCommand::fail(const QString& text) {
    err << CommandReport::oneLine(text) << '\n';
    err.flush();
    return kFailure;
}

int RenderCommand::run(VstPluginHost& host, const QString& presetPath, const QString& dir,
                       const RenderSettings& settings) {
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

    QElapsedTimer clock;
    clock.start();
    Renderer renderer(host, settings);
    QString error;
    if (!renderer.start(&error))
        return fail(error);
    if (!QDir().mkpath(dir))
        return fail(QStringLiteral("Cannot make the folder %1.").arg(dir));
    const QDir folder(dir);
    QSaveFile records(folder.filePath(QLatin1String(kRecordsName)));
    if (!records.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Cannot write to the folder %1.").arg(dir));

    const int count = programCount(preset);
    ContactSheet sheet(count);
    TerminalProgress bar(err);
    RenderedAudio audio;
    int silent = 0, notFinite = 0, clipped = 0;
    const auto stop = [this, &bar](const QString& text) {
        bar.finish();
        return fail(text);
    };
    for (int i = 0; i < count; ++i) {
        if (!renderer.setProgram(preset, i, &error))
            return stop(error);
        ProgramRecord record;
        record.number = i + 1;
        record.values = renderer.currentValues();
        if (preset.kind == PresetContents::Kind::BankChunk)
            record.name = host.programName();
        else if (i < preset.programs.size())
            record.name = preset.programs.at(i).name;
        renderer.render(&audio);
        record.measures = Measures::take(&audio);
        record.wav = wavName(record.number);
        if (!writeWav(folder.filePath(record.wav), audio, &error))
            return stop(error);
        const QByteArray line = record.toLine();
        if (records.write(line) != line.size())
            return stop(QStringLiteral("Cannot write %1.").arg(records.fileName()));
        sheet.add(record.number, record.name, record.measures, audio);
        silent += record.measures.silent ? 1 : 0;
        notFinite += record.measures.finite ? 0 : 1;
        clipped += record.measures.clipped ? 1 : 0;
        if (showProgress)
            bar.show(i + 1, count);
    }
    renderer.stop();
    bar.finish();
    if (!sheet.save(folder.filePath(QLatin1String(kSheetName)), &error))
        return fail(error);
    if (!records.commit())
        return fail(QStringLiteral("Cannot write %1.").arg(records.fileName()));
    err << summary(count, double(settings.totalFrames()) / settings.rate, clock.elapsed() / 1000.0, silent,
                   notFinite, clipped)
        << '\n';
    err.flush();
    return kSuccess;
}
