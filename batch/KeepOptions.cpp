#include "batch/KeepOptions.h"

#include "render/RenderSettings.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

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

void addKeepOptions(QCommandLineParser& parser) {
    parser.addOptions({
        {kKeep,
         QStringLiteral(
             "Keep only programs that pass these tests, comma-separated: audible, finite, unclipped, "
             "distinct (rendered in a worker process)."),
         QStringLiteral("TESTS")},
        {kAttempts,
         QStringLiteral(
             "With --keep: generate makes at most M draws in all (default 10 per program), dataset "
             "at most M per program (default 10)."),
         QStringLiteral("M")},
        {kAllowShort, QStringLiteral("With --keep: write what passed when the draws run out.")},
        {kTimeout,
         QStringLiteral(
             "With --keep, dataset, render or --audition: seconds one program may take in the worker "
             "(default 10 x its audio, at least 5)."),
         QStringLiteral("S")},
    });
}

bool readKeepOptions(const QCommandLineParser& parser, KeepOptions* options, QString* error) {
    KeepOptions read;
    if (parser.isSet(kKeep) && !KeepRules::parse(parser.value(kKeep), &read.rules, error))
        return false;
    if (parser.isSet(kAttempts)) {
        bool ok = false;
        read.attempts = parser.value(kAttempts).toInt(&ok);
        if (!ok || read.attempts < 1) {
            *error = QStringLiteral("--attempts takes a number of draws above 0, not '%1'.")
                         .arg(parser.value(kAttempts));
            return false;
        }
    }
    read.allowShort = parser.isSet(kAllowShort);
    if (parser.isSet(kTimeout)) {
        bool ok = false;
        read.timeoutSeconds = parser.value(kTimeout).toDouble(&ok);
        if (!ok || !std::isfinite(read.timeoutSeconds) || read.timeoutSeconds <= 0.0) {
            *error = QStringLiteral("--timeout takes seconds above 0, not '%1'.").arg(parser.value(kTimeout));
            return false;
        }
    }
    *options = read;
    return true;
}

QStringList workerArguments(const QString& library, const QStringList& renderArguments) {
    return QStringList{kWorkerCommand, library} + renderArguments;
}
