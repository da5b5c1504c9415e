/*
 * Checks that curated output is possible, then fills a CuratedBank from the parsed options and
 * runs it with the caller's draw function. run() does not repeat the checks of canKeep(), so
 * callers need a success from it first. canKeep() hands its refusal back as a Status, while run()
 * reports failures on the console and returns the exit status.
 */
#include "batch/KeepRoad.h"

#include "batch/Console.h"
#include "batch/ExitStatus.h"
#include "batch/KeepOptions.h"
#include "batch/PresetOptions.h"
#include "batch/RenderOptions.h"
#include "batch/WorkerExecutable.h"
#include "generate/PresetOutput.h"
#include "generate/WholeFile.h"
#include "host/VstPluginHost.h"
#include "texts/WindowTexts.h"

Status KeepRoad::canKeep(VstPluginHost& host, const QString& library, bool audition,
                         const PresetOptions& output) {
    if (!host.isLoaded())
        return Status::failure(
            QStringLiteral("%1: --keep renders through the plug-in: give its library.").arg(library));
    if (audition)
        return Status::failure(
            QStringLiteral("--keep and --audition do not combine: render the bank written with render."));
    if (PresetOutput::isFolder(output.output))
        return Status::failure(
            QStringLiteral("--keep writes a program or a bank, not a folder: -o %1").arg(output.output));
    return Status::success();
}

int KeepRoad::run(Console& console, VstPluginHost& host, const FxHeaderStruct& description,
                  const QString& library, const PresetOptions& output, const KeepOptions& keep,
                  const RenderOptions& render, int seed, const CuratedBank::Draw& draw) {
    CuratedBank bank;
    bank.description = description;
    bank.output = output.output;
    bank.bankPrograms = output.bankPrograms;
    // A 0 is passed on unchanged, as the request for the default number of draws.
    bank.attempts = keep.attempts;
    bank.allowShort = keep.allowShort;
    bank.rules = keep.rules;
    bank.worker = WorkerExecutable::launch(library, render);
    QString error;
    // Refused before any draw is rendered, not after all of them.
    if (!canWriteWholeFile(output.output, &error))
        return console.fail(error);
    // Noted before the long run, so that the seed is known even when the draws run out or the run
    // is stopped.
    console.note(QStringLiteral("seed: %1").arg(seed));
    const Status written = bank.run(host, draw, [&console](const QString& line) { console.note(line); });
    if (!written)
        return console.fail(written.message());
    console.say(WindowTexts::presetCreatedText(output.output));
    return ExitStatus::kSuccess;
}
