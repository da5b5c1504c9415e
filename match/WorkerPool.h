#pragma once

#include "worker/RenderReply.h"
#include "preset/FxHeaderStruct.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <memory>
#include <vector>

class VstPluginHost;
class WorkerClient;

// Renders batches of programs over a number of worker processes (oxlumen-batch worker ...), each program
// through a freshly loaded plug-in on whichever worker is free first, and answers in the order given. A
// program whose worker crashes, hangs or answers an error costs that program alone: it is answered as
// lost, and a fresh worker takes the programs behind it.
class WorkerPool {
public:
    struct Answer {
        bool rendered = false;
        RenderReply reply;
        QString problem; // why not rendered, on one line
    };

    // The programs are written as the description's program files through host (chunk plug-ins push the
    // values in and write the chunk), as generate writes them.
    WorkerPool(const FxHeaderStruct& description, VstPluginHost& host, const QString& program,
               const QStringList& arguments, int workers, int timeoutMs);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Renders every program of values; false (with the error) only when a program file cannot be written.
    // wavPath, when not empty, has the first program's WAV written there.
    bool render(const QVector<QVector<float>>& values, std::vector<Answer>* answers, QString* error,
                const QString& wavPath = QString());
    int size() const { return int(workers.size()); }

private:
    FxHeaderStruct description;
    VstPluginHost& host;
    int timeoutMs;
    QTemporaryDir scratch;
    std::vector<std::unique_ptr<WorkerClient>> workers;
};
