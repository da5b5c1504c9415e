/*
 * Tallies the outcomes of a run and words them as one line, with the time since construction.
 */
#include "curate/RunSummary.h"

namespace {
// A double, so that the division keeps the tenths: 3240 ms gives 3.2 s, not 3.
constexpr double kMsPerSecond = 1000.0;
}

RunSummary::RunSummary() {
    clock.start();
}

void RunSummary::reject(KeepRules::Reason reason) {
    switch (reason) {
    case KeepRules::Reason::Silent:
        ++silent;
        break;
    case KeepRules::Reason::NotFinite:
        ++notFinite;
        break;
    case KeepRules::Reason::Clipped:
        ++clipped;
        break;
    case KeepRules::Reason::NearCopy:
        ++nearCopies;
        break;
    case KeepRules::Reason::None:
        break;
    }
}

QString RunSummary::line() const {
    // Summed from the reasons, so total and parts cannot disagree; crashes and timeouts stay
    // outside it.
    const int rejected = silent + notFinite + clipped + nearCopies;
    const QString keptText =
        keptBefore > 0
            ? QStringLiteral("%1 (and %2 before, %3 in all)").arg(kept).arg(keptBefore).arg(kept + keptBefore)
            : QString::number(kept);
    // Each arg() fills the lowest-numbered marker left, so the calls must follow the order %1 to
    // %10.
    return QStringLiteral(
               "drawn %1, kept %2, rejected %3 (%4 silent, %5 not finite, %6 clipped, %7 near-copy), "
               "crashed %8, timed out %9, %10 s")
        .arg(drawn)
        .arg(keptText)
        .arg(rejected)
        .arg(silent)
        .arg(notFinite)
        .arg(clipped)
        .arg(nearCopies)
        .arg(crashed)
        .arg(timedOut)
        .arg(clock.elapsed() / kMsPerSecond, 0, 'f', 1);
}
