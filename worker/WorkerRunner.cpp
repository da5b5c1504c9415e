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

void WorkerRunner::submit(qint64 key, const WorkerRequest& request, int worker) {
    const bool pinned = worker >= 0 && worker < size();
    waiting.push_back({key, request, pinned ? worker : kAnyWorker});
    dispatch();
}

void WorkerRunner::dispatch() {
    const auto full = [this](const Worker& worker) {
        return int(worker.keys.size()) >= options.queuedPerWorker;
    };
    // In order of submission; a request whose worker is full waits, and so do those behind it for the same
    // worker, as that worker stays full through the pass.
    for (auto next = waiting.begin(); next != waiting.end();) {
        Worker* chosen = nullptr;
        if (next->worker != kAnyWorker) {
            chosen = &workers[size_t(next->worker)];
        } else {
            // The worker with the fewest requests, the first of them: a round over all workers fills them
            // one request at a time.
            chosen = &workers.front();
            for (Worker& worker : workers) {
                if (worker.keys.size() < chosen->keys.size())
                    chosen = &worker;
            }
        }
        if (full(*chosen)) {
            // Unpinned requests keep their order: none goes past one that found every worker full.
            if (next->worker == kAnyWorker)
                return;
            ++next;
            continue;
        }
        chosen->keys.push_back(next->key);
        // Started as soon as it has work, not when its first answer is awaited: workers started then would
        // start one after another, each after the programs of those before it.
        chosen->client->launch(launchWith.timeoutMs);
        chosen->client->send(next->request);
        next = waiting.erase(next);
    }
}

WorkerClient::Outcome WorkerRunner::take(qint64 key) {
    const auto holds = [key](const Worker& worker) {
        return std::find(worker.keys.begin(), worker.keys.end(), key) != worker.keys.end();
    };
    const auto waits = [&] {
        return std::any_of(workers.begin(), workers.end(), holds) ||
               std::any_of(waiting.begin(), waiting.end(), [key](const Waiting& w) { return w.key == key; });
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
