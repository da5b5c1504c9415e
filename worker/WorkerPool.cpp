#include "worker/WorkerPool.h"

#include "host/VstPluginHost.h"
#include "preset/PresetFormat.h"
#include "recipe/ProgramWriter.h"
#include "worker/WorkerClient.h"

#include <QFile>

namespace {

WorkerRunner::Options poolOptions(int workers) {
    WorkerRunner::Options options;
    options.workers = workers;
    options.stopAfterLosses = false;
    return options;
}
} // namespace

WorkerPool::WorkerPool(const FxHeaderStruct& description, VstPluginHost& host, const WorkerLaunch& launch,
                       int workers)
    : description(description), host(host), runner(launch, poolOptions(workers)) {
    // All at once: started one after another on their first programs, P workers would spend P starts and
    // plug-in loads before the last of them renders.
    runner.launch();
}

Status WorkerPool::render(const QVector<QVector<float>>& values, std::vector<Answer>* answers,
                          const QString& wavPath) {
    if (!scratch.isValid())
        return Status::failure(QStringLiteral("no temporary directory for the programs to render"));
    ProgramWriter writer(description, host);
    const int count = values.size();
    answers->assign(size_t(count), Answer());
    // Each program goes to whichever worker is free first (two each: the second is there when the first
    // is answered, more would hold programs back from workers that are free first), and its answer is
    // kept by its index.
    for (int i = 0; i < count; ++i) {
        const QString path = scratch.filePath(QStringLiteral("program-%1.fxp").arg(i));
        QFile file(path);
        // Written over the last batch's file of the same name, not truncated first: ext4 truncating a
        // file with data costs ten times as much as writing the few bytes of a program.
        if (!file.open(QIODevice::ReadWrite) ||
            writer.writeProgram(&file, PresetFormat::kProgramFileNumber, values.at(i)) !=
                ProgramWriter::Result::Written ||
            !file.flush() || (file.size() != file.pos() && !file.resize(file.pos()))) {
            runner.finish();
            return Status::failure(QStringLiteral("%1: cannot be written").arg(path));
        }
        file.close();
        WorkerRequest request;
        request.presetPath = path;
        request.wavPath = i == 0 ? wavPath : QString();
        runner.submit(i, request);
    }
    for (int i = 0; i < count; ++i) {
        const WorkerClient::Outcome outcome = runner.take(i);
        Answer& a = (*answers)[size_t(i)];
        a.rendered = outcome.kind == WorkerClient::Outcome::Kind::Rendered;
        a.reply = outcome.reply;
        a.problem = outcome.problem();
    }
    return Status::success();
}
