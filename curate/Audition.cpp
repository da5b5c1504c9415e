/*
 * Takes one candidate's outcome from the runner, counts it in the summary and turns it into a
 * verdict. A rendered reply is Kept or Rejected by the rules, while a crash or timeout is noted
 * and gives Lost, or Stop once the runner has lost too often. Stop leaves its message in failure.
 */
#include "curate/Audition.h"

#include "worker/WorkerRunner.h"

Audition::Audition(WorkerRunner& runner, const KeepRules& rules, RunSummary& summary, const Notes& notes)
    : runner(runner), rules(rules), summary(summary), notes(notes) {}

Audition::Verdict Audition::judge(qint64 key, const QString& label, const FingerprintSet& kept) {
    const WorkerClient::Outcome outcome = runner.take(key);
    summary.drew();
    switch (outcome.kind) {
    case WorkerClient::Outcome::Kind::Rendered: {
        last = outcome.reply;
        const KeepRules::Reason reason = rules.rejection(outcome.reply, kept);
        if (reason != KeepRules::Reason::None) {
            summary.reject(reason);
            return Verdict::Rejected;
        }
        summary.keep();
        return Verdict::Kept;
    }
    case WorkerClient::Outcome::Kind::Crashed:
        summary.crash();
        break;
    case WorkerClient::Outcome::Kind::Timeout:
        summary.timeout();
        break;
    case WorkerClient::Outcome::Kind::Failed:
        failure = outcome.problem();
        return Verdict::Stop;
    }
    // Only a crash or a timeout gets here, since the other cases have returned.
    notes(QStringLiteral("%1: %2").arg(label, outcome.problem()));
    if (runner.lostTooOften()) {
        failure = WorkerRunner::lostTooOftenText();
        return Verdict::Stop;
    }
    return Verdict::Lost;
}
