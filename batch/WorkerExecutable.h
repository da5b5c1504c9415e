#pragma once

#include "worker/WorkerLaunch.h"

#include <QString>
#include <QStringList>

struct RenderOptions;

// The worker process that the rendering commands start: oxlumen-batch-worker beside this executable when
// it is there (it links only what the worker needs and starts faster), else this executable, with the
// worker command.
class WorkerExecutable {
public:
    static QString program();
    static QString leanName();
    // Starts "worker LIBRARY" with the render options given and extra arguments, for the options' timeout.
    static WorkerLaunch launch(const QString& library, const RenderOptions& render,
                               const QStringList& extra = QStringList());
};
