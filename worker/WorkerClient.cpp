/*
 * Keeps one worker process and exchanges JSON lines with it: a greeting first, then one answer for
 * each request, in the order sent. send() queues requests, and receive() takes one off the queue
 * for each outcome it gives, launching a worker when none is ready. The process counts as launched
 * once it runs and as ready once its greeting was read. When a worker is lost, the requests still
 * queued are written to the next one, so the queue must hold exactly those not yet answered.
 */
#include "worker/WorkerClient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <csignal>
#include <sys/types.h>

namespace {
const QString kReadyKey = QStringLiteral("ready");
const QString kErrorKey = QStringLiteral("error");
// How long a worker that was asked to leave may take before it is killed.
constexpr int kStopGraceMs = 2000;
constexpr double kMsPerSecond = 1000.0;

struct SignalName {
    int number;
    const char* name;
};
constexpr SignalName kSignals[] = {{SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},
                                   {SIGFPE, "SIGFPE"},   {SIGILL, "SIGILL"},   {SIGKILL, "SIGKILL"},
                                   {SIGTERM, "SIGTERM"}};

// A line that is not a JSON object gives an empty object, which callers then meet as missing keys.
QJsonObject objectOf(const QByteArray& line) {
    return QJsonDocument::fromJson(line).object();
}
} // namespace

WorkerClient::WorkerClient(const QString& program, const QStringList& arguments)
    : program(program), arguments(arguments) {
    // Nothing here reads the worker's standard error, which QProcess would otherwise collect in
    // memory.
    process.setStandardErrorFile(QProcess::nullDevice());
}

WorkerClient::~WorkerClient() {
    stop();
}

QString WorkerClient::signalName(int signal) {
    for (const SignalName& s : kSignals) {
        if (s.number == signal)
            return QLatin1String(s.name);
    }
    return QStringLiteral("signal %1").arg(signal);
}

// The divisor is a double, so 2500 ms reads as "2.5 s" and not as a whole number of seconds.
QString WorkerClient::noAnswerWithin(int timeoutMs) {
    return QStringLiteral("no answer within %1 s").arg(timeoutMs / kMsPerSecond, 0, 'f', 1);
}

QString WorkerClient::Outcome::problem() const {
    switch (kind) {
    case Kind::Rendered:
        return QString();
    case Kind::Crashed:
        return QStringLiteral("crashed (%1)").arg(error);
    case Kind::Timeout:
        return QStringLiteral("timeout (%1; worker killed)").arg(noAnswerWithin(timeoutMs));
    case Kind::Failed:
        break;
    }
    return error.isEmpty() ? QStringLiteral("the worker failed without saying why") : error;
}

// Leaves the client reusable: the queue is empty, a remembered start failure is gone, and the next
// receive() with a request launches a new worker.
void WorkerClient::stop() {
    const bool busy = !requests.isEmpty();
    requests.clear();
    startFailed = false;
    if (process.state() == QProcess::NotRunning) {
        ready = false;
        launched = false;
        return;
    }
    // A worker with unanswered requests may be in the middle of a program, so it is killed at
    // once; an idle one sees its input close and gets the grace period.
    if (busy) {
        killWorker();
        return;
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(kStopGraceMs))
        killWorker();
    ready = false;
    launched = false;
}

// Closes an idle worker's input without waiting for it to end. Called on several clients first, it
// lets their workers leave side by side before stop() waits for each.
void WorkerClient::leave() {
    if (requests.isEmpty() && process.state() != QProcess::NotRunning)
        process.closeWriteChannel();
}

void WorkerClient::killWorker() {
    // By the worker's own process id: nothing else of the same name is touched.
    const qint64 pid = process.processId();
    // The id is 0 when no process runs, and kill() with 0 would signal this program's own process
    // group.
    if (pid > 0)
        ::kill(pid_t(pid), SIGKILL);
    process.waitForFinished(-1);
    ready = false;
    launched = false;
}

