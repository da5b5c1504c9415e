#pragma once

#include <QString>
#include <QStringList>

// How a worker process is started: the program, its arguments (worker LIBRARY and the render options)
// and the time one program may take in it before the worker is killed.
struct WorkerLaunch {
    QString program;
    QStringList arguments;
    int timeoutMs = 0;
};
