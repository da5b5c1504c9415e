/*
 * Renders a written preset into a folder through RenderRun and tells the console how it went. run
 * wires the progress bar and the loss messages into the render, then writes the folder's page and
 * the summary line. For an audition, canAudition comes before the preset is written and audition
 * after it, both with the same host and output.
 */
#include "batch/FolderRender.h"

#include "batch/AuditionOptions.h"
#include "batch/Console.h"
#include "batch/ExitStatus.h"
#include "batch/RenderOptions.h"
#include "batch/TerminalProgress.h"
#include "batch/WorkerExecutable.h"
#include "generate/PresetOutput.h"
#include "host/VstPluginHost.h"
#include "page/FolderPage.h"
#include "render/RenderRun.h"
#include "render/Renderer.h"
#include "render/RunFolder.h"

#include <QTextStream>

namespace {
// Each arg call fills the lowest-numbered place left, so the calls must keep the order of the
// numbers in the text.
QString summary(const RenderRun::Counts& c, double secondsEach) {
    return QStringLiteral("rendered %1 programs, %2 s of audio each, in %3 s; %4 silent, %5 not finite, %6 "
                          "clipped; %7 crashed, %8 timed out")
        .arg(c.rendered)
        .arg(secondsEach, 0, 'f', 1)
        .arg(c.seconds, 0, 'f', 1)
        .arg(c.silent)
        .arg(c.notFinite)
        .arg(c.clipped)
        .arg(c.crashed)
        .arg(c.timedOut);
}
} // namespace

FolderRender::FolderRender(Console& console) : console(console) {}

int FolderRender::run(VstPluginHost& host, const QString& presetPath, const QString& dir,
                      const RenderOptions& options, const WorkerLaunch& worker, bool overwrite, int jobs) {
    // Declared before render, so that it outlives the callbacks in render that refer to it.
    TerminalProgress bar(console.err());
    RenderRun render;
    render.presetPath = presetPath;
    render.dir = dir;
    render.settings = options.settings;
    render.worker = worker;
    render.overwrite = overwrite;
    render.jobs = jobs;
    const bool showProgress = console.showsProgress();
    render.progress = [showProgress, &bar](int done, int count) {
        if (showProgress)
            bar.show(done, count);
    };
    // The bar is ended before a loss is noted, so that the message gets a line of its own.
    // finish() can thus run several times in one render.
    render.losses = [this, &bar](const QString& line) {
        bar.finish();
        console.note(line);
    };
    const Result<RenderRun::Counts> ran = render.run(host);
    bar.finish();
    if (!ran)
        return console.fail(ran.message());
    // The page is written only after a run that succeeded. If it fails, the command fails although
    // the rendered files are there.
    const Status page = FolderPage::write(dir);
    if (!page)
        return console.fail(page.message());
    const RenderSettings& settings = options.settings;
    // The cast keeps the fraction: 66150 frames at a rate of 44100 give 1.5 s. Crashed or silent
    // programs show in this line but do not change the exit status.
    console.note(summary(ran.value(), double(settings.totalFrames()) / settings.rate));
    return ExitStatus::kSuccess;
}

Status FolderRender::canAudition(VstPluginHost& host, const QString& library, const AuditionOptions& audition,
                                 const QString& output) {
    if (PresetOutput::isFolder(output))
        return Status::failure(
            QStringLiteral("--audition renders one preset file, not a folder: -o %1").arg(output));
    if (!host.isLoaded())
        return Status::failure(
            QStringLiteral("--audition needs a plug-in library to render with; %1 is none.").arg(library));
    // An empty string means that the host's plug-in can be rendered; it is asked only once a
    // library is known to be loaded.
    const QString refusal = Renderer::cannotRender(host);
    if (!refusal.isEmpty())
        return Status::failure(refusal);
    // The folder is checked before the preset is written, which may then lie in it.
    RunFolder folder = RenderRun::runFolder(audition.dir);
    return RenderRun::checkFolder(folder, output, audition.overwrite);
}

int FolderRender::audition(VstPluginHost& host, const QString& library, const AuditionOptions& audition,
                           const QString& output, const RenderOptions& options) {
    // An audition renders the bank the command just wrote, on one worker as before.
    return run(host, output, audition.dir, options, WorkerExecutable::launch(library, options),
               audition.overwrite, 1);
}
