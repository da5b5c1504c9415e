#pragma once

#include "dataset/KeepRules.h"
#include "dataset/RunSummary.h"
#include "dataset/WorkerClient.h"

#include <QString>
#include <QTextStream>
#include <QVector>

// Renders drawn programs in a worker and judges them by the keep rules, counting everything in the
// summary. A crash or hang costs the program being rendered; after kMaxLostInARow of them in a row the
// run must stop.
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

    // Renders presetPath (and writes wavPath when not empty); kept holds the fingerprints kept so far.
    Verdict judge(const QString& label, const QString& presetPath, const QString& wavPath,
                  const QVector<QVector<float>>& kept);
    // The answer of the last program judged Kept or Rejected.
    const RenderReply& reply() const { return last; }
    QString error() const { return failure; }

private:
    WorkerClient& worker;
    KeepRules rules;
    int timeoutMs;
    RunSummary& summary;
    QTextStream& report;
    int lostInARow = 0;
    RenderReply last;
    QString failure;
};
