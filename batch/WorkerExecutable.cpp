/*
 * Builds what is needed to start a worker process; whichever executable program() picks, launch()
 * passes the same arguments, because both accept the worker command first.
 */
#include "batch/WorkerExecutable.h"

#include "batch/RenderOptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
const QString kLeanExecutable = QStringLiteral("oxlumen-batch-worker");
const QString kWorkerCommand = QStringLiteral("worker");
} // namespace

QString WorkerExecutable::leanName() {
    return kLeanExecutable;
}

QString WorkerExecutable::program() {
    const QFileInfo lean(QDir(QCoreApplication::applicationDirPath()).filePath(kLeanExecutable));
    // A directory or a file without execute permission under that name also falls back to this
    // executable.
    return lean.isFile() && lean.isExecutable() ? lean.absoluteFilePath()
                                                : QCoreApplication::applicationFilePath();
}

WorkerLaunch WorkerExecutable::launch(const QString& library, const RenderOptions& render,
                                      const QStringList& extra) {
    WorkerLaunch launch;
    launch.program = program();
    // Made absolute, the library path no longer depends on the directory the worker runs in.
    launch.arguments =
        QStringList{kWorkerCommand, QFileInfo(library).absoluteFilePath()} + render.given + extra;
    launch.timeoutMs = render.timeoutMs();
    return launch;
}
