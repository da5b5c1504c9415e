#include "batch/RenderCommand.h"

#include "batch/CommandReport.h"
#include "batch/TerminalProgress.h"
#include "render/RenderRun.h"

#include <QTextStream>

namespace {
constexpr int kFailure = 1;
constexpr int kSuccess = 0;

QString summary(int programs, double secondsEach, double elapsed, int silent, int notFinite, int clipped,
                int crashed, int timedOut) {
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
} // namespace

RenderCommand::RenderCommand(QTextStream& err, bool showProgress) : err(err), showProgress(showProgress) {}

int RenderCommand::fail(const QString& text) {
    err << CommandReport::oneLine(text) << '\n';
    err.flush();
    return kFailure;
}

int RenderCommand::run(VstPluginHost& host, const QString& presetPath, const QString& dir,
                       const RenderSettings& settings, const WorkerLaunch& worker, bool overwrite) {
    TerminalProgress bar(err);
    RenderRun render;
    render.presetPath = presetPath;
    render.dir = dir;
    render.settings = settings;
    render.worker = worker;
    render.overwrite = overwrite;
    render.progress = [this, &bar](int done, int count) {
        if (showProgress)
            bar.show(done, count);
    };
    render.losses = [this, &bar](const QString& line) {
        bar.finish();
        err << line << '\n';
        err.flush();
    };
    const Result<RenderRun::Counts> ran = render.run(host);
    bar.finish();
    if (!ran)
        return fail(ran.message());
    const RenderRun::Counts& c = ran.value();
    err << summary(c.rendered, double(settings.totalFrames()) / settings.rate, c.seconds, c.silent,
                   c.notFinite, c.clipped, c.crashed, c.timedOut)
        << '\n';
    err.flush();
    return kSuccess;
}
