#include "batch/KeepOptions.h"

#include "batch/CommandLine.h"
#include "batch/CommandSpec.h"
#include "render/RenderSettings.h"

#include <algorithm>
#include <cmath>

namespace {
const QString kKeep = QStringLiteral("keep");
const QString kAttempts = QStringLiteral("attempts");
const QString kAllowShort = QStringLiteral("allow-short");
const QString kTimeout = QStringLiteral("timeout");
const QString kWorkerCommand = QStringLiteral("worker");
constexpr double kMsPerSecond = 1000.0;
} // namespace

int KeepOptions::timeoutMs(const RenderSettings& settings) const {
    if (timeoutSeconds > 0.0)
        return int(std::lround(timeoutSeconds * kMsPerSecond));
    const double audioSeconds = double(settings.totalFrames()) / settings.rate;
    return int(
        std::lround(std::max(kMinTimeoutSeconds, kTimeoutPerAudioSecond * audioSeconds) * kMsPerSecond));
}

void addKeepOptions(CommandSpec& spec, const QString& attempts, const QStringList& needs) {
    spec.add({kKeep,
              QStringLiteral("Keep only programs that pass these tests, comma-separated: audible, finite, "
                             "unclipped, distinct (rendered in a worker process)."),
              QStringLiteral("TESTS")});
    spec.add({kAttempts, attempts, QStringLiteral("M")}, needs);
    spec.add({kAllowShort, QStringLiteral("Write what passed when the draws run out.")}, needs);
}

void addTimeoutOption(CommandSpec& spec, const QStringList& needs) {
    spec.add(
        {kTimeout,
         QStringLiteral("Seconds one program may take in the worker, which is killed after them (default "
                        "10 x its audio, at least 5)."),
         QStringLiteral("S")},
        needs);
}

bool readKeepOptions(const CommandLine& line, KeepOptions* options, QString* error) {
    KeepOptions read;
    if (line.isSet(kKeep) && !KeepRules::parse(line.value(kKeep), &read.rules, error))
        return false;
    if (line.isSet(kAttempts)) {
        bool ok = false;
        read.attempts = line.value(kAttempts).toInt(&ok);
        if (!ok || read.attempts < 1) {
            *error = QStringLiteral("--attempts takes a number of draws above 0, not '%1'.")
                         .arg(line.value(kAttempts));
            return false;
        }
    }
    read.allowShort = line.isSet(kAllowShort);
    if (line.isSet(kTimeout)) {
        bool ok = false;
        read.timeoutSeconds = line.value(kTimeout).toDouble(&ok);
        if (!ok || !std::isfinite(read.timeoutSeconds) || read.timeoutSeconds <= 0.0) {
            *error = QStringLiteral("--timeout takes seconds above 0, not '%1'.").arg(line.value(kTimeout));
            return false;
        }
    }
    *options = read;
    return true;
}

QStringList workerArguments(const QString& library, const QStringList& renderArguments) {
    return QStringList{kWorkerCommand, library} + renderArguments;
}
