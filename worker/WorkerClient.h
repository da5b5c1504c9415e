#pragma once

#include "worker/RenderReply.h"
#include "worker/WorkerRequest.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QQueue>
#include <QString>
#include <QStringList>

class QEventLoop;

// Renders programs in a worker process (oxlumen-batch worker ...) over a pipe, one JSON line per request
// and per answer, so that a plug-in that crashes or hangs takes only the worker with it. A lost worker is
// replaced by a fresh one, with the plug-in loaded again, at the next request.
//
// Requests may be sent ahead of their answers: the worker then goes from one program to the next without
// waiting for the client, which meanwhile writes and syncs the files of the last one. Answers come in the
// order of the requests; the requests behind a lost program go to the fresh worker.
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
        // The limit a Timeout went past.
        int timeoutMs = 0;

        // What became of a program not rendered, on one line: "crashed (SIGSEGV)", "timeout (no answer
        // within 2.0 s; worker killed)" or the worker's error; empty for one rendered.
        QString problem() const;
    };

    // program and arguments start one worker; the worker's own messages are discarded.
    WorkerClient(const QString& program, const QStringList& arguments);
    ~WorkerClient();
    WorkerClient(const WorkerClient&) = delete;
    WorkerClient& operator=(const WorkerClient&) = delete;

    // Asks for the preset file at presetPath (its first program) to be rendered from a fresh load, and the
    // WAV written when wavPath is not empty.
    void send(const QString& presetPath, const QString& wavPath);
    void send(const WorkerRequest& request);
    // Starts the worker now if it is not running, without waiting for its greeting, and hands it the
    // requests sent so far and from now on: a pool launches all of its workers at once, so that their
    // starts and plug-in loads overlap. receive() waits for the greeting, within timeoutMs of the launch.
    void launch(int timeoutMs);
    // The outcome of the oldest request not answered yet. timeoutMs bounds it from when the worker could
    // begin on it: since the last answer was taken, or since a worker started for it greeted; the start
    // itself, with the plug-in's load, is bounded by timeoutMs too.
    Outcome receive(int timeoutMs);
    int pending() const { return int(requests.size()); }
    // Whether receive() would answer at once: the oldest request's answer has come, the worker is gone or
    // its time is up. Otherwise *msLeft says how long it may still take. Takes the greeting once it has
    // come, which starts the first program's time, as receive() does.
    bool answered(int timeoutMs, qint64* msLeft);
    // Quits loop whenever the worker writes or ends: a pool waits for whichever of its workers is first.
    void wakeOnAnswer(QEventLoop* loop);
    // Ends the worker (it leaves when its input closes); one still busy with requests no one will take is
    // killed, and they are dropped.
    void stop();
    // Closes an idle worker's input without waiting for it to leave: a pool lets all of its workers leave
    // at once, then stops each.
    void leave();

    // "SIGSEGV" for 11, and so on; "signal N" for others.
    static QString signalName(int signal);
    // "no answer within 2.0 s", for a limit of 2000 ms.
    static QString noAnswerWithin(int timeoutMs);

private:
    enum class Wait { Line, Died, TimedOut };
    Wait readLine(qint64 deadlineMs, QByteArray* line);
    Outcome lost(Wait wait, int timeoutMs);
    // Launches a worker unless one was launched ahead, and waits for its greeting within timeoutMs of the
    // launch.
    bool start(int timeoutMs, Outcome* failed);
    void write(const WorkerRequest& request);
    void killWorker();

    QString program;
    QStringList arguments;
    QProcess process;
    // Launched: every request not answered has been written to the process. Ready: it has greeted.
    bool launched = false;
    bool ready = false;
    QElapsedTimer launchedSince;
    QQueue<WorkerRequest> requests;
    // Since when the worker could work on the oldest request.
    QElapsedTimer frontSince;
    // A start that failed in answered(), which the next receive() answers.
    bool startFailed = false;
    Outcome startFailure;
};
