#pragma once

#include "worker/WorkerClient.h"
#include "worker/WorkerLaunch.h"
#include "worker/WorkerRequest.h"

#include <QHash>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

// Renders requests over one or more worker processes started from one launch. Requests are sent ahead of
// their answers, a few per worker, so that a worker goes from one program to the next without waiting for
// the caller; the others wait here and go to the first worker with room. Each request has the caller's
// key, and take() hands back the answer of a key whatever order the workers answered in, keeping the
// others for their own turn. A crash or hang costs its program alone: a fresh worker takes the requests
// behind it. Losses are counted in the order they are taken.
class WorkerRunner {
public:
    static constexpr int kMaxLostInARow = 5;
    static constexpr int kQueuedPerWorker = 2;
    // submit()'s worker for a request that goes to whichever worker has room first.
    static constexpr int kAnyWorker = -1;

    struct Options {
        int workers = 1;
        // Requests a worker holds at once, the one it renders included.
        int queuedPerWorker = kQueuedPerWorker;
        // Whether kMaxLostInARow losses in a row stop the run: a plug-in that loses every program then
        // costs five of them, not all.
        bool stopAfterLosses = true;
        // Asked between programs: true when the run is to stop (an interruption).
        std::function<bool()> stopRequest;
    };

    WorkerRunner(const WorkerLaunch& launch, const Options& options);
    ~WorkerRunner();
    WorkerRunner(const WorkerRunner&) = delete;
    WorkerRunner& operator=(const WorkerRunner&) = delete;

    int size() const { return int(workers.size()); }
    // Starts every worker now, so that their starts and plug-in loads overlap with each other and with
    // what the caller does before its first take().
    void launch();
    // worker (0 to size() - 1) keeps the request for that worker, behind those it was given before: a bank
    // played on several instances gives each its own programs, whatever the order the workers answer in.
    void submit(qint64 key, const WorkerRequest& request, int worker = kAnyWorker);
    // The outcome of the request submitted as key; Failed for a key that is not waiting.
    WorkerClient::Outcome take(qint64 key);
    // Drops what was submitted and not taken, and ends the workers.
    void finish();

    bool stopRequested() const { return options.stopRequest && options.stopRequest(); }
    // With stopAfterLosses: whether the last kMaxLostInARow programs taken were lost.
    bool lostTooOften() const;
    // The one line a run stopped by lostTooOften() ends with.
    static QString lostTooOftenText();
    int crashed() const { return crashes; }
    int timedOut() const { return timeouts; }

private:
    struct Worker {
        std::unique_ptr<WorkerClient> client;
        // The keys of the requests it holds, oldest first.
        std::deque<qint64> keys;
    };
    void dispatch();
    // Takes the next answer of whichever worker answers first.
    void receiveOne();
    void receiveFrom(Worker& worker);
    void count(const WorkerClient::Outcome& outcome);

    WorkerLaunch launchWith;
    Options options;
    std::vector<Worker> workers;
    struct Waiting {
        qint64 key;
        WorkerRequest request;
        int worker;
    };
    // Submitted, waiting for a worker with room.
    std::deque<Waiting> waiting;
    QHash<qint64, WorkerClient::Outcome> answered;
    int crashes = 0;
    int timeouts = 0;
    int lostInARow = 0;
};
