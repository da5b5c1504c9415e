#pragma once

#include "curate/KeepRules.h"
#include "curate/RunSummary.h"
#include "worker/WorkerClient.h"

#include <QHash>
#include <QQueue>
#include <QString>
#include <QTextStream>
#include <QVector>

// Renders drawn programs in a worker and judges them by the keep rules, counting everything in the
// summary. A crash or hang costs the program being rendered; after kMaxLostInARow of them in a row the
// run must stop. Programs are submitted ahead of their judging, so that the worker renders the next while
// the last one's files are written; the summary and the losses in a row count them as they are judged,
// whatever order they were rendered in.
class Audition {
public:
    static constexpr int kMaxLostInARow = 5;

    enum class Verdict {
        Kept,
        Rejected, // failed a keep test
        Lost,     // crashed or timed out; the run goes on with a fresh worker
        Stop,     // kMaxLostInARow losses in a row, or a failure that every program would meet; see error()
    };

    // Reports each loss as one line on report, naming the program as label gives it.
    Audition(WorkerClient& worker, const KeepRules& rules, int timeoutMs, RunSummary& summary,
             QTextStream& report);

    // Sends presetPath to be rendered (and wavPath written when not empty); key names it for judge().
    void submit(qint64 key, const QString& presetPath, const QString& wavPath);
    void submit(qint64 key, const WorkerRequest& request);
    // Judges the program submitted as key once its answer came, keeping the answers of those submitted
    // before it for their own turn; kept holds the fingerprints kept so far.
    Verdict judge(qint64 key, const QString& label, const FingerprintSet& kept);
    // Drops what was submitted and not judged, and ends the worker.
    void finish();
    // The answer of the last program judged Kept or Rejected.
    const RenderReply& reply() const { return last; }
    // What became of the last program judged Lost.
    const WorkerClient::Outcome& loss() const { return lastLoss; }
    QString error() const { return failure; }
    // Whether the run must stop because the last kMaxLostInARow programs were lost.
    bool lostTooOften() const { return lostInARow >= kMaxLostInARow; }

private:
    WorkerClient& worker;
    KeepRules rules;
    int timeoutMs;
    RunSummary& summary;
    QTextStream& report;
    int lostInARow = 0;
    RenderReply last;
    WorkerClient::Outcome lastLoss;
    QString failure;
    QQueue<qint64> inFlight;
    QHash<qint64, WorkerClient::Outcome> answered;
};