// Waits for a whole line, for at most deadlineMs counted from this call. A complete line is looked
// for before the process state, so an answer written just before the worker died is still
// returned.
WorkerClient::Wait WorkerClient::readLine(qint64 deadlineMs, QByteArray* line) {
    QElapsedTimer clock;
    clock.start();
    while (!process.canReadLine()) {
        if (process.state() == QProcess::NotRunning)
            return Wait::Died;
        // This can be negative when the limit ran out before the call. It is raised to 0 below,
        // because QProcess takes -1 as waiting without limit.
        const qint64 left = deadlineMs - clock.elapsed();
        // Past the deadline, what the worker has already written still counts: a worker launched ahead
        // may have greeted long before it is first waited on.
        if (!process.waitForReadyRead(int(std::max<qint64>(0, left))) && !process.canReadLine()) {
            if (process.state() == QProcess::NotRunning)
                return Wait::Died;
            // With 500 ms left and no output, the wait fails while left is still 500, so the loop
            // goes round once more, polls with 0 and then reports the timeout.
            if (left <= 0)
                return Wait::TimedOut;
        }
    }
    *line = process.readLine();
    return Wait::Line;
}

// Turns a wait that brought no line into an outcome, and leaves no process behind. A worker that
// timed out is still running and is killed; one that exited by itself counts as crashed, even with
// exit status 0.
WorkerClient::Outcome WorkerClient::lost(Wait wait, int timeoutMs) {
    Outcome outcome;
    if (wait == Wait::TimedOut) {
        killWorker();
        outcome.kind = Outcome::Kind::Timeout;
        outcome.timeoutMs = timeoutMs;
        return outcome;
    }
    process.waitForFinished(-1);
    ready = false;
    launched = false;
    outcome.kind = Outcome::Kind::Crashed;
    // After a crash exit exitCode() holds the signal's number. An ordinary exit with code 3 gives
    // signal 0 and the text "exit status 3".
    outcome.signal = process.exitStatus() == QProcess::CrashExit ? process.exitCode() : 0;
    outcome.error = outcome.signal != 0 ? signalName(outcome.signal)
                                        : QStringLiteral("exit status %1").arg(process.exitCode());
    return outcome;
}

void WorkerClient::launch(int timeoutMs) {
    if (launched)
        return;
    // An earlier launch may have given up waiting while its process was still starting; that one
    // must be gone before start() can be used again.
    if (process.state() != QProcess::NotRunning)
        killWorker();
    launchedSince.start();
    process.start(program, arguments);
    // Only a running process takes what is written to it at once.
    if (!process.waitForStarted(timeoutMs))
        return;
    launched = true;
    // Writes what was queued before the launch and what a lost worker left unanswered. With A, B
    // and C queued and A crashing, receive() removes A and the next worker gets B and C.
    for (const WorkerRequest& request : qAsConst(requests))
        write(request);
}

bool WorkerClient::start(int timeoutMs, Outcome* failed) {
    launch(timeoutMs);
    if (!launched) {
        failed->error = QStringLiteral("cannot start %1: %2").arg(program, process.errorString());
        if (process.state() != QProcess::NotRunning)
            killWorker();
        return false;
    }
    QByteArray line;
    // The limit counts from the launch, not from this call: with 5000 ms allowed and a launch 3000
    // ms ago, 2000 ms remain for the greeting.
    const Wait wait = readLine(timeoutMs - launchedSince.elapsed(), &line);
    if (wait != Wait::Line) {
        *failed = lost(wait, timeoutMs);
        return false;
    }
    const QJsonObject hello = objectOf(line);
    // Without a true ready flag the worker is killed and ready stays false, so a later receive()
    // begins with a new process.
    if (!hello.value(kReadyKey).toBool()) {
        failed->error = hello.value(kErrorKey).toString(QStringLiteral("the worker did not start"));
        killWorker();
        return false;
    }
    ready = true;
    // The worker's start and its load of the plug-in have a limit of their own: the first program's
    // limit counts from its greeting, so a slow start on a busy machine is not taken for a hang.
    frontSince.start();
    return true;
}

