#pragma once

#include "core/Result.h"
#include "preset/FxHeaderStruct.h"
#include "worker/RenderReply.h"
#include "worker/WorkerLaunch.h"
#include "worker/WorkerRunner.h"

#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include <vector>

class VstPluginHost;

// Renders batches of programs over a number of worker processes, each program through a freshly loaded
// plug-in on whichever worker is free first, and answers in the order given. A program whose worker
// crashes, hangs or answers an error costs that program alone: it is answered as lost, and a fresh worker
// takes the programs behind it. Losses never stop a batch.
class WorkerPool {
public:
    struct Answer {
        bool rendered = false;
        RenderReply reply;
        QString problem; // why not rendered, on one line
    };

    // The programs are written as the description's program files through host (chunk plug-ins push the
    // values in and write the chunk), as generate writes them.
    WorkerPool(const FxHeaderStruct& description, VstPluginHost& host, const WorkerLaunch& launch,
               int workers);

    // Renders every program of values; fails only when a program file cannot be written. wavPath, when
    // not empty, has the first program's WAV written there.
    Status render(const QVector<QVector<float>>& values, std::vector<Answer>* answers,
                  const QString& wavPath = QString());
    int size() const { return runner.size(); }

private:
    FxHeaderStruct description;
    VstPluginHost& host;
    QTemporaryDir scratch;
    WorkerRunner runner;
};
