#pragma once

#include "curate/KeepRules.h"

#include <QString>
#include <QStringList>

class CommandLine;
struct CommandSpec;

// The options of the curated roads (generate --keep, breed --keep, dataset): which tests a program must
// pass, how many draws may be made and whether a short result is written.
struct KeepOptions {
    KeepRules rules;
    // 0: the command's default.
    int attempts = 0;
    bool allowShort = false;

    // --keep, --attempts (described by attempts) and --allow-short; the last two need one of needs (none:
    // they act alone).
    static void add(CommandSpec& spec, const QString& attempts, const QStringList& needs = QStringList());
    static bool read(const CommandLine& line, KeepOptions* options, QString* error);
};
