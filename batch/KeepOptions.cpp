/*
 * Declares the keep options on a command and reads them back. Values are gathered in a local copy
 * that replaces *options only at the end, so a refused value leaves the caller's options as they
 * were.
 */
#include "batch/KeepOptions.h"

#include "batch/CommandLine.h"
#include "batch/CommandSpec.h"

namespace {
const QString kKeep = QStringLiteral("keep");
const QString kAttempts = QStringLiteral("attempts");
const QString kAllowShort = QStringLiteral("allow-short");
} // namespace

void KeepOptions::add(CommandSpec& spec, const QString& attempts, const QStringList& needs) {
    spec.add({kKeep,
              QStringLiteral("Keep only programs that pass these tests, comma-separated: audible, finite, "
                             "unclipped, distinct (rendered in a worker process)."),
              QStringLiteral("TESTS")});
    spec.add({kAttempts, attempts, QStringLiteral("M")}, needs);
    spec.add({kAllowShort, QStringLiteral("Write what passed when the draws run out.")}, needs);
}

bool KeepOptions::read(const CommandLine& line, KeepOptions* options, QString* error) {
    KeepOptions read;
    // Without --keep the rules stay as default-constructed, and parse() is not called.
    if (line.isSet(kKeep) && !KeepRules::parse(line.value(kKeep), &read.rules, error))
        return false;
    if (line.isSet(kAttempts)) {
        bool ok = false;
        read.attempts = line.value(kAttempts).toInt(&ok);
        // A given 0 is refused, which leaves 0 free to mean that --attempts was absent.
        if (!ok || read.attempts < 1) {
            *error = QStringLiteral("--attempts takes a number of draws above 0, not '%1'.")
                         .arg(line.value(kAttempts));
            return false;
        }
    }
    read.allowShort = line.isSet(kAllowShort);
    *options = read;
    return true;
}
