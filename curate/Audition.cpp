#include "curate/Audition.h"

Audition::Audition(WorkerClient& worker, const KeepRules& rules, int timeoutMs, RunSummary& summary,
                   QTextStream& report)
    : worker(worker), rules(rules), timeoutMs(timeoutMs), summary(summary), report(report) {}

void Audition::submit(qint64 key, const QString& presetPath, const QString& wavPath) {
    inFlight.enqueue(key);
    worker.send(presetPath, wavPath);
}

void Audition::submit(qint64 key, const WorkerRequest& request) {
    inFlight.enqueue(key);
    worker.send(request);
}

void Audition::finish() {
    worker.stop();
    inFlight.clear();
    answered.clear();
}

Audition::Verdict Audition::judge(qint64 key, const QString& label, const FingerprintSet& kept) {
    while (!answered.contains(key)) {
        if (inFlight.isEmpty()) {
            failure = QStringLiteral("%1 was never rendered").arg(label);
            return Verdict::Stop;
        }
        const qint64 front = inFlight.dequeue();
        answered.insert(front, worker.receive(timeoutMs));
    }
    summary.drew();
    const WorkerClient::Outcome outcome = answered.take(key);
    switch (outcome.kind) {
    case WorkerClient::Outcome::Kind::Rendered: {
        lostInARow = 0;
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
        report << label << QStringLiteral(": crashed (") << outcome.error << QStringLiteral(")\n");
        break;
    case WorkerClient::Outcome::Kind::Timeout:
        summary.timeout();
        report << label
               << QStringLiteral(": timeout (no answer within %1 s; worker killed)\n")
                      .arg(timeoutMs / 1000.0, 0, 'f', 1);
        break;
    case WorkerClient::Outcome::Kind::Failed:
        failure = outcome.error;
        return Verdict::Stop;
    }
    report.flush();
    lastLoss = outcome;
    if (++lostInARow >= kMaxLostInARow) {
        failure = QStringLiteral("stopped: the plug-in crashed or hung %1 times in a row").arg(lostInARow);
        return Verdict::Stop;
    }
    return Verdict::Lost;
}
