#pragma once

#include "dataset/RenderReply.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// Renders programs in a worker process (oxlumen-batch worker ...) over a pipe, one JSON line per request
// and per answer, so that a plug-in that crashes or hangs takes only the worker with it. A lost worker is
// replaced by a fresh one, with the plug-in loaded again, at the next request.
class WorkerClient {
public:
    struct Outcome {
        enum class Kind {
            Rendered,
            Crashed, // the worker died: signal names the signal, 0 when it exited instead
            Timeout, // no answer within the time limit; the worker was killed
            Failed,  // the worker answered with an error (bad preset, unloadable plug-in, unwritable WAV)
        };
        Kind kind = Kind::Failed;
        RenderReply reply;
        int signal = 0;
        QString error;
    };

    // program and arguments start one worker; the worker's own messages are discarded.
    WorkerClient(const QString& program, const QStringList& arguments);
    ~WorkerClient();
    WorkerClient(const WorkerClient&) = delete;
    WorkerClient& operator=(const WorkerClient&) = delete;

    // Renders the preset file at presetPath (its first program); writes the WAV when wavPath is not empty.
    // timeoutMs bounds the whole request, the worker's start included.
    Outcome render(const QString& presetPath, const QString& wavPath, int timeoutMs);
    // Ends the worker (it leaves when its input closes).
    void stop();

    // "SIGSEGV" for 11, and so on; "signal N" for others.
    static QString signalName(int signal);

private:
    enum class Wait { Line, Died, TimedOut };
    Wait readLine(qint64 deadlineMs, QByteArray* line);
    Outcome lost(Wait wait);
    void killWorker();

    QString program;
    QStringList arguments;
    QProcess process;
    bool ready = false;
};
