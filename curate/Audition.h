#pragma once

#include "curate/KeepRules.h"
#include "curate/RunSummary.h"
#include "worker/RenderReply.h"

#include <QString>

#include <functional>

class WorkerRunner;

// Judges drawn programs by the keep rules as the runner hands back their answers, counting everything in
// the summary. A crash or hang costs the program being judged and is told as one line; a run that lost
// too many in a row, or met a failure that every program would meet, must stop.
class Audition {
public:
    enum class Verdict {
        Kept,
        Rejected, // failed a keep test
        Lost,     // crashed or timed out; the run goes on with a fresh worker
        Stop,     // the runner lost too many in a row, or the worker failed; see error()
    };
    using Notes = std::function<void(const QString& line)>;

    Audition(WorkerRunner& runner, const KeepRules& rules, RunSummary& summary, const Notes& notes);

    // Judges the program the runner was given as key, naming it in its loss line as label gives it; kept
    // holds the fingerprints kept so far.
    Verdict judge(qint64 key, const QString& label, const FingerprintSet& kept);
    // The answer of the last program judged Kept or Rejected.
    const RenderReply& reply() const { return last; }
    QString error() const { return failure; }

private:
    WorkerRunner& runner;
    KeepRules rules;
    RunSummary& summary;
    Notes notes;
    RenderReply last;
    QString failure;
};
