#include "worker/WorkerRunner.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>

WorkerRunner::WorkerRunner(const WorkerLaunch& launch, const Options& options)
    : launchWith(launch), options(options) {
    this->options.workers = std::max(1, options.workers);
    this->options.queuedPerWorker = std::max(1, options.queuedPerWorker);
    for (int i = 0; i < this->options.workers; ++i)
        workers.push_back({std::make_unique<WorkerClient>(launch.program, launch.arguments), {}});
}

WorkerRunner::~WorkerRunner() {
    finish();
}

void WorkerRunner::launch() {
    for (Worker& worker : workers)
        worker.client->launch(launchWith.timeoutMs);
}

void WorkerRunner::finish() {
    waiting.clear();
    answered.clear();
    // All of them leave at once, then each is waited for.
    for (Worker& worker : workers)
        worker.client->leave();
    for (Worker& worker : workers) {
        worker.client->stop();
        worker.keys.clear();
    }
}

void WorkerRunner::submit(qint64 key, const WorkerRequest& request) {
    waiting.emplace_back(key, request);
    dispatch();
}

void WorkerRunner::dispatch() {
    while (!waiting.empty()) {
        // The worker with the fewest requests, the first of them: a round over all workers fills them
        // one request at a time.
        Worker* freest = &workers.front();
        for (Worker& worker : workers) {
            if (worker.keys.size() < freest->keys.size())
                freest = &worker;
        }
        if (int(freest->keys.size()) >= options.queuedPerWorker)
            return;
        freest->keys.push_back(waiting.front().first);
        freest->client->send(waiting.front().second);
        waiting.pop_front();
    }
}

WorkerClient::Outcome WorkerRunner::take(qint64 key) {
    const auto holds = [key](const Worker& worker) {
        return std::find(worker.keys.begin(), worker.keys.end(), key) != worker.keys.end();
    };
    const auto waits = [&] {
        return std::any_of(workers.begin(), workers.end(), holds) ||
               std::any_of(waiting.begin(), waiting.end(), [key](const auto& w) { return w.first == key; });
    };
    while (!answered.contains(key)) {
        if (!waits()) {
            WorkerClient::Outcome never;
            never.error = QStringLiteral("no program was sent to the worker");
            return never;
        }
        receiveOne();
    }
    const WorkerClient::Outcome outcome = answered.take(key);
    count(outcome);
    return outcome;
}

void WorkerRunner::count(const WorkerClient::Outcome& outcome) {
    switch (outcome.kind) {
    case WorkerClient::Outcome::Kind::Rendered:
        lostInARow = 0;
        return;
    case WorkerClient::Outcome::Kind::Crashed:
        ++crashes;
        break;
    case WorkerClient::Outcome::Kind::Timeout:
        ++timeouts;
        break;
    case WorkerClient::Outcome::Kind::Failed:
        return;
    }
    ++lostInARow;
}

bool WorkerRunner::lostTooOften() const {
    return options.stopAfterLosses && lostInARow >= kMaxLostInARow;
}

QString WorkerRunner::lostTooOftenText() {
    return QStringLiteral("stopped: the plug-in crashed or hung %1 times in a row").arg(kMaxLostInARow);
}

void WorkerRunner::receiveFrom(Worker& worker) {
    answered.insert(worker.keys.front(), worker.client->receive(launchWith.timeoutMs));
    worker.keys.pop_front();
    dispatch();
    // A worker lost with requests behind it is replaced now, not when its next answer is due.
    if (!worker.keys.empty())
        worker.client->launch(launchWith.timeoutMs);
}

void WorkerRunner::receiveOne() {
    // One worker: its answer is the one to wait for.
    if (workers.size() == 1) {
        receiveFrom(workers.front());
        return;
    }
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (Worker& worker : workers)
        worker.client->wakeOnAnswer(&loop);
    for (;;) {
        bool took = false;
        qint64 soonest = launchWith.timeoutMs;
        for (Worker& worker : workers) {
            qint64 left = 0;
            if (worker.keys.empty())
                continue;
            if (!worker.client->answered(launchWith.timeoutMs, &left)) {
                soonest = std::min(soonest, left);
                continue;
            }
            receiveFrom(worker);
            took = true;
        }
        if (took)
            return;
        limit.start(int(std::max<qint64>(1, soonest)));
        loop.exec();
        limit.stop();
    }
}
