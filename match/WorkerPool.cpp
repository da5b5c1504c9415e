#include "match/WorkerPool.h"

#include "worker/WorkerClient.h"
#include "host/VstPluginHost.h"
#include "recipe/ProgramWriter.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <deque>

namespace {
// A program file always carries this program number, as in the window.
constexpr int kProgramNumber = 1;
constexpr size_t kQueuedPerWorker = 2;

WorkerPool::Answer answerOf(const WorkerClient::Outcome& outcome, int timeoutMs) {
    WorkerPool::Answer a;
    switch (outcome.kind) {
    case WorkerClient::Outcome::Kind::Rendered:
        a.rendered = true;
        a.reply = outcome.reply;
        break;
    case WorkerClient::Outcome::Kind::Crashed:
        a.problem = outcome.signal != 0
                        ? QStringLiteral("crashed (%1)").arg(WorkerClient::signalName(outcome.signal))
                        : QStringLiteral("crashed");
        break;
    case WorkerClient::Outcome::Kind::Timeout:
        a.problem = QStringLiteral("no answer within %1 ms").arg(timeoutMs);
        break;
    case WorkerClient::Outcome::Kind::Failed:
        a.problem = outcome.error;
        break;
    }
    return a;
}
} // namespace

WorkerPool::WorkerPool(const FxHeaderStruct& description, VstPluginHost& host, const QString& program,
                       const QStringList& arguments, int count, int timeoutMs)
    : description(description), host(host), timeoutMs(timeoutMs) {
    for (int i = 0; i < std::max(1, count); ++i)
        workers.push_back(std::make_unique<WorkerClient>(program, arguments));
    // All at once: started one after another on their first programs, P workers would spend P starts and
    // plug-in loads before the last of them renders.
    for (auto& worker : workers)
        worker->launch(timeoutMs);
}

WorkerPool::~WorkerPool() {
    for (auto& worker : workers)
        worker->leave();
    for (auto& worker : workers)
        worker->stop();
}

bool WorkerPool::render(const QVector<QVector<float>>& values, std::vector<Answer>* answers, QString* error,
                        const QString& wavPath) {
    if (!scratch.isValid()) {
        *error = QStringLiteral("no temporary directory for the programs to render");
        return false;
    }
    ProgramWriter writer(description, host);
    const int count = values.size();
    const int p = size();
    answers->assign(size_t(count), Answer());
    // Each program goes to whichever worker is free first, and its answer is kept by its index: a worker
    // on a busy processor, or with a slower program, then holds up no other. The programs each worker
    // was given, oldest first.
    std::vector<std::deque<int>> given(static_cast<size_t>(p));
    int next = 0;
    const auto give = [&](size_t w) {
        const QString path = scratch.filePath(QStringLiteral("program-%1.fxp").arg(next));
        QFile file(path);
        // Written over the last batch's file of the same name, not truncated first: ext4 truncating a
        // file with data costs ten times as much as writing the few bytes of a program.
        if (!file.open(QIODevice::ReadWrite) ||
            writer.writeProgram(&file, kProgramNumber, values.at(next)) != ProgramWriter::Result::Written ||
            !file.flush() || (file.size() != file.pos() && !file.resize(file.pos()))) {
            *error = QStringLiteral("%1: cannot be written").arg(path);
            return false;
        }
        file.close();
        workers[w]->send(path, next == 0 ? wavPath : QString());
        given[w].push_back(next);
        ++next;
        return true;
    };
    // Two programs per worker: the second is there when the first is answered, so the worker goes on
    // without waiting for the client; more would hold programs back from workers that are free first.
    const auto wanted = [&](size_t w) { return next < count && given[w].size() < kQueuedPerWorker; };
    for (int round = 0; round < int(kQueuedPerWorker); ++round)
        for (size_t w = 0; w < size_t(p); ++w)
            if (wanted(w) && !give(w))
                return false;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (auto& worker : workers)
        worker->wakeOnAnswer(&loop);
    for (int done = 0; done < count;) {
        bool took = false;
        qint64 soonest = timeoutMs;
        for (size_t w = 0; w < size_t(p); ++w) {
            qint64 left = 0;
            if (given[w].empty())
                continue;
            if (!workers[w]->answered(timeoutMs, &left)) {
                soonest = std::min(soonest, left);
                continue;
            }
            (*answers)[size_t(given[w].front())] = answerOf(workers[w]->receive(timeoutMs), timeoutMs);
            given[w].pop_front();
            ++done;
            took = true;
            while (wanted(w))
                if (!give(w))
                    return false;
            // A worker lost with programs behind it is replaced now, not when its next answer is due.
            if (!given[w].empty())
                workers[w]->launch(timeoutMs);
        }
        if (!took) {
            limit.start(int(std::max<qint64>(1, soonest)));
            loop.exec();
            limit.stop();
        }
    }
    return true;
}
