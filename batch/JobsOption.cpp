/*
 * Declares --jobs on a command and turns it into a worker count from 1 to kMaxJobs, whether the
 * count was given or comes from the processors.
 */
#include "batch/JobsOption.h"

#include "batch/CommandLine.h"
#include "batch/CommandSpec.h"
#include "core/ProcessorCount.h"

#include <algorithm>

namespace {
const QString kJobs = QStringLiteral("jobs");
} // namespace

void JobsOption::add(CommandSpec& spec) {
    spec.add({kJobs,
              QStringLiteral("Worker processes rendering at once (default: the processors this process may "
                             "use)."),
              QStringLiteral("P")});
}

bool JobsOption::read(const CommandLine& line, int* jobs, QString* error) {
    if (!line.isSet(kJobs)) {
        *jobs = std::clamp(ProcessorCount::usable(), 1, kMaxJobs);
        return true;
    }
    bool ok = false;
    const int value = line.value(kJobs).toInt(&ok);
    // toInt() leaves ok false for text such as "four" or "2.5"; a refusal leaves *jobs as it was.
    if (!ok || value < 1 || value > kMaxJobs) {
        *error = QStringLiteral("--jobs takes a whole number from 1 to %1, not '%2'.")
                     .arg(kMaxJobs)
                     .arg(line.value(kJobs));
        return false;
    }
    *jobs = value;
    return true;
}