void WorkerClient::write(const WorkerRequest& request) {
    // Compact JSON contains no line breaks, so the added newline ends exactly one request.
    process.write(QJsonDocument(request.toWire()).toJson(QJsonDocument::Compact) + '\n');
    // Into the pipe now: QProcess otherwise holds the line until this worker is next waited on, and a pool
    // whose workers are waited on in turn would have them render one after another.
    process.waitForBytesWritten(0);
}

void WorkerClient::send(const QString& presetPath, const QString& wavPath) {
    WorkerRequest request;
    request.presetPath = presetPath;
    request.wavPath = wavPath;
    send(request);
}

void WorkerClient::send(const WorkerRequest& request) {
    requests.enqueue(request);
    // The clock belongs to the request at the front, so one that joins behind others must not
    // restart it.
    if (requests.size() == 1)
        frontSince.start();
    if (launched)
        write(requests.last());
}

// Removes exactly one request whatever the outcome, unless the queue is empty. Callers can thus
// match outcomes to requests by order, and a failing program is not tried again.
WorkerClient::Outcome WorkerClient::receive(int timeoutMs) {
    Outcome outcome;
    if (requests.isEmpty()) {
        outcome.error = QStringLiteral("no program was sent to the worker");
        return outcome;
    }
    // A start that already failed inside answered() is reported once and then forgotten, so the
    // next request gets a launch of its own.
    if (startFailed || (!ready && !start(timeoutMs, &outcome))) {
        if (startFailed)
            outcome = startFailure;
        startFailed = false;
        requests.dequeue();
        frontSince.start();
        return outcome;
    }
    QByteArray line;
    const Wait wait = readLine(timeoutMs - frontSince.elapsed(), &line);
    requests.dequeue();
    // The worker goes on with the next request now, or a fresh one will.
    frontSince.start();
    if (wait != Wait::Line)
        return lost(wait, timeoutMs);
    const QJsonObject answer = objectOf(line);
    // An error the worker reports itself concerns this request alone: the process stays up and
    // goes on with the queue.
    if (answer.contains(kErrorKey)) {
        outcome.error = answer.value(kErrorKey).toString();
        return outcome;
    }
    if (!RenderReply::fromWire(answer, &outcome.reply)) {
        outcome.error = QStringLiteral("the worker's answer is not readable");
        // After an unreadable answer the lines that follow might no longer match the queue, so
        // this worker is dropped and the remaining requests go to a new one.
        killWorker();
        return outcome;
    }
    outcome.kind = Outcome::Kind::Rendered;
    return outcome;
}

// Tells whether receive() should be called now, without waiting for output itself. It is also true
// when a worker has to be launched, has died or is out of time, since receive() is what deals with
// those. msLeft is how long the caller may sleep before asking again.
bool WorkerClient::answered(int timeoutMs, qint64* msLeft) {
    *msLeft = timeoutMs;
    if (requests.isEmpty())
        return false;
    if (startFailed || !launched || process.state() == QProcess::NotRunning)
        return true;
    if (!ready) {
        if (!process.canReadLine()) {
            *msLeft = timeoutMs - launchedSince.elapsed();
            return *msLeft <= 0;
        }
        // The line waiting here is the greeting. It is consumed now, so that a line found further
        // down is an answer; a failure is kept for receive() to hand out.
        startFailure = Outcome();
        if (!start(timeoutMs, &startFailure)) {
            startFailed = true;
            return true;
        }
    }
    *msLeft = timeoutMs - frontSince.elapsed();
    return process.canReadLine() || *msLeft <= 0;
}

// A wake-up is no proof of an answer, as part of a line or an error also ends the loop, so
// answered() has to be asked again. Ask it before running the loop too, because output that
// arrived earlier is not signalled a second time. The connections end with the loop or the client.
void WorkerClient::wakeOnAnswer(QEventLoop* loop) {
    QObject::connect(&process, &QProcess::readyReadStandardOutput, loop, &QEventLoop::quit);
    QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), loop,
                     &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, loop, &QEventLoop::quit);
}
