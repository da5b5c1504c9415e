#pragma once

#include "curate/KeepRules.h"

#include <QString>
#include <QStringList>

class CommandLine;
struct CommandSpec;
struct RenderSettings;

// The options of the curated roads (generate --keep, dataset): which tests a program must pass, how many
// draws may be made, whether a short result is written, and the worker's time limit.
struct KeepOptions {
    KeepRules rules;
    // 0: the command's default.
    int attempts = 0;
    bool allowShort = false;
    // 0: 10 times the program's audio length, at least kMinTimeoutSeconds.
    double timeoutSeconds = 0.0;

    static constexpr double kMinTimeoutSeconds = 5.0;
    static constexpr int kTimeoutPerAudioSecond = 10;

    // The time limit of one program for these render settings, in milliseconds.
    int timeoutMs(const RenderSettings& settings) const;
};

// --keep, --attempts (described by attempts) and --allow-short; the last two need one of needs (none: they
// act alone).
void addKeepOptions(CommandSpec& spec, const QString& attempts, const QStringList& needs = QStringList());
// --timeout, for every command that renders in a worker; it needs one of needs (none: it acts alone).
void addTimeoutOption(CommandSpec& spec, const QStringList& needs = QStringList());
bool readKeepOptions(const CommandLine& line, KeepOptions* options, QString* error);
// The worker's whole argument list for library.
QStringList workerArguments(const QString& library, const QStringList& renderArguments);
